#ifndef OXLUME_MODEL_H
#define OXLUME_MODEL_H

#include <stdexcept>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/containers.h"
#include "core/node.h"
#include "core/oxlume_string.h"
#include "core/process.h"
#include "core/variables.h"
#include "core/variables_container.h"
#include "core/vector.h"

namespace Oxlume {

class Element;
class Properties;
class Sources;

// The data model: the current solution step with a history of earlier ones, the time steps,
// the processes, the input language's global variables, the process information, and the
// analysis time fields.
//
// Nodal values always live in the current solution step:
//   model(Oxlume::cEx, *node) = std::complex<double>(1, 0);
// Time fields, read and written directly:
//   model.Time(), model.TimeIncrement()
class Model {
public:
    typedef NodesContainer::NodesArrayType NodesArrayType;
    typedef std::vector<boost::shared_ptr<Process> > ProcessesArrayType;
    typedef ElementsContainer::ElementsArrayType ElementsArrayType;

    // One current solution step (id 0, empty geometry), shared with the time steps as their
    // current step; empty histories; time, time increment and step count zero.
    Model();
    virtual ~Model() {}

    Model(Model const&) = delete;
    Model& operator=(Model const&) = delete;

    // Adds the node to the current solution step: it gets the next index and empty values.
    void AddNode(boost::shared_ptr<Node> node);

    NodesArrayType& GetNodesArray();

    // Removes the nodes from the 0-based position `first` on, with their values in every solution
    // and time step of the current geometry; the next node added takes position `first`.
    void RemoveNodesFrom(std::size_t first);

    // The node at a 0-based position (node id - 1). Raises std::out_of_range naming the id when
    // no node is there.
    boost::shared_ptr<Node> GetNode(int position);

    // The property set of an id; an absent id gets an entry holding an empty pointer, which is
    // returned.
    boost::shared_ptr<Properties> GetProperties(int id);
    void AddProperties(unsigned int id, boost::shared_ptr<Properties> properties);

    // The node's value of the variable in the current solution step; the type's default is
    // inserted first when the node has none.
    template <class TDataType>
    TDataType& operator()(Variable<TDataType> const& variable, Node const& node)
    {
        return NodalValues(*mSolutionSteps->GetCurrentStep(), node).GetValue(variable);
    }

    // Whether the node holds a value of the variable in the current solution step (reading one
    // through operator() inserts it).
    template <class TDataType>
    bool Has(Variable<TDataType> const& variable, Node const& node)
    {
        return NodalValues(*mSolutionSteps->GetCurrentStep(), node).Has(variable);
    }

    // The same in the time step nearest to time t.
    template <class TDataType>
    TDataType& operator()(Variable<TDataType> const& variable, Node const& node, double t)
    {
        return NodalValues(*mTimeSteps->FindStep(t), node).GetValue(variable);
    }

    // Makes a copy of the current step current (shared geometry, copied values), numbered by the
    // step counter; the previous step goes to the front of the history.
    boost::shared_ptr<SolutionStepData> CreateWithCurrentSolutionStepData();
    // Makes a new, empty step current (id 0, new geometry).
    boost::shared_ptr<SolutionStepData> CreateNewSolutionStep();
    // A copy of the current step, then a new time step at time t with it.
    boost::shared_ptr<SolutionStepData> CreateNewTimeStep(double t);

    boost::shared_ptr<Element> GetElement(int id);
    ElementsArrayType& GetElements(String const& groupName);
    ElementsArrayType GetAllElements();
    void DeleteElementGroup(String const& groupName);
    // Stores nothing: elements live only inside single operations of the modeler.
    void AddElement(String const& groupName, boost::shared_ptr<Element> element);
    void AddSources(boost::shared_ptr<Sources> sources);

    void AddProcess(boost::shared_ptr<Process> process);
    ProcessesArrayType& GetProcessArray() { return mProcesses; }

    int GetSolutionStep() const { return mSolutionStepCount; }
    void IncreaseSolutionStep() { ++mSolutionStepCount; }

    double& Time() { return mTime; }
    double Time() const { return mTime; }
    double& TimeIncrement() { return mTimeIncrement; }
    double TimeIncrement() const { return mTimeIncrement; }
    VariablesContainer& GlobalVariables() { return mGlobalVariables; }
    ProcessInfo& GetProcessInfo() { return mProcessInfo; }

    SolutionStepsDataContainer& GetSolutionStepsContainer() { return *mSolutionSteps; }
    TimeStepsContainer& GetTimeStepsContainer() { return *mTimeSteps; }
    SolutionStepData& GetCurrentSolutionStep() { return *mSolutionSteps->GetCurrentStep(); }
    ModelGeometryContainer& GetCurrentGeometry() { return *mSolutionSteps->GetCurrentStep()->GetGeometry(); }

private:
    // The value container of the node in a step; raises std::out_of_range when the step holds
    // no values for the node's index.
    static VariablesContainer& NodalValues(SolutionStepData& step, Node const& node);

    boost::shared_ptr<SolutionStepsDataContainer> mSolutionSteps;
    boost::shared_ptr<TimeStepsContainer> mTimeSteps;
    ProcessesArrayType mProcesses;
    VariablesContainer mGlobalVariables;
    ProcessInfo mProcessInfo;
    double mTime;
    double mTimeIncrement;
    int mSolutionStepCount;
};

} // namespace Oxlume

#endif
