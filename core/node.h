#ifndef OXLUME_NODE_H
#define OXLUME_NODE_H

#include <boost/shared_ptr.hpp>

#include "core/dof.h"
#include "core/point.h"
#include "core/point_data.h"

namespace Oxlume {

// A mesh node: coordinates (elements 0, 1, 2 of the point), the node number Id, its record in
// the model's geometry (which gives Index(), its 0-based position) and three degrees of freedom
// in the slots 0 = cEx, 1 = cEy, 2 = cEz.
class Node : public Point<double> {
public:
    Node(int id, double x, double y, double z) : Point<double>(x, y, z), Id(id) {}
    virtual ~Node() {}

    Node(Node const&) = delete;
    Node& operator=(Node const&) = delete;

    // The node number: given in the input, or node count + 1 for a created high-order node.
    int Id;

    // 0-based position of the node in the model. Raises std::logic_error for a node that has
    // not been added to a model.
    unsigned int Index() const;

    // Creates the node's cEx, cEy and cEz degrees of freedom, stores them in slots 0, 1, 2 and
    // inserts them into the set. The node must have been added to a model.
    void AddDofs(DofsContainerType& dofSet);

    // Degree-of-freedom slot 0 (cEx), 1 (cEy) or 2 (cEz); empty before AddDofs.
    boost::shared_ptr<Dof> const& GetDof(unsigned int slot) const { return mDofs[slot]; }

    boost::shared_ptr<PointData> const& GetPointData() const { return mPointData; }
    void SetPointData(boost::shared_ptr<PointData> const& pointData) { mPointData = pointData; }

private:
    boost::shared_ptr<PointData> mPointData;
    boost::shared_ptr<Dof> mDofs[3];
};

} // namespace Oxlume

#endif
