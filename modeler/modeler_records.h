#ifndef TIRVO_MODELER_MODELER_RECORDS_H
#define TIRVO_MODELER_MODELER_RECORDS_H

// The records the Modeler keeps of what statements gave: contact pairs, statement places, elements
// and faces by their corners, port faces with their data. The Modeler names them as its own types
// (Modeler::StatementPlace and so on).

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/oxlume.h"

namespace Oxlume
{
namespace ModelerRecords
{

// Contact record of one constrained interface node.
struct ContactPairData
{
    unsigned int ownPropertyId = 0;
    unsigned int partnerPropertyId = 0;
    unsigned int partnerId = 0;
    Vector<double> normal;
};

// Where a statement was written: a script (an index into the Modeler's statementScripts) and a 1-based line.
// Line 0 stands for no known place: the operation was not called by a statement of a script.
struct StatementPlace
{
    int script = -1;
    int line = 0;
};

// An element or face by its kind (a Modeler::ElementKind), its corners (sorted; for wall faces turned so that the smallest
// id comes first, which keeps the turning sense) and, for the kinds that may be given again with
// other data, that data (source and impedance property id, integration region).
struct ElementKey
{
    int kind;
    int corners[4];
    double data;
    bool operator==(ElementKey const& o) const;
};
struct ElementKeyHash
{
    std::size_t operator()(ElementKey const& k) const;
};

// The elements of one build with the places of their statements: an open hash table of flat
// slots, emptied in constant time at every new build. A large mesh gives hundreds of thousands
// of elements per build, and a sweep starts a build per frequency.
class ElementRegister
{
public:
    // The place recorded for the key before, or null after recording the key with `place`.
    StatementPlace const* Record(ElementKey const& key, StatementPlace const& place);
    void Clear();
    std::size_t Size() const { return count; }
    // Calls f(key, place) for every recorded element, in no particular order.
    template <class F>
    void ForEach(F f) const
    {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].generation == generation)
                f(slots[i].key, slots[i].place);
    }

private:
    struct Slot
    {
        ElementKey key;
        StatementPlace place;
        unsigned generation;
    };
    void Grow();

    std::vector<Slot> slots;
    std::size_t count = 0;
    // Slots of another generation than the current one are empty.
    unsigned generation = 1;
};

// A port or projection face as given: its corners' ids and positions, its statement, and the
// port data it was given with (r0; P2 and P3 of a rectangular port, the radii a and b of a
// coaxial one); `excites` when its share of the right-hand side holds a value other than zero.
struct PortFaceRecord
{
    double position[3][3];
    int corners[3];
    StatementPlace place;
    char const* keyword;
    unsigned propertyId;
    double portNumber;
    bool coaxial;
    bool excites;
    double r0[3];
    double line[6];
};

// A property value the elements of a build took: the stored function they read (empty: none was
// stored, and they took the zero value), and the place of the first statement that took it.
struct TakenValue
{
    boost::shared_ptr<void> function;
    StatementPlace place;
};
// Property values by property id and variable key.
typedef std::map<std::pair<unsigned, unsigned>, TakenValue> TakenValues;

// A field derived from the solution: the solve it came from (SolutionRecord::serial), the name of
// the field and the statement that derived it, with its place.
struct DerivedField
{
    unsigned solve = 0;
    std::string name;
    std::string statement;
};

// What the last solve was solved on, and what has changed since that a reader of its solution would
// read through: the high-order nodes released or made since (their ids name nodes that hold no
// solved values), and each property value it took given another value (Modeler::CheckSolutionRead
// and CheckNodalSolution).
struct SolutionRecord
{
    // Number of the solve in the run (0 before the first) and the place of its "Solve".
    unsigned serial = 0;
    StatementPlace place;
    // Element order (0 before the first solve), curved option and angular frequency of the solve,
    // and the statement that set that frequency (empty when none did).
    unsigned order = 0;
    bool curved = false;
    double frequency = 0.0;
    std::string frequencySource;
    // The stage ("CreateHONodes", "CreateQHONodes") that first released high-order nodes holding
    // solved values, or made high-order nodes, since the solve, and its place; empty while none has.
    std::string releasingStage;
    StatementPlace releasePlace;
    bool nodesMade = false;
    // The property values the elements of the solve took, and the last statement since the solve
    // that left one of them with another value, by property id and variable key (a value given back
    // is no change).
    TakenValues taken;
    std::map<std::pair<unsigned, unsigned>, StatementPlace> changedProperties;
    // Whether a Print has written a field of the solution into the results file since the solve.
    bool resultsPrinted = false;
    // Wall faces that a build start applied since the solve, new to the walls in force: no wall of
    // the solution, which projections measure.
    std::unordered_set<ElementKey, ElementKeyHash> wallFacesSinceSolve;
};

// Whether a property statement gives the value a property has.
inline bool SameValue(double a, double b)
{
    return a == b;
}
inline bool SameValue(Vector<double> const& a, Vector<double> const& b)
{
    return a == b;
}
inline bool SameValue(Matrix<double> const& a, Matrix<double> const& b)
{
    return a.RowCount() == b.RowCount() && a.ColumnCount() == b.ColumnCount() && a.Rows() == b.Rows();
}

} // namespace ModelerRecords
} // namespace Oxlume

#endif
