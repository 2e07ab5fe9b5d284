// What the last solve was solved on, and the checks of what reads its solution.
//
// The solution lives in the nodal values cEx, cEy, cEz that the solve saved, and it means what it
// means only with what it was solved on: the elements of its order and curved option, its
// frequency, the high-order nodes of its order and the property values its elements took. The
// record (Modeler::solved) keeps the first three from the solve, the values taken as the build
// assembled them and, for the rest, the changes since the solve with the place of their statement:
// a stage that released high-order nodes holding solved values or made new ones (their ids then
// name nodes that hold none), and every property value taken by the solve and left with another.
// Whatever reads the solution compares itself with the record and refuses what would read through
// a change, naming the change; a reader before any solve is refused too. The fields derived from
// the solution carry the number of the solve they came from, and a reader of one derived from an
// earlier solve refuses it. The next solve starts a new record.
//
// Between a build start and its solve, the property values its elements look up are kept as they
// were taken: the solve solves them, so a statement giving one of them another value then is
// refused at its line.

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

char const* const kNoSolveYet = ", and no \"Solve\" has run yet";

} // namespace

void Modeler::RecordSolve()
{
    unsigned const serial = solved.serial + 1;
    solved = SolutionRecord();
    solved.serial = serial;
    solved.place = currentStatement;
    solved.order = elementOrder;
    solved.curved = curvedElements;
    solved.frequency = frequency;
    solved.frequencySource = frequencySource;
    solved.taken.swap(buildTaken);
    buildTaken.clear();
    takingOpen = false;
    if (PropertiesWatch() == &takings)
        PropertiesWatch() = nullptr;
}

void Modeler::OpenBuildTakings()
{
    takingOpen = true;
    takings.ids.clear();
    PropertiesWatch() = &takings;
}

void Modeler::PropertyTakings::Looked(Properties const& properties, int key, boost::shared_ptr<void> const& function)
{
    // The frequency of a property set is the modeler's own, given to every element as it is built,
    // and so is the model's size a source element is given.
    if (!owner.takingOpen || key == static_cast<int>(FREQUENCY.Key()) || key == static_cast<int>(MODEL_SIZE.Key()))
        return;
    std::map<Properties const*, unsigned>::const_iterator id = ids.find(&properties);
    if (id == ids.end())
    {
        ModelGeometryContainer::PropertiesMapType const& sets = owner.model->GetCurrentGeometry().GetPropertiesMap();
        for (ModelGeometryContainer::PropertiesMapType::const_iterator it = sets.begin(); it != sets.end(); ++it)
            if (it->second.get() == &properties)
                id = ids.insert(std::make_pair(&properties, static_cast<unsigned>(it->first))).first;
        if (id == ids.end())
            return;
    }
    // The first lookup of a value is the one kept: an element after it took the same.
    std::pair<unsigned, unsigned> const value(id->second, static_cast<unsigned>(key));
    if (owner.buildTaken.count(value))
        return;
    ModelerRecords::TakenValue& taken = owner.buildTaken[value];
    taken.function = function;
    taken.place = owner.currentStatement;
}

void Modeler::RefuseAssembledPropertyChange(unsigned propertyId, std::string const& name,
                                            ModelerRecords::TakenValue const& taken) const
{
    std::ostringstream message;
    std::ostringstream statement;
    statement << "\"PROPERTIES[" << propertyId << "]\"";
    message << StatementName(statement.str().c_str()) << ": the elements of property id " << propertyId
            << " took another value of its " << name << " when the build assembled them";
    std::string const place = PlaceText(taken.place);
    if (!place.empty())
        message << " (the first at " << place << ")";
    message << ", and the system is solved with the values its elements took; give the property before the build "
               "start";
    std::string const start = PlaceText(buildStartPlace);
    if (!start.empty())
        message << " (\"ElementsGroup\" at " << start << ")";
    message << ", or after the solve for the next build";
    throw std::invalid_argument(message.str());
}

// A first-order solution holds values at the corners only, which no release touches.
void Modeler::RecordNodesReleased(char const* stage)
{
    if (solved.order < 2 || !solved.releasingStage.empty())
        return;
    solved.releasingStage = stage;
    solved.releasePlace = currentStatement;
}

void Modeler::RecordNodesMade(char const* stage)
{
    if (solved.order == 0 || !solved.releasingStage.empty())
        return;
    solved.releasingStage = stage;
    solved.releasePlace = currentStatement;
    solved.nodesMade = true;
}

// What a change of the high-order nodes since the solve left of its solution, after "the solution
// solved at ...".
std::string Modeler::NodesChangeText() const
{
    std::string const stage = StatementText(solved.releasingStage.c_str(), solved.releasePlace);
    if (solved.nodesMade)
        return ", which holds no values at the high-order nodes that " + stage + " made after the solve";
    return ", whose high-order nodes " + stage + " released after the solve (the nodes of their ids hold no solved values)";
}

void Modeler::CheckSolved(std::string const& operation, char const* reading) const
{
    if (solved.order != 0)
        return;
    throw SolutionReadRefusal(operation + ": " + reading + kNoSolveYet + "; give it after the solve (in the \"-5.dat\" "
                              "script, or after the build)");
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
        throw SolutionReadRefusal(message.str());
    }
    if (!SameFrequency(frequency, solved.frequency))
    {
        std::string now, then;
        FrequencyTexts(*this, now, then);
        message << " would read at " << now << " the solution solved at " << then << kKeepFrequency;
        throw SolutionReadRefusal(message.str());
    }
    // Nodes made since the solve are read only at another order than the solve's, refused above.
    if (!solved.releasingStage.empty() && !solved.nodesMade)
    {
        message << " would read the solution solved at ";
        DescribeElements(message, solved.order, solved.curved);
        message << NodesChangeText() << "; " << kSolveAgain << ", or read it before the change";
        throw SolutionReadRefusal(message.str());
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
        throw SolutionReadRefusal(message.str());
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
        throw SolutionReadRefusal(message.str());
    }
    // The nodes made since the solve are nodes of the mesh at the orders that take them.
    if (solved.releasingStage.empty() || (solved.nodesMade && elementOrder < 2))
        return;
    message << operation << ": the solution solved at ";
    DescribeElements(message, solved.order, solved.curved);
    if (solved.nodesMade)
        message << NodesChangeText().substr(std::string(", which").size());
    else
        message << " held values at high-order nodes that "
                << StatementText(solved.releasingStage.c_str(), solved.releasePlace)
                << " released after the solve (the nodes of their ids hold no solved values)";
    message << "; " << kSolveAgain << ", or read it before the change";
    throw SolutionReadRefusal(message.str());
}

void Modeler::CheckResultMesh(std::string const& operation) const
{
    if (!solved.resultsPrinted || solved.releasingStage.empty() || (solved.nodesMade && elementOrder < 2))
        return;
    std::ostringstream message;
    message << operation << ": the results file holds results of the solution solved at ";
    DescribeElements(message, solved.order, solved.curved);
    if (solved.nodesMade)
        message << NodesChangeText() << ", and the mesh would show its fields as zero at them; write the result "
                                        "mesh before the change, or ";
    else
        message << " at high-order nodes that " << StatementText(solved.releasingStage.c_str(), solved.releasePlace)
                << " released after the solve, and the mesh would give their ids to the nodes made since; write the "
                   "result mesh before the change, or ";
    message << kSolveAgain << " and print its results before the mesh";
    throw std::invalid_argument(message.str());
}

void Modeler::StartDerivingStage(char const* stage, std::vector<unsigned> const& sources,
                                 std::vector<std::pair<unsigned, std::string> > const& products)
{
    std::string const operation = StatementName(stage);
    CheckSolved(operation, "the stage derives its fields from the solution");
    for (unsigned source : sources)
        CheckDerived(operation, source);
    for (std::pair<unsigned, std::string> const& product : products)
        NoteDerived(product.first, product.second, operation);
}

void Modeler::NoteDerived(unsigned key, std::string const& name, std::string const& statement)
{
    ModelerRecords::DerivedField& field = derivedFields[key];
    field.solve = solved.serial;
    field.name = name;
    field.statement = statement;
}

void Modeler::CheckDerived(std::string const& operation, unsigned key) const
{
    std::map<unsigned, ModelerRecords::DerivedField>::const_iterator found = derivedFields.find(key);
    if (found == derivedFields.end() || found->second.solve == solved.serial)
        return;
    std::ostringstream message;
    message << operation << ": " << found->second.name << " was derived by " << found->second.statement
            << " from an earlier solve than the last, " << StatementText("\"Solve\"", solved.place)
            << "; derive it again from the last solve before reading it";
    throw SolutionReadRefusal(message.str());
}

} // namespace Oxlume
