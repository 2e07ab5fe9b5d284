#ifndef TIRVO_MODELER_MODELER_NODES_H
#define TIRVO_MODELER_MODELER_NODES_H

// High-order nodes (modeler_nodes.cpp, modeler_order_change.cpp): the entries of the nodes made on
// edges, faces and volumes, the middle nodes given by "VEQ", and the range of the made nodes.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct HighOrderNodes
{
    EntryMap hoEdgeNodes;
    // The place of the "VEQ" statement that gave an edge (by its sorted corners) its middle node, and
    // whether a middle node given again at the place of the first was warned of in this run.
    std::map<std::pair<unsigned, unsigned>, StatementPlace> curvedEdgePlaces;
    bool curvedEdgeNodeWarned = false;
    // By node index, the edge (sorted corners, 0 0 for none) whose middle node a "VEQ" statement gave
    // the node, and the place of that statement: a node is the middle node of one edge at most, and
    // never a corner of a tetrahedron.
    struct CurvedMiddleNode
    {
        unsigned edge[2] = {0, 0};
        StatementPlace place;
    };
    std::vector<CurvedMiddleNode> curvedMiddleNodes;
    std::size_t curvedMiddleNodeCount = 0;
    EntryMap hoFaceNodes;
    EntryMap hoVolumeNodes;
    // Id of the first node made by "CreateHONodes" and the number made since (0 when none): the made
    // nodes are released together when the order changes.
    std::size_t firstMadeNode = 0;
    std::size_t madeNodeCount = 0;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
