#ifndef TIRVO_MODELER_MODELER_SOLUTION_RECORD_H
#define TIRVO_MODELER_MODELER_SOLUTION_RECORD_H

// The solve's record (modeler_solution_record.cpp): what the last solve was solved on, the property
// values a build took, the fields derived from a solve, and what the readers of the solution use.

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/oxlume.h"
#include "modeler/modeler_records.h"

namespace Oxlume
{
class Modeler;

namespace ModelerRecords
{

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
    // The points of the whole model that the periodic ties of the solve give several nodes, and the
    // nodes of its rotational pair on the axis of rotation (copies of themselves in every sector), as
    // the solve left them: the nodal H of the solve is averaged over these copies, whatever ties a
    // later build start makes.
    TiedPoints tiedPoints;
    std::set<unsigned> axisNodes;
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

// The Modeler keeps these as its own members (it derives from this record); the property
// takings report to the Modeler.
struct SolveRecords
{
    explicit SolveRecords(Modeler& modeler) : takings(modeler) {}

    // A property that an element reading the solution takes from its property set, by the keyword
    // that sets it.
    struct TakenProperty
    {
        unsigned key;
        char const* keyword;
    };
    // A refusal of a reader of the solution (a stage that reads it element by element names its own
    // statement as the one that failed).
    struct SolutionReadRefusal : public std::invalid_argument
    {
        using std::invalid_argument::invalid_argument;
    };
    // What the last solve was solved on and what changed since; what reads the solution compares
    // itself with it.
    SolutionRecord solved;
    // The property values the elements of the open build took (by property id and key), whether
    // the build's system is open to them (from its start to its solve), and the watch that keeps
    // them; the ids of the property sets looked up.
    ModelerRecords::TakenValues buildTaken;
    bool takingOpen = false;
    struct PropertyTakings : public PropertiesLookupWatch
    {
        explicit PropertyTakings(Modeler& modeler) : owner(modeler) {}
        void Looked(Properties const& properties, int key, boost::shared_ptr<void> const& function) override;
        Modeler& owner;
        std::map<Properties const*, unsigned> ids;
    };
    PropertyTakings takings;
    // The fields derived from a solve, by variable key.
    std::map<unsigned, ModelerRecords::DerivedField> derivedFields;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
