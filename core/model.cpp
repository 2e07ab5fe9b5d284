/*
 * Carries out the Model's operations through the current solution step: nodes, properties,
 * elements and sources go to that step's geometry, while processes are held by the Model itself.
 * Creating a step moves the current one into a history. Nodal values are found by the node's
 * 0-based index into a step's value array, which RemoveNodesFrom keeps the same length as the
 * node, point and point-data arrays.
 */
#include "core/model.h"

#include <stdexcept>

#include "core/exceptions.h"

namespace Oxlume {

Model::Model() : mTime(0.0), mTimeIncrement(0.0), mSolutionStepCount(0)
{
    // One step object, not a copy, becomes current in both containers, so values written before
    // the first new step are seen through either.
    boost::shared_ptr<SolutionStepData> first(new SolutionStepData);
    mSolutionSteps.reset(new SolutionStepsDataContainer(first));
    mTimeSteps.reset(new TimeStepsContainer(first));
}

void Model::AddNode(boost::shared_ptr<Node> node)
{
    mSolutionSteps->GetCurrentStep()->AddNode(node);
}

Model::NodesArrayType& Model::GetNodesArray()
{
    return GetCurrentGeometry().GetNodes().GetNodesArray();
}

namespace {

void DropValuesFrom(SolutionStepData& step, ModelGeometryContainer const* geometry, std::size_t first)
{
    // Only steps using the given geometry are cut; steps made by CreateNewSolutionStep hold
    // another geometry and keep their values, and a step with first records or fewer is left as it
    // is.
    if (step.GetGeometry().get() == geometry && step.GetNodalValues().size() > first)
        step.GetNodalValues().resize(first);
}

} // namespace

void Model::RemoveNodesFrom(std::size_t first)
{
    ModelGeometryContainer& geometry = GetCurrentGeometry();
    // Nothing to remove: with 5 nodes and first = 5 no array or step is touched.
    if (geometry.GetNodes().GetNodesArray().size() <= first)
        return;
    // The three geometry arrays are cut to the same length, so that position i still names one
    // node with its point and point data.
    geometry.GetNodes().GetNodesArray().resize(first);
    geometry.GetPoints().GetPointDataArray().resize(first);
    geometry.GetPoints().GetPointsArray().resize(first);
    DropValuesFrom(*mSolutionSteps->GetCurrentStep(), &geometry, first);
    // Histories are walked too, since copied steps share the geometry; with 10 nodes and first =
    // 7, records 7 to 9 go from each such step.
    for (std::size_t i = 0; i < mSolutionSteps->GetHistory().size(); ++i)
        DropValuesFrom(*mSolutionSteps->GetHistory()[i], &geometry, first);
    DropValuesFrom(*mTimeSteps->GetCurrentStep(), &geometry, first);
    for (std::size_t i = 0; i < mTimeSteps->GetHistory().size(); ++i)
        DropValuesFrom(*mTimeSteps->GetHistory()[i].second, &geometry, first);
}

boost::shared_ptr<Node> Model::GetNode(int position)
{
    NodesArrayType& nodes = GetNodesArray();
    if (position < 0 || static_cast<std::size_t>(position) >= nodes.size()) {
        String text;
        // The message gives the 1-based node id, widened to long so that position + 1 cannot
        // overflow int: position 5 with 3 nodes reads "Node 6 does not exist: the model holds 3
        // nodes".
        text << "Node " << static_cast<long>(position) + 1 << " does not exist: the model holds "
             << static_cast<unsigned long>(nodes.size()) << " nodes";
        throw std::out_of_range(text);
    }
    return nodes[position];
}

boost::shared_ptr<Properties> Model::GetProperties(int id)
{
    return GetCurrentGeometry().GetPropertiesMap()[static_cast<unsigned int>(id)];
}

void Model::AddProperties(unsigned int id, boost::shared_ptr<Properties> properties)
{
    GetCurrentGeometry().GetPropertiesMap()[id] = properties;
}

VariablesContainer& Model::NodalValues(SolutionStepData& step, Node const& node)
{
    unsigned int index = node.Index();
    SolutionStepData::NodalValuesArrayType& values = step.GetNodalValues();
    if (index >= values.size()) {
        String text;
        text << "Node " << node.Id << " has no values in solution step " << step.Id();
        throw std::out_of_range(text);
    }
    return *values[index];
}

boost::shared_ptr<SolutionStepData> Model::CreateWithCurrentSolutionStepData()
{
    ++mSolutionStepCount;
    boost::shared_ptr<SolutionStepData> previous = mSolutionSteps->GetCurrentStep();
    boost::shared_ptr<SolutionStepData> copy(new SolutionStepData(*previous));
    mSolutionSteps->GetHistory().push_front(previous);
    mSolutionSteps->SetCurrentStep(copy);
    // Ids come from the container's counter, which CreateNewSolutionStep and IncreaseSolutionStep
    // do not advance, unlike mSolutionStepCount.
    copy->SetId(++mSolutionSteps->StepCounter());
    // The oldest steps leave from the back: with buffer size 2 and history [s2, s1], adding s3
    // gives [s3, s2, s1] and s1 is dropped.
    while (mSolutionSteps->GetHistory().size() > mSolutionSteps->BufferSize())
        mSolutionSteps->GetHistory().pop_back();
    return copy;
}

boost::shared_ptr<SolutionStepData> Model::CreateNewSolutionStep()
{
    ++mSolutionStepCount;
    // The fresh step keeps id 0, and the time steps keep their current step, which is no longer
    // the one current here.
    boost::shared_ptr<SolutionStepData> fresh(new SolutionStepData);
    mSolutionSteps->PushHistory(mSolutionSteps->GetCurrentStep());
    mSolutionSteps->SetCurrentStep(fresh);
    return fresh;
}

boost::shared_ptr<SolutionStepData> Model::CreateNewTimeStep(double t)
{
    boost::shared_ptr<SolutionStepData> step = CreateWithCurrentSolutionStepData();
    String location("TimeStepsContainer::CreateNewTimeStepData");
    // Time must move strictly forward: with current time 1.0, t = 1.0 is refused and t = 1.5 gives
    // an increment of 0.5.
    if (t - mTimeSteps->CurrentTime() <= 0)
        throw Exception(location, std::runtime_error("Can not create time step older or in the same time as current"), "");
    if (mTimeSteps->GetCurrentStep() == step)
        throw Exception(location, std::runtime_error("Can not create time step with the same step data as current"), "");
    // The old time and step are pushed before anything changes, and the increment is taken before
    // t is stored, since afterwards it would come out as zero.
    mTimeSteps->PushHistory(TimeStepsContainer::TimeStepType(mTimeSteps->CurrentTime(), mTimeSteps->GetCurrentStep()));
    mTimeSteps->TimeIncrement() = t - mTimeSteps->CurrentTime();
    mTimeSteps->CurrentTime() = t;
    mTimeSteps->SetCurrentStep(step);
    return step;
}

boost::shared_ptr<Element> Model::GetElement(int id)
{
    try {
        return GetCurrentGeometry().GetElements().GetElement(id);
    } catch (...) {
        // The rethrow never returns, so no return statement follows the handler.
        RethrowWithMoreInfo("Model::GetElement(int ElementId)");
    }
}

Model::ElementsArrayType& Model::GetElements(String const& groupName)
{
    return GetCurrentGeometry().GetElements().GetElementGroups()[groupName];
}

Model::ElementsArrayType Model::GetAllElements()
{
    ElementsArrayType all;
    ElementsContainer::ElementsByIdType& byId = GetCurrentGeometry().GetElements().GetElementsById();
    for (ElementsContainer::ElementsByIdType::iterator it = byId.begin(); it != byId.end(); ++it)
        all.push_back(it->second);
    return all;
}

void Model::DeleteElementGroup(String const& groupName)
{
    GetCurrentGeometry().GetElements().GetElementGroups().erase(groupName);
}

void Model::AddElement(String const& /*groupName*/, boost::shared_ptr<Element> /*element*/) {}

void Model::AddSources(boost::shared_ptr<Sources> sources)
{
    GetCurrentGeometry().GetSources().push_back(sources);
}

void Model::AddProcess(boost::shared_ptr<Process> process)
{
    // Processes are held by the Model, not by a geometry, so they stay across solution and time
    // steps.
    mProcesses.push_back(process);
}

} // namespace Oxlume
