// What the last solve was solved on, and the checks of what reads its solution.
//
// The solution lives in the nodal values cEx, cEy, cEz that the solve saved, and it means what it
// means only with what it was solved on: the elements of its order and curved option, its
// frequency, the high-order nodes of its order and the properties of its elements. The record
// (Modeler::solved) keeps the first three from the solve and, for the rest, the first change since
// the solve with the place of its statement: a stage that released high-order nodes holding solved
// values (their ids then name new nodes, which hold none), and every property given another value.
// Whatever reads the solution compares itself with the record and refuses what would read through a
// change, naming the change; the next solve starts a new record.

#include "modeler/modeler.h"

#include <sstream>

namespace Oxlume
{

namespace
{

void DescribeElements(std::ostringstream& text, unsigned order, bool curved)
{
    text << "order " << order;
    if (curved)
        text << " with curved elements (\"QE\")";
}

char const* const kSolveAgain = "build and solve again (\"ElementsGroup\", then the build with its \"Solve\") before "
                                "reading the solution";

// The current frequency and that of the solve, each in Hz with as many digits as tell them apart,
// and the statement that set it where one did.
void FrequencyTexts(Modeler const& modeler, std::string& now, std::string& then)
{
    Modeler::FrequenciesInHz(modeler.frequency, modeler.solved.frequency, now, then);
    now += " Hz";
    if (!modeler.frequencySource.empty())
        now += " (set by " + modeler.frequencySource + ")";
    then += " Hz";
    if (!modeler.solved.frequencySource.empty())
        then += " (set by " + modeler.solved.frequencySource + ")";
}

char const* const kKeepFrequency = "; keep the frequency of the solve until everything that reads its solution has run";

void WriteElement(std::ostringstream& message, char const* operation, std::vector<int> const& ids,
                  std::size_t corners)
{
    message << operation << ": the element with corners";
    for (std::size_t i = 0; i < ids.size() && i < corners; ++i)
        message << ' ' << ids[i];
}

} // namespace

void Modeler::RecordSolve()
{
    solved = SolutionRecord();
    solved.order = elementOrder;
    solved.curved = curvedElements;
    solved.frequency = frequency;
    solved.frequencySource = frequencySource;
    // Looking an id up may leave an empty entry in the map: only sets count.
    ModelGeometryContainer::PropertiesMapType const& sets = model->GetCurrentGeometry().GetPropertiesMap();
    for (ModelGeometryContainer::PropertiesMapType::const_iterator it = sets.begin(); it != sets.end(); ++it)
        if (it->second)
            solved.propertyIds.insert(it->first);
}

// A first-order solution holds values at the corners only, which no release touches.
void Modeler::RecordNodesReleased(char const* stage)
{
    if (solved.order < 2 || !solved.releasingStage.empty())
        return;
    solved.releasingStage = stage;
    solved.releasePlace = currentStatement;
}

// The solution holds values at the nodes of the solve's elements; elements of another order
// interpolate them with other shape functions (the first order ignores the high-order nodes), and
// the result would be wrong without a sign. The derived fields, the port quantities and the
// integrals take the angular frequency of the modeler, and the properties of the element's id.
void Modeler::CheckSolutionRead(std::vector<int> const& ids, std::size_t corners, char const* operation,
                                unsigned propertyId, std::vector<TakenProperty> const& taken) const
{
    if (solved.order == 0)
        return;
    std::ostringstream message;
    WriteElement(message, operation, ids, corners);
    if (solved.order != elementOrder || solved.curved != curvedElements)
    {
        message << " would read at ";
        DescribeElements(message, elementOrder, curvedElements);
        message << " the solution solved at ";
        DescribeElements(message, solved.order, solved.curved);
        message << "; keep the order of the solve until everything that reads its solution has run";
        throw std::invalid_argument(message.str());
    }
    if (!SameFrequency(frequency, solved.frequency))
    {
        std::string now, then;
        FrequencyTexts(*this, now, then);
        message << " would read at " << now << " the solution solved at " << then << kKeepFrequency;
        throw std::invalid_argument(message.str());
    }
    if (!solved.releasingStage.empty())
    {
        message << " would read the solution solved at ";
        DescribeElements(message, solved.order, solved.curved);
        message << ", whose high-order nodes " << StatementText(solved.releasingStage.c_str(), solved.releasePlace)
                << " released after the solve (the nodes of their ids hold no solved values); " << kSolveAgain
                << ", or read it before the change";
        throw std::invalid_argument(message.str());
    }
    for (TakenProperty const& property : taken)
    {
        std::map<std::pair<unsigned, unsigned>, StatementPlace>::const_iterator found =
            solved.changedProperties.find(std::make_pair(propertyId, property.key));
        if (found == solved.changedProperties.end())
            continue;
        std::ostringstream statement;
        statement << "\"PROPERTIES[" << propertyId << "]." << property.keyword << "\"";
        message << " would read the solution with the " << property.keyword << " of property id " << propertyId
                << ", which " << StatementText(statement.str().c_str(), found->second)
                << " changed after the solve; " << kSolveAgain
                << ", or give the property after everything that reads it";
        throw std::invalid_argument(message.str());
    }
}

void Modeler::CheckNodalSolution(std::string const& operation, bool atFrequency) const
{
    if (solved.order == 0)
        return;
    std::ostringstream message;
    if (atFrequency && !SameFrequency(frequency, solved.frequency))
    {
        std::string now, then;
        FrequencyTexts(*this, now, then);
        message << operation << ": the field would be taken at " << now << " from the solution solved at " << then
                << kKeepFrequency;
        throw std::invalid_argument(message.str());
    }
    if (solved.releasingStage.empty())
        return;
    message << operation << ": the solution solved at ";
    DescribeElements(message, solved.order, solved.curved);
    message << " held values at high-order nodes that "
            << StatementText(solved.releasingStage.c_str(), solved.releasePlace)
            << " released after the solve (the nodes of their ids hold no solved values); " << kSolveAgain
            << ", or read it before the change";
    throw std::invalid_argument(message.str());
}

void Modeler::CheckResultMesh(std::string const& operation) const
{
    if (!solved.resultsPrinted || solved.releasingStage.empty())
        return;
    std::ostringstream message;
    message << operation << ": the results file holds results of the solution solved at ";
    DescribeElements(message, solved.order, solved.curved);
    message << " at high-order nodes that " << StatementText(solved.releasingStage.c_str(), solved.releasePlace)
            << " released after the solve, and the mesh would give their ids to the nodes made since; write the "
               "result mesh before the change, or "
            << kSolveAgain << " and print its results before the mesh";
    throw std::invalid_argument(message.str());
}

} // namespace Oxlume
