// Singularity layers and the removal of nodes that no curved volume uses.
//
// Layer 1 holds the singular nodes named by "Fix" on Sg, each with its reach. Every pass over the
// volume statements spreads the zone one ring of tetrahedra further: the corners of a tetrahedron
// that touches layer k - 1 (and no layer below it) join layer k when the largest reach found among
// its layer k - 1 corners exceeds k - 1. Volume elements with a corner in any layer are built
// without their divergence regularisation.

#include "modeler/modeler.h"

#include <cmath>
#include <sstream>

namespace Oxlume
{

namespace
{

// One propagation pass into layer `target` (index 1 to 5 of singularityLayers, layer target + 1)
// for the tetrahedron with the given corners.
void Propagate(Modeler& modeler, int const* corners, int target)
{
    std::map<unsigned, double>* layers = modeler.singularityLayers;
    // A tetrahedron touching a layer below the source layer lies inside the zone already.
    for (int c = 0; c < 4; ++c)
        for (int below = 0; below < target - 1; ++below)
            if (layers[below].count(static_cast<unsigned>(corners[c])))
                return;

    std::map<unsigned, double> const& source = layers[target - 1];
    double const floor = static_cast<double>(target);
    double reach = floor;
    for (int c = 0; c < 4; ++c)
    {
        std::map<unsigned, double>::const_iterator found = source.find(static_cast<unsigned>(corners[c]));
        if (found != source.end() && found->second > reach)
            reach = found->second;
    }
    if (!(reach > floor))
        return;
    for (int c = 0; c < 4; ++c)
    {
        unsigned id = static_cast<unsigned>(corners[c]);
        if (!source.count(id))
            layers[target][id] = reach; // the last tetrahedron reaching a node decides its value
    }
}

} // namespace

void Modeler::FindSing2L(int* ids)
{
    static char const* const operation = "FindSing2L";
    for (int c = 0; c < 4; ++c)
        NodeOfId(ids[c], operation);

    // Curved meshes: flag every node of the tetrahedron as used by a volume. Without an open pass
    // (no IniEraseExtraNodes) there is nothing to record.
    if (curvedElements && !usedByVolume.empty())
    {
        std::vector<int> list;
        PushHONodesOnVolume(ids, list);
        std::vector<boost::shared_ptr<Node> > nodes;
        FetchNodes(list, VolumeNodeCount(), operation, nodes);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            std::size_t index = static_cast<std::size_t>(list[i] - 1);
            if (index >= usedByVolume.size())
                usedByVolume.resize(index + 1, false); // a node created after the pass opened
            usedByVolume[index] = true;
        }
    }
    Propagate(*this, ids, 1);
}

void Modeler::FindSing3L(int* ids)
{
    for (int c = 0; c < 4; ++c)
        NodeOfId(ids[c], "FindSing3L");
    Propagate(*this, ids, 2);
}

void Modeler::FindSing4L(int* ids)
{
    for (int c = 0; c < 4; ++c)
        NodeOfId(ids[c], "FindSing4L");
    Propagate(*this, ids, 3);
}

void Modeler::FindSing5L(int* ids)
{
    for (int c = 0; c < 4; ++c)
        NodeOfId(ids[c], "FindSing5L");
    Propagate(*this, ids, 4);
}

void Modeler::FindSing6L(int* ids)
{
    for (int c = 0; c < 4; ++c)
        NodeOfId(ids[c], "FindSing6L");
    Propagate(*this, ids, 5);
}

void Modeler::IniEraseExtraNodes()
{
    if (!curvedElements)
        return;
    usedByVolume.assign(model->GetNodesArray().size(), false);
}

void Modeler::EndEraseExtraNodes()
{
    if (!curvedElements)
        return;
    // An empty flag list means no pass is open: nothing was recorded, so nothing may be removed.
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::size_t count = usedByVolume.size() < nodes.size() ? usedByVolume.size() : nodes.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (usedByVolume[i])
            continue;
        Node& node = *nodes[i];
        ZeroAndFix(node, 0);
        ZeroAndFix(node, 1);
        ZeroAndFix(node, 2);
    }
    std::vector<bool>().swap(usedByVolume);
}

void Modeler::CalculateDistToSing(int* ids, std::vector<boost::shared_ptr<Node> > nodes)
{
    static int const edges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    if (nodes.size() < 4)
        throw std::invalid_argument("CalculateDistToSing: a tetrahedron needs four corner nodes");
    for (int e = 0; e < 6; ++e)
    {
        Node const& a = *nodes[edges[e][0]];
        Node const& b = *nodes[edges[e][1]];
        double dx = a[0] - b[0];
        double dy = a[1] - b[1];
        double dz = a[2] - b[2];
        double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (shortestEdgeLength == 0.0)
        {
            // No edge seen yet: the first one is the shortest before it is compared with the longest.
            shortestEdgeLength = length;
            shortestEdgeNodes[0] = ids[edges[e][0]];
            shortestEdgeNodes[1] = ids[edges[e][1]];
        }
        if (length > longestEdgeLength)
        {
            longestEdgeLength = length;
            longestEdgeNodes[0] = ids[edges[e][0]];
            longestEdgeNodes[1] = ids[edges[e][1]];
        }
        else if (length < shortestEdgeLength)
        {
            shortestEdgeLength = length;
            shortestEdgeNodes[0] = ids[edges[e][0]];
            shortestEdgeNodes[1] = ids[edges[e][1]];
        }
    }
}

} // namespace Oxlume
