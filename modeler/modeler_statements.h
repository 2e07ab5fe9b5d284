#ifndef TIRVO_MODELER_MODELER_STATEMENTS_H
#define TIRVO_MODELER_MODELER_STATEMENTS_H

// The statements of a build (modeler_statements.cpp): the scripts and the statement being run, the
// elements and faces of the build with the places of their statements, and the origin of the
// projection and integral sums that wait for their report.

#include <cstddef>
#include <string>
#include <vector>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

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

// Sums waiting for their report: Note counts their statements, keeping the first and its solution's
// frequency; `reported` while a report has printed every statement noted.
struct SumsOrigin
{
    StatementPlace place;
    char const* keyword = "";
    std::size_t statements = 0;
    double frequency = 0.0;
    bool reported = false;
    void Note(StatementPlace const& at, char const* what, double solved);
};

// The Modeler keeps these as its own members (it derives from this record).
struct BuildStatements
{
    // Scripts named by statement places, and the place of the statement being run (set by the
    // driver around every statement it runs).
    std::vector<std::string> statementScripts;
    StatementPlace currentStatement;
    // Whether a build start has set the wall frames, where the last one was written, and whether a
    // solve has run since.
    bool buildStarted = false;
    StatementPlace buildStartPlace;
    bool buildSolved = false;
    // Elements and faces of the current build (assembled, measured and integrated ones), with the
    // place of their statements; projections and integrations apart, as they are used up by their sums.
    ElementRegister buildElements;
    ElementRegister buildProjections;
    ElementRegister buildIntegrals;
    // The tetrahedra of the running stage that derives fields from the solve ("CalculateH",
    // "CalculateJ", "CalculateJouleHeating"), emptied as each starts.
    ElementRegister stageElements;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
