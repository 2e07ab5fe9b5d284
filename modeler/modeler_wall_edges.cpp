// Wall edges that stick into the field.
//
// Where a conductor edge sticks into the field (the edge of an iris one layer of cells thick, of a
// step in height, of a ridge), the tetrahedra around the edge fill more than a half-turn: 270
// degrees at a right-angle edge. An electric field that crosses such an edge is singular there,
// which the nodal field cannot follow: the S-parameters converge, with status 0, to a wrong answer
// unless the edge's nodes are marked singular ("No[n].Sg.Fix(v);"). A field that runs along the edge
// is not singular, and marking its nodes makes the answer wrong. Which of the two an edge meets,
// the mesh does not tell; so the Modeler warns, once per run, of the re-entrant wall edges without a
// singular node and leaves the choice to the guide's limits (section 12).
//
// An edge counts when a wall face in force (of any kind) has it and the dihedral angles of the
// tetrahedra around it add up to more than 255 degrees: halfway between the 240 degrees of a
// hexagonal inner conductor (180 + 360/N degrees at the facet edges of a conductor of N facets,
// below 255 for N >= 5) and the 270 degrees of a right-angle edge.

#include "modeler/modeler.h"

#include "modeler/mesh_edges.h"
#include "modeler/positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <unordered_map>

namespace Oxlume
{

namespace
{

double const reentrantDegrees = 255.0;

// `a` at unit length (a side of a tetrahedron: never of length zero in a mesh that passed its checks).
Position Unit(Position const& a)
{
    double const scale = std::max(std::max(std::abs(a[0]), std::abs(a[1])), std::abs(a[2]));
    if (!(scale > 0.0))
        return a;
    Position const b{{a[0] / scale, a[1] / scale, a[2] / scale}};
    double const length = std::sqrt(Dot(b, b));
    return Position{{b[0] / length, b[1] / length, b[2] / length}};
}

// The dihedral angle, in radians, of a tetrahedron at its edge p0-p1, p2 and p3 its other corners.
// The three sides from p0 are taken at unit length, so that the products neither overflow nor
// underflow at any scale of the coordinates (a mesh in metres at 1e40 or 1e-35).
double DihedralAngle(Position const& p0, Position const& p1, Position const& p2, Position const& p3)
{
    Position const edge = Unit(Minus(p1, p0));
    Position const u = Cross(edge, Unit(Minus(p2, p0)));
    Position const v = Cross(edge, Unit(Minus(p3, p0)));
    Position const w = Cross(u, v);
    return std::atan2(std::sqrt(Dot(w, w)), Dot(u, v));
}

} // namespace

void Modeler::LookForReentrantWallEdges(std::vector<int> const& tetrahedra)
{
    if (reentrantEdgesWarned || !reentrantEdgesPending || tetrahedra.empty())
        return;
    reentrantEdgesPending = false;
    reentrantEdgeCount = 0;

    // The edges of the wall faces of the build (those in force, and at the build start those about
    // to be): the angle that the tetrahedra around each fill.
    std::unordered_map<std::uint64_t, double, EdgeHash> angles(3 * (appliedWallFaces.size() + wallFaces.size()));
    std::vector<unsigned char> onWall; // by node id: a corner of such an edge
    for (WallFaceMap const* faces : {&appliedWallFaces, &wallFaces})
        for (WallFaceMap::const_iterator it = faces->begin(); it != faces->end(); ++it)
            for (int e = 0; e < 3; ++e)
            {
                int const a = it->first.corners[e], b = it->first.corners[(e + 1) % 3];
                if (!angles.emplace(EdgeKey(a, b), 0.0).second)
                    continue;
                for (int end : {a, b})
                {
                    if (end < 1)
                        continue;
                    if (static_cast<std::size_t>(end) >= onWall.size())
                        onWall.resize(static_cast<std::size_t>(end) + 1, 0);
                    onWall[static_cast<std::size_t>(end)] = 1;
                }
            }
    if (angles.empty())
        return;
    auto wallCorner = [&](int id) {
        return id >= 1 && static_cast<std::size_t>(id) < onWall.size() && onWall[static_cast<std::size_t>(id)];
    };

    // The tetrahedra that have such an edge, each once (the stages may have read a tetrahedron more
    // than once), by their sorted corners.
    static int const edges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    std::vector<std::array<int, 4> > around;
    for (std::size_t t = 0; t + 3 < tetrahedra.size(); t += 4)
        for (int e = 0; e < 6; ++e)
            if (wallCorner(tetrahedra[t + edges[e][0]]) && wallCorner(tetrahedra[t + edges[e][1]]) &&
                angles.count(EdgeKey(tetrahedra[t + edges[e][0]], tetrahedra[t + edges[e][1]])))
            {
                std::array<int, 4> corners = {{tetrahedra[t], tetrahedra[t + 1], tetrahedra[t + 2], tetrahedra[t + 3]}};
                std::sort(corners.begin(), corners.end());
                around.push_back(corners);
                break;
            }
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());

    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::array<int, 4> const& c : around)
    {
        if (c[0] < 1 || static_cast<std::size_t>(c[3]) > nodes.size())
            continue;
        Position const p[4] = {PositionOf(nodes, c[0]), PositionOf(nodes, c[1]), PositionOf(nodes, c[2]),
                               PositionOf(nodes, c[3])};
        for (int e = 0; e < 6; ++e)
        {
            std::unordered_map<std::uint64_t, double, EdgeHash>::iterator found =
                angles.find(EdgeKey(c[edges[e][0]], c[edges[e][1]]));
            if (found == angles.end())
                continue;
            int const i = edges[e][0], j = edges[e][1];
            int other[2], n = 0;
            for (int v = 0; v < 4; ++v)
                if (v != i && v != j)
                    other[n++] = v;
            found->second += DihedralAngle(p[i], p[j], p[other[0]], p[other[1]]);
        }
    }

    double const threshold = reentrantDegrees * 3.141592653589793 / 180.0;
    std::vector<int> onEdge;
    for (std::unordered_map<std::uint64_t, double, EdgeHash>::const_iterator it = angles.begin(); it != angles.end();
         ++it)
    {
        if (!(it->second > threshold))
            continue;
        // An edge with a singular node on it, a corner or a high-order node, is marked.
        int const a = static_cast<int>(it->first >> 32), b = static_cast<int>(it->first & 0xFFFFFFFFu);
        onEdge.assign(1, a);
        onEdge.push_back(b);
        HONodesOnEdge(a, b, onEdge);
        bool marked = false;
        for (std::size_t n = 0; n < onEdge.size() && !marked; ++n)
            for (int layer = 0; layer < 6 && !marked; ++layer)
                marked = singularityLayers[layer].count(static_cast<unsigned>(onEdge[n])) > 0;
        if (marked)
            continue;
        std::uint64_t const shown = EdgeKey(reentrantEdge[0], reentrantEdge[1]);
        if (reentrantEdgeCount == 0 || it->first < shown)
        {
            reentrantEdge[0] = a;
            reentrantEdge[1] = b;
            reentrantEdgeDegrees = it->second * 180.0 / 3.141592653589793;
        }
        ++reentrantEdgeCount;
    }
}

void Modeler::WarnReentrantWallEdges()
{
    if (reentrantEdgesWarned || reentrantEdgeCount == 0)
        return;
    reentrantEdgesWarned = true;
    int const a = reentrantEdge[0], b = reentrantEdge[1];
    Node const& pa = *NodeOfId(a, "re-entrant wall edges");
    Node const& pb = *NodeOfId(b, "re-entrant wall edges");
    std::size_t const count = reentrantEdgeCount;
    std::cerr << "Warning! " << count
              << (count == 1 ? " wall edge is re-entrant, the tetrahedra around it filling more than a half-turn, "
                               "and has no singular node: the edge "
                             : " wall edges are re-entrant, the tetrahedra around them filling more than a "
                               "half-turn, and have no singular node; the first is the edge ")
              << a << "-" << b << " from (" << pa[0] << ", " << pa[1] << ", " << pa[2] << ") to (" << pb[0] << ", "
              << pb[1] << ", " << pb[2] << "), around which they fill " << std::lround(reentrantEdgeDegrees)
              << " degrees. Where the electric field crosses such a conductor edge (a capacitive iris, a step in "
                 "height, a ridge), the nodal field cannot hold its singularity and the S-parameters converge to a "
                 "wrong answer: mark the nodes of such edges singular (\"No[n].Sg.Fix(v);\"). Where the field runs "
                 "along the edges (an inductive iris), leave them unmarked: marking makes the answer wrong there. "
                 "Section 12 of the user's guide (Limits) tells which edges need it."
              << std::endl;
}

} // namespace Oxlume
