#ifndef OXLUME_CONTAINERS_H
#define OXLUME_CONTAINERS_H

#include <deque>
#include <map>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/node.h"
#include "core/oxlume_string.h"
#include "core/point.h"
#include "core/point_data.h"
#include "core/variables_container.h"
#include "core/vector.h"

namespace Oxlume {

class Element;
class Properties;
class Sources;

// The node list, in order of addition; position = the node's Index().
class NodesContainer {
public:
    typedef Vector<boost::shared_ptr<Node> > NodesArrayType;

    virtual ~NodesContainer() {}

    NodesArrayType& GetNodesArray() { return mNodes; }
    NodesArrayType const& GetNodesArray() const { return mNodes; }

private:
    NodesArrayType mNodes;
};

// One point record per added node (record k holds index k) and each node again as its point.
class PointsContainer {
public:
    typedef std::vector<boost::shared_ptr<PointData> > PointDataArrayType;
    typedef Vector<boost::shared_ptr<Point<double> > > PointsArrayType;

    virtual ~PointsContainer() {}

    PointDataArrayType& GetPointDataArray() { return mPointData; }
    PointDataArrayType const& GetPointDataArray() const { return mPointData; }
    PointsArrayType& GetPointsArray() { return mPoints; }
    PointsArrayType const& GetPointsArray() const { return mPoints; }

private:
    PointDataArrayType mPointData;
    PointsArrayType mPoints;
};

// Elements by group name and by id. The containers only hold shared pointers to elements.
class ElementsContainer {
public:
    typedef std::vector<boost::shared_ptr<Element> > ElementsArrayType;
    typedef std::map<String const, ElementsArrayType> ElementGroupsType;
    typedef std::map<int, boost::shared_ptr<Element> > ElementsByIdType;

    virtual ~ElementsContainer() {}

    // The element of that id; raises std::invalid_argument "Element <id> not founded" when absent.
    boost::shared_ptr<Element> GetElement(int id) const;

    ElementGroupsType& GetElementGroups() { return mGroups; }
    ElementGroupsType const& GetElementGroups() const { return mGroups; }
    ElementsByIdType& GetElementsById() { return mElements; }
    ElementsByIdType const& GetElementsById() const { return mElements; }

private:
    ElementGroupsType mGroups;
    ElementsByIdType mElements;
};

// What a solution step knows of the geometry: nodes, point records, elements, property sets by
// property id (an entry may hold an empty pointer) and sources.
class ModelGeometryContainer {
public:
    typedef std::map<unsigned int, boost::shared_ptr<Properties> > PropertiesMapType;
    typedef std::vector<boost::shared_ptr<Sources> > SourcesArrayType;

    virtual ~ModelGeometryContainer() {}

    // Gives the node a point record with the next index and lists it in all three lists.
    void AddNode(boost::shared_ptr<Node> node);

    NodesContainer& GetNodes() { return mNodes; }
    NodesContainer const& GetNodes() const { return mNodes; }
    PointsContainer& GetPoints() { return mPoints; }
    PointsContainer const& GetPoints() const { return mPoints; }
    ElementsContainer& GetElements() { return mElements; }
    ElementsContainer const& GetElements() const { return mElements; }
    PropertiesMapType& GetPropertiesMap() { return mProperties; }
    PropertiesMapType const& GetPropertiesMap() const { return mProperties; }
    SourcesArrayType& GetSources() { return mSources; }
    SourcesArrayType const& GetSources() const { return mSources; }

private:
    NodesContainer mNodes;
    PointsContainer mPoints;
    ElementsContainer mElements;
    PropertiesMapType mProperties;
    SourcesArrayType mSources;
};

// One solution step: an id, a geometry container (shared with steps copied from this one) and
// one value container per node index.
class SolutionStepData {
public:
    typedef std::vector<boost::shared_ptr<VariablesContainer> > NodalValuesArrayType;

    // A new step: id 0, a new empty geometry container, no nodal values.
    SolutionStepData();
    // Same id, the same geometry container, and a deep copy of every node's values.
    SolutionStepData(SolutionStepData const& other);
    SolutionStepData& operator=(SolutionStepData const&) = delete;
    virtual ~SolutionStepData() {}

    // Adds the node to the geometry container and appends an empty value container for it.
    void AddNode(boost::shared_ptr<Node> node);

    int Id() const { return mId; }
    void SetId(int id) { mId = id; }
    boost::shared_ptr<ModelGeometryContainer> const& GetGeometry() const { return mGeometry; }
    NodalValuesArrayType& GetNodalValues() { return mNodalValues; }
    NodalValuesArrayType const& GetNodalValues() const { return mNodalValues; }

private:
    int mId;
    boost::shared_ptr<ModelGeometryContainer> mGeometry;
    NodalValuesArrayType mNodalValues;
};

// The current solution step and up to BufferSize() earlier ones, most recent first.
class SolutionStepsDataContainer {
public:
    typedef std::deque<boost::shared_ptr<SolutionStepData> > HistoryType;

    explicit SolutionStepsDataContainer(boost::shared_ptr<SolutionStepData> current)
        : mCurrent(current), mBufferSize(3), mStepCounter(0)
    {
    }
    virtual ~SolutionStepsDataContainer() {}

    HistoryType& GetHistory() { return mHistory; }
    HistoryType const& GetHistory() const { return mHistory; }
    boost::shared_ptr<SolutionStepData> const& GetCurrentStep() const { return mCurrent; }
    void SetCurrentStep(boost::shared_ptr<SolutionStepData> const& step) { mCurrent = step; }
    unsigned int BufferSize() const { return mBufferSize; }
    int& StepCounter() { return mStepCounter; }
    int StepCounter() const { return mStepCounter; }

    // Puts a step at the front of the history, dropping the oldest beyond the buffer size.
    void PushHistory(boost::shared_ptr<SolutionStepData> const& step);

private:
    HistoryType mHistory;
    boost::shared_ptr<SolutionStepData> mCurrent;
    unsigned int mBufferSize;
    int mStepCounter;
};

// Time steps: the current step and time, the time increment and up to BufferSize() earlier
// (time, step) pairs, most recent first.
class TimeStepsContainer {
public:
    typedef std::pair<double, boost::shared_ptr<SolutionStepData> > TimeStepType;
    typedef std::deque<TimeStepType> HistoryType;

    explicit TimeStepsContainer(boost::shared_ptr<SolutionStepData> current)
        : mCurrent(current), mBufferSize(3), mCurrentTime(0.0), mTimeIncrement(0.0)
    {
    }
    virtual ~TimeStepsContainer() {}

    HistoryType& GetHistory() { return mHistory; }
    HistoryType const& GetHistory() const { return mHistory; }
    boost::shared_ptr<SolutionStepData> const& GetCurrentStep() const { return mCurrent; }
    void SetCurrentStep(boost::shared_ptr<SolutionStepData> const& step) { mCurrent = step; }
    unsigned int BufferSize() const { return mBufferSize; }
    double& CurrentTime() { return mCurrentTime; }
    double CurrentTime() const { return mCurrentTime; }
    double& TimeIncrement() { return mTimeIncrement; }
    double TimeIncrement() const { return mTimeIncrement; }

    // Puts a (time, step) pair at the front of the history, dropping the oldest beyond the
    // buffer size.
    void PushHistory(TimeStepType const& entry);

    // The step nearest to time t: the current step unless t lies more than half an increment
    // before the current time, else the history entry strictly nearest to t (earlier candidates
    // win ties).
    boost::shared_ptr<SolutionStepData> const& FindStep(double t) const;

private:
    HistoryType mHistory;
    boost::shared_ptr<SolutionStepData> mCurrent;
    unsigned int mBufferSize;
    double mCurrentTime;
    double mTimeIncrement;
};

} // namespace Oxlume

#endif
