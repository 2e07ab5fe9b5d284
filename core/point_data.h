#ifndef OXLUME_POINT_DATA_H
#define OXLUME_POINT_DATA_H

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "core/point.h"

namespace Oxlume {

// A node's record in a geometry container: its 0-based position there and a reference back to
// the node as its point. The back-reference does not own the node (the node owns its record),
// so a node and its record are released together once nothing else holds the node.
class PointData {
public:
    PointData(boost::shared_ptr<Point<double> > const& point, unsigned int index)
        : mPoint(point), mIndex(index)
    {
    }
    virtual ~PointData() {}

    // The node, seen as its point; empty once the node has been released.
    boost::shared_ptr<Point<double> > GetPoint() const { return mPoint.lock(); }
    unsigned int Index() const { return mIndex; }

private:
    boost::weak_ptr<Point<double> > mPoint;
    unsigned int mIndex;
};

} // namespace Oxlume

#endif
