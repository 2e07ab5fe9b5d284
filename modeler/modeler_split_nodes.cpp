// Split interfaces that nothing ties.
//
// A mesh split at a material interface gives each side its own nodes at the same positions. The
// contact statements ("CE", read by the "MakeContact" stage) tie the two copies; without them the
// tetrahedra of the two sides share no node, so the field of one side never reaches the other and
// the solve gives a plausible but wrong result (a closed wall where the interface is). The Modeler
// therefore looks, at the build start and again before a solve that has seen new tetrahedra, for
// corner nodes of tetrahedra that share a position and are tied by nothing, and warns once per run.
//
// Tied are: a dependent contact node and its partner (and the nodes that depend on the same partner),
// and a node whose field a periodic pairing gives. Not a mistake either: a conducting sheet of no
// thickness, meshed as a split whose two sides both carry wall faces over the same positions.
// High-order nodes are never compared: they follow from the corners, and their pairs are tied
// with the corners' by the same statements.

#include "modeler/modeler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>

namespace Oxlume
{

namespace
{

// A corner node and its position.
struct PlacedCorner
{
    double position[3];
    unsigned index; // 0-based node index
    bool operator<(PlacedCorner const& o) const
    {
        for (int d = 0; d < 3; ++d)
            if (position[d] != o.position[d])
                return position[d] < o.position[d];
        return index < o.index;
    }
    bool SamePosition(PlacedCorner const& o) const
    {
        return position[0] == o.position[0] && position[1] == o.position[1] && position[2] == o.position[2];
    }
};

template <class TMap>
bool IsKey(TMap const& map, unsigned id)
{
    return map.find(id) != map.end();
}

} // namespace

void Modeler::RecordTetrahedronCorners(int const* ids)
{
    for (int i = 0; i < 4; ++i)
    {
        if (ids[i] < 1)
            continue;
        std::size_t index = static_cast<std::size_t>(ids[i] - 1);
        if (index >= tetrahedronCorners.size())
            tetrahedronCorners.resize(std::max(index + 1, 2 * tetrahedronCorners.size()), 0);
        if (!tetrahedronCorners[index])
        {
            tetrahedronCorners[index] = 1;
            ++tetrahedronCornerCount;
        }
    }
}

void Modeler::WarnUntiedCoincidentCorners()
{
    // Once per run: a sweep or a script of many builds would repeat the same words at every build
    // start. Nothing to do either while no tetrahedron was added since the last look.
    if (untiedCornersWarned || tetrahedronCornerCount == checkedCornerCount)
        return;
    checkedCornerCount = tetrahedronCornerCount;

    // The two copies of an interface node are given with the same coordinates (a mesher writes the
    // same numbers twice): sorting the corners by position brings them together.
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::size_t const count = std::min(tetrahedronCorners.size(), nodes.size());
    std::vector<PlacedCorner> placed;
    placed.reserve(tetrahedronCornerCount);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!tetrahedronCorners[i])
            continue;
        Node const& node = *nodes[i];
        PlacedCorner corner;
        bool finite = true;
        for (int d = 0; d < 3; ++d)
        {
            corner.position[d] = node[d];
            finite = finite && std::isfinite(node[d]);
        }
        corner.index = static_cast<unsigned>(i);
        if (finite)
            placed.push_back(corner);
    }
    std::sort(placed.begin(), placed.end());

    // The node that keeps the degrees of freedom for a contact node: its partner if it depends on one.
    auto contactRoot = [this](unsigned id) {
        std::map<unsigned, ContactPairData>::const_iterator found = contactPairs.find(id);
        return found == contactPairs.end() ? id : found->second.partnerId;
    };
    auto periodic = [this](unsigned id) {
        return IsKey(fbNodeToNode, id) || IsKey(rlNodeToNode, id) || IsKey(fbNodeToEdge, id) ||
               IsKey(rlNodeToEdge, id) || IsKey(fbNodeToElement, id) || IsKey(rlNodeToElement, id);
    };

    // Untied pairs, as node ids, and the position group of every node in one.
    std::vector<std::pair<unsigned, unsigned> > untied;
    std::map<unsigned, std::size_t> groupOf;
    std::size_t groups = 0;
    for (std::size_t first = 0; first < placed.size();)
    {
        std::size_t end = first + 1;
        while (end < placed.size() && placed[end].SamePosition(placed[first]))
            ++end;
        for (std::size_t a = first; a < end; ++a)
            for (std::size_t b = a + 1; b < end; ++b)
            {
                unsigned idA = placed[a].index + 1, idB = placed[b].index + 1;
                if (contactRoot(idA) == contactRoot(idB) || periodic(idA) || periodic(idB))
                    continue;
                untied.push_back(std::make_pair(std::min(idA, idB), std::max(idA, idB)));
                groupOf[idA] = groups;
                groupOf[idB] = groups;
            }
        ++groups;
        first = end;
    }
    if (untied.empty())
        return;

    // A conducting sheet of no thickness: wall faces on both sides over the same positions. Its
    // nodes are split on purpose, each side bounded by its own wall.
    std::set<unsigned> sheetNodes;
    std::map<std::array<std::size_t, 3>, std::array<int, 3> > faceAt;
    // The walls in force since the last build start, and those collected for the next one.
    WallFaceMap const* const wallMaps[] = {&appliedWallFaces, &wallFaces};
    for (WallFaceMap const* walls : wallMaps)
    {
        for (WallFaceMap::const_iterator it = walls->begin(); it != walls->end(); ++it)
        {
            std::array<int, 3> face = {{it->first.corners[0], it->first.corners[1], it->first.corners[2]}};
            std::array<std::size_t, 3> position;
            bool split = true;
            for (int v = 0; v < 3 && split; ++v)
            {
                std::map<unsigned, std::size_t>::const_iterator g = groupOf.find(static_cast<unsigned>(face[v]));
                split = g != groupOf.end();
                if (split)
                    position[v] = g->second;
            }
            if (!split)
                continue;
            std::sort(position.begin(), position.end());
            std::sort(face.begin(), face.end());
            std::pair<std::map<std::array<std::size_t, 3>, std::array<int, 3> >::iterator, bool> inserted =
                faceAt.insert(std::make_pair(position, face));
            if (inserted.second || inserted.first->second == face)
                continue;
            for (int v = 0; v < 3; ++v)
            {
                sheetNodes.insert(static_cast<unsigned>(face[v]));
                sheetNodes.insert(static_cast<unsigned>(inserted.first->second[v]));
            }
        }
    }

    std::size_t pairs = 0;
    std::pair<unsigned, unsigned> shown(0, 0);
    for (std::size_t p = 0; p < untied.size(); ++p)
    {
        if (sheetNodes.count(untied[p].first) && sheetNodes.count(untied[p].second))
            continue;
        if (pairs == 0 || untied[p] < shown)
            shown = untied[p];
        ++pairs;
    }
    if (pairs == 0)
        return;

    untiedCornersWarned = true;
    Node const& at = *nodes[shown.first - 1];
    std::string const contactScript =
        caseName.empty() ? std::string("the \"-3.dat\" script") : std::string(caseName) + "-3.dat";
    std::cerr << "Warning! " << pairs
              << (pairs == 1 ? " pair of tetrahedron corners shares a position and no contact pair ties it, the nodes "
                             : " pairs of tetrahedron corners share a position and no contact pair ties them, the "
                               "first the nodes ")
              << shown.first << " and " << shown.second << " at (" << at[0] << ", " << at[1] << ", " << at[2]
              << "): the tetrahedra on the two sides of such a split share no node, and no field passes between "
                 "them. Two copies of a node at an interface are tied by \"CE\" statements (one per interface "
                 "triangle, in "
              << contactScript
              << "), which the \"MakeContact\" stage reads after \"CreateHONodes\" and before \"ElementsGroup\"; "
                 "where the material does not change, let the two sides use the same nodes."
              << std::endl;
}

} // namespace Oxlume
