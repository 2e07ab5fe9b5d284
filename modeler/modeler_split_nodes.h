#ifndef TIRVO_MODELER_MODELER_SPLIT_NODES_H
#define TIRVO_MODELER_MODELER_SPLIT_NODES_H

// Split interfaces (modeler_split_nodes.cpp): the corners of the tetrahedra read so far and the look
// for coincident nodes that nothing ties.

#include <cstddef>
#include <vector>

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct SplitInterfaces
{
    // Flags by node index: a corner of a tetrahedron read so far; the number of flags raised, that
    // number and the node count at the last look for untied coincident nodes, and whether the
    // warning was given.
    std::vector<unsigned char> tetrahedronCorners;
    std::size_t tetrahedronCornerCount = 0;
    std::size_t checkedCornerCount = 0;
    std::size_t checkedNodeCount = 0;
    bool untiedCornersWarned = false;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
