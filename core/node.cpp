/*
 * Gives a node its 0-based position through its point record and creates its three degrees of
 * freedom keyed by that position, held both in the node's slots and in the ordered set.
 */
#include "core/node.h"

#include <stdexcept>

#include "core/oxlume_string.h"
#include "core/variables.h"

namespace Oxlume {

unsigned int Node::Index() const
{
    // A node without point data has never been added to a model and has no position.
    if (!mPointData) {
        String text;
        text << "Node " << Id << " has not been added to a model";
        throw std::logic_error(text);
    }
    return mPointData->Index();
}

void Node::AddDofs(DofsContainerType& dofSet)
{
    // All three are created before any slot or the set changes.
    boost::shared_ptr<Dof> x(new Dof(Index(), cEx.Key()));
    boost::shared_ptr<Dof> y(new Dof(Index(), cEy.Key()));
    boost::shared_ptr<Dof> z(new Dof(Index(), cEz.Key()));
    mDofs[0] = x;
    mDofs[1] = y;
    mDofs[2] = z;
    dofSet.insert(x);
    dofSet.insert(y);
    dofSet.insert(z);
}

} // namespace Oxlume
