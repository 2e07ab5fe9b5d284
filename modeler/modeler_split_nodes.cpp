// Split interfaces that nothing ties.
//
// A mesh split at a material interface gives each side its own nodes at the same positions. The
// contact statements ("CE", read by the "MakeContact" stage) tie the two copies; without them the
// tetrahedra of the two sides share no node, so the field of one side never reaches the other and
// the solve gives a plausible but wrong result (a closed wall where the interface is). The Modeler
// therefore looks, at the build start and again before a solve that has seen new nodes or
// tetrahedra, for nodes of tetrahedra that share a position and are tied by nothing, and warns once
// per run.
//
// Compared are the corners of the tetrahedra read so far, by their coordinates (a mesher writes the
// same numbers twice), and the high-order nodes of the current order on the edges and faces of those
// tetrahedra that touch a split corner. A high-order node stands where its entry's corners put it:
// two edges (or faces) whose corners share positions carry their nodes at the same places, rank for
// rank from the same end, so these nodes are compared by the positions of their corners and their
// rank rather than by coordinates that rounding may part by a bit. A tied corner does not tie the
// nodes of its edges: a contact statement left out between tied neighbours leaves them apart.
//
// Tied are: a dependent contact node and its partner (and the nodes that depend on the same partner),
// and a node whose field a periodic pairing gives. Not a mistake either: a conducting sheet of no
// thickness, meshed as a split whose two sides each carry wall faces that lie over one another.

#include "modeler/modeler.h"

#include "modeler/positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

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

// A high-order node by where it stands: the position groups of its edge's or face's corners (in
// increasing order; an edge's third is none) and its rank counted from the corner of the lowest group.
struct PlacedHighOrderNode
{
    std::array<unsigned, 4> place; // corner groups, rank
    unsigned id;
    bool operator<(PlacedHighOrderNode const& o) const { return place != o.place ? place < o.place : id < o.id; }
};

template <class TMap>
bool IsKey(TMap const& map, unsigned id)
{
    return map.find(id) != map.end();
}

// Whether the triangle `corners` holds the point q, up to 1e-2 of its size off its plane and
// across its edges: coordinates written with 6 digits a few metres from the origin move a corner
// by some 1e-4 of a small face, while the point taken on a wall face beside it (see below) lies
// 1/12 of a face out.
bool TriangleHolds(std::array<Position, 3> const& corners, Position const& q)
{
    double const tolerance = 1e-2;
    Position const e1 = Minus(corners[1], corners[0]), e2 = Minus(corners[2], corners[0]), r = Minus(q, corners[0]);
    Position const normal = Cross(e1, e2);
    double const area2 = Dot(normal, normal);
    double const longest = std::max(std::max(Dot(e1, e1), Dot(e2, e2)),
                                    Dot(Minus(corners[2], corners[1]), Minus(corners[2], corners[1])));
    if (!(area2 > 0.0))
        return false;
    double const off = Dot(r, normal);
    if (off * off > tolerance * tolerance * longest * area2)
        return false;
    double const l1 = Dot(Cross(r, e2), normal) / area2;
    double const l2 = Dot(Cross(e1, r), normal) / area2;
    return l1 >= -tolerance && l2 >= -tolerance && 1.0 - l1 - l2 >= -tolerance;
}

} // namespace

void Modeler::RecordTetrahedronCorners(int const* ids, char const* keyword)
{
    for (int i = 0; i < 4; ++i)
    {
        std::size_t const index = static_cast<std::size_t>(ids[i] - 1);
        if (ids[i] < 1 || index >= curvedMiddleNodes.size() || curvedMiddleNodes[index].edge[0] == 0)
            continue;
        CurvedMiddleNode const& given = curvedMiddleNodes[index];
        std::ostringstream message;
        message << StatementName(keyword) << " takes the node " << ids[i] << " as a corner, and "
                << StatementText("VEQ", given.place) << " gave it to the edge " << given.edge[0] << "-"
                << given.edge[1] << " as its middle node; a middle node lies inside its edge and is no corner: "
                << "give the edge the node the mesher placed on it";
        throw std::invalid_argument(message.str());
    }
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
    // start. Nothing to do either while no tetrahedron and no node was added since the last look.
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    if (untiedCornersWarned || (tetrahedronCornerCount == checkedCornerCount && nodes.size() == checkedNodeCount))
        return;
    checkedCornerCount = tetrahedronCornerCount;
    checkedNodeCount = nodes.size();

    // The two copies of an interface node are given with the same coordinates (a mesher writes the
    // same numbers twice): sorting the corners by position brings them together.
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

    // Position groups of the corners, by node index: group number + 1 (0 for no corner), and
    // whether the group holds more than one node. Nothing more to look at without a split.
    bool anySplit = false;
    for (std::size_t i = 1; i < placed.size() && !anySplit; ++i)
        anySplit = placed[i].SamePosition(placed[i - 1]);
    if (!anySplit)
        return;
    std::vector<unsigned> groupOf(count, 0);
    std::vector<unsigned char> splitGroup;
    for (std::size_t first = 0; first < placed.size();)
    {
        std::size_t end = first + 1;
        while (end < placed.size() && placed[end].SamePosition(placed[first]))
            ++end;
        splitGroup.push_back(end - first > 1 ? 1 : 0);
        for (std::size_t a = first; a < end; ++a)
            groupOf[placed[a].index] = static_cast<unsigned>(splitGroup.size());
        first = end;
    }

    // The high-order nodes of the current order on the edges and faces with a split corner.
    unsigned const order = elementOrder;
    std::size_t const edgeNodes = order >= 2 && order <= 4 ? order - 1 : 0;
    std::size_t const faceNodes = order == 3 ? 1 : order == 4 ? 3 : 0;
    auto groupOfId = [&](unsigned id) { return id >= 1 && id <= count ? groupOf[id - 1] : 0u; };
    std::vector<PlacedHighOrderNode> highOrder;
    if (edgeNodes > 0)
        for (EntryMap::const_iterator it = hoEdgeNodes.begin(); it != hoEdgeNodes.end(); ++it)
            for (std::vector<unsigned> const& entry : it->second)
            {
                if (entry.size() != 2 + edgeNodes)
                    continue;
                unsigned const g0 = groupOfId(entry[0]), g1 = groupOfId(entry[1]);
                if (!g0 || !g1 || (!splitGroup[g0 - 1] && !splitGroup[g1 - 1]))
                    continue;
                // the nodes run from the first corner to the second
                for (std::size_t k = 0; k < edgeNodes; ++k)
                {
                    PlacedHighOrderNode node;
                    node.place = {{std::min(g0, g1), std::max(g0, g1), 0u,
                                   static_cast<unsigned>(g0 <= g1 ? k : edgeNodes - 1 - k)}};
                    node.id = entry[2 + k];
                    highOrder.push_back(node);
                }
            }
    if (faceNodes > 0)
        for (EntryMap::const_iterator it = hoFaceNodes.begin(); it != hoFaceNodes.end(); ++it)
            for (std::vector<unsigned> const& entry : it->second)
            {
                if (entry.size() != 3 + faceNodes)
                    continue;
                std::array<unsigned, 3> g = {{groupOfId(entry[0]), groupOfId(entry[1]), groupOfId(entry[2])}};
                if (!g[0] || !g[1] || !g[2] ||
                    (!splitGroup[g[0] - 1] && !splitGroup[g[1] - 1] && !splitGroup[g[2] - 1]))
                    continue;
                std::array<unsigned, 3> sorted = g;
                std::sort(sorted.begin(), sorted.end());
                // one node at the centre, or three, the k-th nearest the k-th corner
                for (std::size_t k = 0; k < faceNodes; ++k)
                {
                    PlacedHighOrderNode node;
                    unsigned const rank = faceNodes == 1 ? 0u
                                                         : static_cast<unsigned>(
                                                               std::find(sorted.begin(), sorted.end(), g[k]) -
                                                               sorted.begin());
                    node.place = {{sorted[0], sorted[1], sorted[2], rank}};
                    node.id = entry[3 + k];
                    highOrder.push_back(node);
                }
            }
    std::sort(highOrder.begin(), highOrder.end());

    // The node that keeps the degrees of freedom for a contact node: its partner if it depends on one.
    auto contactRoot = [this](unsigned id) {
        std::map<unsigned, ContactPairData>::const_iterator found = contactPairs.find(id);
        return found == contactPairs.end() ? id : found->second.partnerId;
    };
    auto periodic = [this](unsigned id) {
        return IsKey(fbNodeToNode, id) || IsKey(rlNodeToNode, id) || IsKey(fbNodeToEdge, id) ||
               IsKey(rlNodeToEdge, id) || IsKey(fbNodeToElement, id) || IsKey(rlNodeToElement, id);
    };

    // Untied pairs, as node ids, among nodes at one place.
    std::vector<std::pair<unsigned, unsigned> > untied;
    auto pairUp = [&](std::vector<unsigned> const& ids) {
        for (std::size_t a = 0; a < ids.size(); ++a)
            for (std::size_t b = a + 1; b < ids.size(); ++b)
            {
                unsigned const idA = ids[a], idB = ids[b];
                if (contactRoot(idA) == contactRoot(idB) || periodic(idA) || periodic(idB))
                    continue;
                untied.push_back(std::make_pair(std::min(idA, idB), std::max(idA, idB)));
            }
    };
    std::vector<unsigned> together;
    for (std::size_t first = 0; first < placed.size();)
    {
        together.assign(1, placed[first].index + 1);
        std::size_t end = first + 1;
        for (; end < placed.size() && placed[end].SamePosition(placed[first]); ++end)
            together.push_back(placed[end].index + 1);
        pairUp(together);
        first = end;
    }
    for (std::size_t first = 0; first < highOrder.size();)
    {
        together.assign(1, highOrder[first].id);
        std::size_t end = first + 1;
        for (; end < highOrder.size() && highOrder[end].place == highOrder[first].place; ++end)
            together.push_back(highOrder[end].id);
        pairUp(together);
        first = end;
    }
    if (untied.empty())
        return;

    // A conducting sheet of no thickness: each side bounded by its own wall faces, which lie over
    // one another. The wall faces that hold a node of an untied pair (as a corner, or among the
    // high-order nodes of the face), from the walls in force (those build starts applied) and those
    // collected for the next one.
    std::unordered_map<unsigned, std::vector<std::array<int, 3> > > wallsAt;
    for (std::size_t p = 0; p < untied.size(); ++p)
    {
        wallsAt[untied[p].first];
        wallsAt[untied[p].second];
    }
    WallFaceMap const* const wallMaps[] = {&appliedWallFaces, &wallFaces};
    std::vector<int> faceNodeList;
    for (WallFaceMap const* walls : wallMaps)
        for (WallFaceMap::const_iterator it = walls->begin(); it != walls->end(); ++it)
        {
            int corners[3] = {it->first.corners[0], it->first.corners[1], it->first.corners[2]};
            if (std::any_of(corners, corners + 3,
                            [&](int id) { return id < 1 || static_cast<std::size_t>(id) > nodes.size(); }))
                continue;
            // the nodes compared all lie on edges and faces with a split corner
            bool atSplit = false;
            for (int id : corners)
            {
                unsigned const g = groupOfId(static_cast<unsigned>(id));
                atSplit = atSplit || (g && splitGroup[g - 1]);
            }
            if (!atSplit)
                continue;
            faceNodeList.clear();
            PushHONodesOnSurface(corners, faceNodeList);
            for (int id : faceNodeList)
            {
                auto found = wallsAt.find(static_cast<unsigned>(id));
                if (found != wallsAt.end())
                    found->second.push_back(std::array<int, 3>{{corners[0], corners[1], corners[2]}});
            }
        }
    // The two nodes lie on a walled sheet when a wall face of one, followed a quarter of the way
    // from the node towards its centre, lies on a wall face of the other: over one another, not
    // side by side as the walls of two sides that meet along the interface's rim.
    auto walledSheet = [&](unsigned a, unsigned b) {
        std::vector<std::array<int, 3> > const& facesA = wallsAt[a];
        std::vector<std::array<int, 3> > const& facesB = wallsAt[b];
        if (facesA.empty() || facesB.empty())
            return false;
        Position const at = PositionOf(nodes, static_cast<int>(a));
        for (std::array<int, 3> const& fa : facesA)
        {
            Position inside = at;
            for (int v = 0; v < 3; ++v)
            {
                Position const corner = PositionOf(nodes, fa[v]);
                for (int d = 0; d < 3; ++d)
                    inside[d] += (corner[d] - at[d]) / 12.0; // a quarter of the way to the centre
            }
            for (std::array<int, 3> const& fb : facesB)
            {
                std::array<Position, 3> const triangle = {
                    {PositionOf(nodes, fb[0]), PositionOf(nodes, fb[1]), PositionOf(nodes, fb[2])}};
                if (TriangleHolds(triangle, inside))
                    return true;
            }
        }
        return false;
    };

    std::size_t pairs = 0;
    std::pair<unsigned, unsigned> shown(0, 0);
    for (std::size_t p = 0; p < untied.size(); ++p)
    {
        if (walledSheet(untied[p].first, untied[p].second))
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
              << (pairs == 1 ? " pair of nodes shares a position and no contact pair ties it, the nodes "
                             : " pairs of nodes share a position and no contact pair ties them, the first the nodes ")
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
