// Singularity layers and the removal of nodes that no curved volume uses.
//
// Layer 1 holds the singular nodes named by "Fix" on Sg, each with its reach. Every pass over the
// volume statements spreads the zone one ring of tetrahedra further: the corners of a tetrahedron
// that touches layer k - 1 (and no layer below it) join layer k when the largest reach found among
// its layer k - 1 corners exceeds k - 1. Volume elements with a corner in any layer are built
// without their divergence regularisation. A mark therefore acts only where the marked node is a
// corner of a tetrahedron: the build warns of marks that act nowhere, and of coaxial ports whose
// conductors (faceted or curved) carry no mark.

#include "modeler/modeler.h"

#include "modeler/positions.h"

#include <algorithm>
#include <cmath>
#include <iostream>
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

bool Modeler::IsSingularNode(int id) const
{
    for (int layer = 0; layer < 6; ++layer)
        if (singularityLayers[layer].count(static_cast<unsigned>(id)))
            return true;
    return false;
}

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

void Modeler::WarnInertSingularMarks(std::vector<int> const& tetrahedra)
{
    std::map<unsigned, double> const& marks = singularityLayers[0];
    if (inertMarksWarned || marks.empty() || tetrahedra.empty())
        return;
    std::vector<unsigned char> corner;
    for (int id : tetrahedra)
    {
        if (id < 1)
            continue;
        if (static_cast<std::size_t>(id) >= corner.size())
            corner.resize(static_cast<std::size_t>(id) + 1, 0);
        corner[static_cast<std::size_t>(id)] = 1;
    }
    std::size_t count = 0;
    unsigned first = 0;
    for (std::map<unsigned, double>::const_iterator mark = marks.begin(); mark != marks.end(); ++mark)
        if (!(mark->first < corner.size() && corner[mark->first]) && count++ == 0)
            first = mark->first;
    if (count == 0)
        return;
    inertMarksWarned = true;
    std::map<unsigned, StatementPlace>::const_iterator found = singularMarkPlaces.find(first);
    std::string const place = found == singularMarkPlaces.end() ? std::string() : PlaceText(found->second);
    Node const& node = *NodeOfId(static_cast<int>(first), "singular marks");
    std::cerr << "Warning! ";
    if (count == 1)
        std::cerr << "The singular mark of node " << first;
    else
        std::cerr << count << " singular marks are on nodes that are no corner of a tetrahedron; the first is that "
                  << "of node " << first;
    std::cerr << " (given by \"No[" << first << "].Sg.Fix\"" << (place.empty() ? "" : " at ") << place << "), at ("
              << node[0] << ", " << node[1] << ", " << node[2] << ")"
              << (count == 1 ? ", is on a node that is no corner of a tetrahedron" : "")
              << ". A singular mark acts through the tetrahedra that have the marked node as a corner: on a "
                 "high-order node, or on a node that no volume element uses, it changes nothing. Mark the corner "
                 "nodes instead (the two ends of an edge); section 12 of the user's guide (Limits) tells which."
              << std::endl;
}

void Modeler::WarnUnmarkedCoaxialConductors()
{
    // Round conductors need their marks whether they are given as flat facets or as curved elements
    // ("QE") whose middle nodes lie on the conductors: the radial field ends on them as a surface
    // charge, which the divergence term of the elements around them fights in either case.
    if (unmarkedCoaxialWarned || portFaces.empty())
        return;
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    // The corners of the wall faces, each once.
    std::vector<unsigned char> onWall(nodes.size() + 1, 0);
    std::vector<int> wallNodes;
    for (WallFaceMap const* faces : {&appliedWallFaces, &wallFaces})
        for (WallFaceMap::const_iterator it = faces->begin(); it != faces->end(); ++it)
            for (int c = 0; c < 3; ++c)
            {
                int const id = it->first.corners[c];
                if (id >= 1 && static_cast<std::size_t>(id) <= nodes.size() && !onWall[static_cast<std::size_t>(id)])
                {
                    onWall[static_cast<std::size_t>(id)] = 1;
                    wallNodes.push_back(id);
                }
            }
    std::sort(wallNodes.begin(), wallNodes.end());

    // The wall nodes at the inner or the outer radius from the axis of each coaxial port (through r0,
    // across the plane of its faces): the radii at the scale of the port's corners, whose farthest
    // from r0 lies on the outer one. Such a node without a mark leaves the conductor to fight
    // the divergence term of its elements.
    std::vector<unsigned char> counted(nodes.size() + 1, 0);
    std::size_t count = 0;
    int first = 0;
    bool firstInner = false;
    PortFaceRecord const* firstPort = nullptr;
    for (std::map<unsigned, std::vector<PortFaceRecord> >::const_iterator port = portFaces.begin();
         port != portFaces.end(); ++port)
    {
        if (port->second.empty() || !port->second.front().coaxial)
            continue;
        PortFaceRecord const& face = port->second.front();
        Position const r0{{face.r0[0], face.r0[1], face.r0[2]}};
        Position p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = Position{{face.position[c][0], face.position[c][1], face.position[c][2]}};
        Position axis = Cross(Minus(p[1], p[0]), Minus(p[2], p[0]));
        double const length = std::sqrt(Dot(axis, axis));
        if (!(length > 0.0) || !(face.line[0] > 0.0) || !(face.line[1] > face.line[0]))
            continue;
        for (double& x : axis)
            x /= length;
        double scale = 0.0;
        for (PortFaceRecord const& f : port->second)
            for (int c = 0; c < 3; ++c)
            {
                Position const d{{f.position[c][0] - r0[0], f.position[c][1] - r0[1], f.position[c][2] - r0[2]}};
                scale = std::max(scale, std::sqrt(Dot(d, d)) / face.line[1]);
            }
        double const inner = scale * face.line[0], outer = scale * face.line[1], allowance = 1e-4 * outer;
        for (int id : wallNodes)
        {
            Position const d = Minus(PositionOf(nodes, id), r0);
            double const along = Dot(d, axis);
            Position const across{{d[0] - along * axis[0], d[1] - along * axis[1], d[2] - along * axis[2]}};
            double const r = std::sqrt(Dot(across, across));
            bool const atInner = std::abs(r - inner) <= allowance;
            if ((!atInner && !(std::abs(r - outer) <= allowance)) || counted[static_cast<std::size_t>(id)] ||
                IsSingularNode(id))
                continue;
            counted[static_cast<std::size_t>(id)] = 1;
            if (count++ == 0 || id < first)
            {
                first = id;
                firstInner = atInner;
                firstPort = &face;
            }
        }
    }
    if (count == 0)
        return;
    unmarkedCoaxialWarned = true;
    Node const& node = *NodeOfId(first, "coaxial conductors");
    std::cerr << "Warning! " << count << (count == 1 ? " wall node" : " wall nodes")
              << " on the conductors of a coaxial port " << (count == 1 ? "carries" : "carry")
              << " no singular mark" << (count == 1 ? ": the node " : ", the first the node ") << first << " at ("
              << node[0] << ", " << node[1] << ", " << node[2] << ") on the " << (firstInner ? "inner" : "outer")
              << " radius of the line of property id " << firstPort->propertyId << " (port "
              << firstPort->portNumber << ", given by " << StatementText(firstPort->keyword, firstPort->place)
              << "). Round conductors, given as flat facets or as curved elements (\"QE\") alike, make the "
                 "S-parameters converge to a wrong answer, with status 0, unless the nodes of both conductors are "
                 "marked singular all along the line (\"No[n].Sg.Fix(v);\" for each, before the build): section 12 "
                 "of the user's guide (Limits, curved conductors) tells how."
              << std::endl;
}

} // namespace Oxlume
