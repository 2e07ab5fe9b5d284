/*
 * Implements element lookup by id, node addition to a geometry container, copying of solution
 * steps, the bounded step histories and the search for the step nearest a time. A node's index
 * comes from its point record, so node and point lists must grow together.
 */
#include "core/containers.h"

#include <cmath>
#include <stdexcept>

namespace Oxlume {

boost::shared_ptr<Element> ElementsContainer::GetElement(int id) const
{
    ElementsByIdType::const_iterator found = mElements.find(id);
    if (found == mElements.end()) {
        String text;
        text << "Element " << id << " not founded";
        throw std::invalid_argument(text);
    }
    return found->second;
}

void ModelGeometryContainer::AddNode(boost::shared_ptr<Node> node)
{
    // The index is the record count before this push, so record k holds index k and matches the
    // node's position in the node list.
    unsigned int index = static_cast<unsigned int>(mPoints.GetPointDataArray().size());
    boost::shared_ptr<Point<double> > point(node);
    boost::shared_ptr<PointData> record(new PointData(point, index));
    mPoints.GetPointDataArray().push_back(record);
    mPoints.GetPointsArray().push_back(point);
    node->SetPointData(record);
    mNodes.GetNodesArray().push_back(node);
}

SolutionStepData::SolutionStepData() : mId(0), mGeometry(new ModelGeometryContainer) {}

// Copies share one geometry container but deep-copy each node's values, so changing a copy's
// values leaves the original's untouched.
SolutionStepData::SolutionStepData(SolutionStepData const& other)
    : mId(other.mId), mGeometry(other.mGeometry)
{
    mNodalValues.reserve(other.mNodalValues.size());
    for (std::size_t i = 0; i < other.mNodalValues.size(); ++i)
        mNodalValues.push_back(boost::shared_ptr<VariablesContainer>(new VariablesContainer(*other.mNodalValues[i])));
}

void SolutionStepData::AddNode(boost::shared_ptr<Node> node)
{
    mGeometry->AddNode(node);
    mNodalValues.push_back(boost::shared_ptr<VariablesContainer>(new VariablesContainer));
}

void SolutionStepsDataContainer::PushHistory(boost::shared_ptr<SolutionStepData> const& step)
{
    mHistory.push_front(step);
    // With the buffer size of 3, a fourth push drops the oldest entry.
    while (mHistory.size() > mBufferSize)
        mHistory.pop_back();
}

void TimeStepsContainer::PushHistory(TimeStepType const& entry)
{
    mHistory.push_front(entry);
    while (mHistory.size() > mBufferSize)
        mHistory.pop_back();
}

boost::shared_ptr<SolutionStepData> const& TimeStepsContainer::FindStep(double t) const
{
    boost::shared_ptr<SolutionStepData> const* chosen = &mCurrent;
    // The distance is signed: any t at or after the current time keeps the current step.
    double distance = mCurrentTime - t;
    if (distance <= 0.5 * mTimeIncrement)
        return *chosen;
    // Entries must be strictly nearer than the current step. For example, with time 1.0, increment
    // 0.1 and t = 0.8 (distance 0.2), an entry at 0.9 (distance 0.1) is chosen.
    for (HistoryType::const_iterator entry = mHistory.begin(); entry != mHistory.end(); ++entry) {
        double d = std::fabs(t - entry->first);
        if (d < distance) {
            chosen = &entry->second;
            distance = d;
        }
    }
    return *chosen;
}

} // namespace Oxlume
