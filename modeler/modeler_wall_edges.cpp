// Wall edges that stick into the field.
//
// Where a conductor edge sticks into the field (the edge of an iris one layer of cells thick, of a
// step in height, of a ridge), the tetrahedra on the field's side of the edge fill more than a
// half-turn: 270 degrees at a right-angle edge. An electric field that crosses such an edge is
// singular there, which the nodal field cannot follow: the S-parameters converge, with status 0, to
// a wrong answer unless the edge's nodes are marked singular ("No[n].Sg.Fix(v);"). A field that runs
// along the edge is not singular, and marking its nodes can make the answer worse. Which of the two
// an edge meets, the mesh does not tell; so the Modeler warns, once per run, of the re-entrant wall
// edges without a singular corner and leaves the choice to the guide's limits (section 12).
//
// An edge counts when a wall face in force (of any kind) has it and the tetrahedra of one sector
// around it fill more than 255 degrees: the wall faces that have the edge cut the tetrahedra around
// it into sectors, which the field sees apart (a conducting sheet across the mesh has 180 degrees on
// each side of its inner edges, its free edge 360). 255 degrees lies halfway between the 240 degrees
// of a hexagonal inner conductor (180 + 360/N degrees at the facet edges of a conductor of N facets,
// below 255 for N >= 5) and the 270 degrees of a right-angle edge. Curved elements ("QE") fill the
// angle between the tangents of their curved sides at the edge, the mean of its two ends: a
// conductor given as curved elements, a smooth cylinder of however few facets, has none.
//
// A sector or a cell of a periodic model is the whole model cut: a wall edge on its periodic faces
// is one edge with the edge tied to it on the other side, and its sector opens onto the faces. The
// two sectors that open onto the periodic faces are one sector of the whole model, so their angles
// are added once the faces are tied (a coaxial sector whose seams pass through the corners of a
// square inner conductor has 135 degrees on each side of the seam, 270 round the edge).

#include "modeler/modeler.h"

#include "modeler/mesh_edges.h"
#include "modeler/positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <unordered_set>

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

// The dihedral angle, in radians, of a tetrahedron at a corner's edge, given the directions in
// which the edge and the corner's two other sides leave the corner. They are taken at unit length,
// so that the products neither overflow nor underflow at any scale of the coordinates (a mesh in
// metres at 1e40 or 1e-35).
double DihedralAngleOfSides(Position const& edgeSide, Position const& side2, Position const& side3)
{
    Position const edge = Unit(edgeSide);
    Position const u = Cross(edge, Unit(side2));
    Position const v = Cross(edge, Unit(side3));
    Position const w = Cross(u, v);
    return std::atan2(std::sqrt(Dot(w, w)), Dot(u, v));
}

// The dihedral angle of a straight tetrahedron at its edge p0-p1, p2 and p3 its other corners.
double DihedralAngle(Position const& p0, Position const& p1, Position const& p2, Position const& p3)
{
    return DihedralAngleOfSides(Minus(p1, p0), Minus(p2, p0), Minus(p3, p0));
}

// The edge of the other side tied to the edge a-b of a dependent periodic face: its two ends tied to
// nodes by one pair. False where the edge has no such partner (an end on the axis, tied to a point
// inside a face or on an edge, or no periodic tie at all).
bool TiedEdge(Modeler const& modeler, int a, int b, std::uint64_t& partner)
{
    for (std::map<unsigned, unsigned> const* ties : {&modeler.rlNodeToNode, &modeler.fbNodeToNode})
    {
        std::map<unsigned, unsigned>::const_iterator const ta = ties->find(static_cast<unsigned>(a));
        std::map<unsigned, unsigned>::const_iterator const tb = ties->find(static_cast<unsigned>(b));
        if (ta == ties->end() || tb == ties->end() || ta->second == tb->second)
            continue;
        partner = EdgeKey(static_cast<int>(ta->second), static_cast<int>(tb->second));
        return true;
    }
    return false;
}

} // namespace

void Modeler::LookForReentrantWallEdges(std::vector<int> const& tetrahedra)
{
    if (!reentrantEdgesPending || tetrahedra.empty())
        return;
    reentrantEdgesPending = false;
    WarnInertSingularMarks(tetrahedra);
    if (reentrantEdgesWarned)
        return;
    reentrantEdgeCount = 0;
    reentrantEdgeOnSeam = false;
    reentrantSeamSectors.clear();

    // The wall faces of the build (those in force, and at the build start those about to be) by their
    // sorted corners, and their edges.
    std::set<std::array<int, 3> > walls;
    for (WallFaceMap const* faces : {&appliedWallFaces, &wallFaces})
        for (WallFaceMap::const_iterator it = faces->begin(); it != faces->end(); ++it)
        {
            std::array<int, 3> key = {{it->first.corners[0], it->first.corners[1], it->first.corners[2]}};
            std::sort(key.begin(), key.end());
            walls.insert(key);
        }
    if (walls.empty())
        return;
    std::unordered_set<std::uint64_t, EdgeHash> wallEdges(3 * walls.size());
    std::vector<unsigned char> onWall; // by node id: a corner of a wall face
    for (std::array<int, 3> const& face : walls)
        for (int e = 0; e < 3; ++e)
        {
            wallEdges.insert(EdgeKey(face[e], face[(e + 1) % 3]));
            if (face[e] < 1)
                continue;
            if (static_cast<std::size_t>(face[e]) >= onWall.size())
                onWall.resize(static_cast<std::size_t>(face[e]) + 1, 0);
            onWall[static_cast<std::size_t>(face[e])] = 1;
        }
    auto wallCorner = [&](int id) {
        return id >= 1 && static_cast<std::size_t>(id) < onWall.size() && onWall[static_cast<std::size_t>(id)];
    };

    // The periodic faces of the build (those about to be tied at the build start, those tied at the
    // solve), by their sorted corners: the field goes on through them into the other side. Periodic
    // faces are tied at order 2 only.
    std::set<std::array<int, 3> > seams;
    if (elementOrder == 2)
    {
        for (EntryMap const* faces : {&periodicFaces11, &periodicFaces12, &periodicFaces21, &periodicFaces22})
            for (EntryMap::const_iterator key = faces->begin(); key != faces->end(); ++key)
                for (std::vector<unsigned> const& face : key->second)
                    if (face.size() >= 3)
                    {
                        std::array<int, 3> corners = {
                            {static_cast<int>(face[0]), static_cast<int>(face[1]), static_cast<int>(face[2])}};
                        std::sort(corners.begin(), corners.end());
                        seams.insert(corners);
                    }
        // code, key, then the sorted corners
        for (std::vector<unsigned> const& face : appliedPeriodicFaces)
            if (face.size() == 5)
                seams.insert(std::array<int, 3>{
                    {static_cast<int>(face[2]), static_cast<int>(face[3]), static_cast<int>(face[4])}});
    }

    // The tetrahedra that have such an edge, each once (the stages may have read a tetrahedron more
    // than once), by their sorted corners.
    static int const edges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    std::vector<std::array<int, 4> > around;
    for (std::size_t t = 0; t + 3 < tetrahedra.size(); t += 4)
        for (int e = 0; e < 6; ++e)
            if (wallCorner(tetrahedra[t + edges[e][0]]) && wallCorner(tetrahedra[t + edges[e][1]]) &&
                wallEdges.count(EdgeKey(tetrahedra[t + edges[e][0]], tetrahedra[t + edges[e][1]])))
            {
                std::array<int, 4> corners = {{tetrahedra[t], tetrahedra[t + 1], tetrahedra[t + 2], tetrahedra[t + 3]}};
                std::sort(corners.begin(), corners.end());
                around.push_back(corners);
                break;
            }
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());

    // Each tetrahedron at each of its wall edges: the edge, the two other corners and its dihedral
    // angle there.
    struct Wedge
    {
        std::uint64_t edge;
        int other[2];
        double angle;
        bool operator<(Wedge const& o) const { return edge < o.edge; }
    };
    std::vector<Wedge> wedges;
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    for (std::array<int, 4> const& c : around)
    {
        if (c[0] < 1 || static_cast<std::size_t>(c[3]) > nodes.size())
            continue;
        Position const p[4] = {PositionOf(nodes, c[0]), PositionOf(nodes, c[1]), PositionOf(nodes, c[2]),
                               PositionOf(nodes, c[3])};
        for (int e = 0; e < 6; ++e)
        {
            std::uint64_t const edge = EdgeKey(c[edges[e][0]], c[edges[e][1]]);
            if (!wallEdges.count(edge))
                continue;
            int const i = edges[e][0], j = edges[e][1];
            int other[2], n = 0;
            for (int v = 0; v < 4; ++v)
                if (v != i && v != j)
                    other[n++] = v;
            double const angle = curvedElements ? CurvedDihedralAngle(c[i], c[j], c[other[0]], c[other[1]])
                                                : DihedralAngle(p[i], p[j], p[other[0]], p[other[1]]);
            Wedge const wedge = {edge, {c[other[0]], c[other[1]]}, angle};
            wedges.push_back(wedge);
        }
    }
    std::stable_sort(wedges.begin(), wedges.end());

    // Around each edge, the wall faces that have it cut the tetrahedra into sectors: two tetrahedra
    // that share a face with the edge lie in one sector unless that face is a wall. The field sees
    // each sector apart (the two sides of a sheet, 180 degrees each), so an edge is re-entrant where
    // one sector fills more than the threshold.
    double const threshold = reentrantDegrees * 3.141592653589793 / 180.0;
    std::vector<std::size_t> sector;
    std::vector<double> sums;
    std::vector<unsigned char> opens;
    for (std::size_t first = 0, last = 0; first < wedges.size(); first = last)
    {
        std::uint64_t const edge = wedges[first].edge;
        for (last = first; last < wedges.size() && wedges[last].edge == edge; ++last)
        {
        }
        int const a = static_cast<int>(edge >> 32), b = static_cast<int>(edge & 0xFFFFFFFFu);
        std::size_t const count = last - first;
        sector.resize(count);
        for (std::size_t m = 0; m < count; ++m)
            sector[m] = m;
        auto root = [&](std::size_t m) {
            while (sector[m] != m)
                m = sector[m] = sector[sector[m]];
            return m;
        };
        for (std::size_t m = 0; m < count; ++m)
            for (std::size_t n = m + 1; n < count; ++n)
                for (int s : wedges[first + m].other)
                {
                    if (s != wedges[first + n].other[0] && s != wedges[first + n].other[1])
                        continue;
                    std::array<int, 3> face = {{a, b, s}};
                    std::sort(face.begin(), face.end());
                    if (!walls.count(face))
                        sector[root(m)] = root(n);
                }
        sums.assign(count, 0.0);
        opens.assign(count, 0);
        for (std::size_t m = 0; m < count; ++m)
        {
            sums[root(m)] += wedges[first + m].angle;
            for (int s : wedges[first + m].other)
            {
                std::array<int, 3> face = {{a, b, s}};
                std::sort(face.begin(), face.end());
                if (seams.count(face) && !walls.count(face))
                    opens[root(m)] = 1;
            }
        }
        // The sectors closed between wall faces, and the one that opens onto periodic faces.
        double widest = 0.0, seam = -1.0;
        for (std::size_t m = 0; m < count; ++m)
            if (root(m) == m)
            {
                if (opens[m])
                    seam = std::max(seam, sums[m]);
                else
                    widest = std::max(widest, sums[m]);
            }
        if (!(widest > threshold))
        {
            if (seam >= 0.0)
                reentrantSeamSectors[edge] = seam;
            continue;
        }
        // A mark acts through the corners of the tetrahedra: the edge is marked where one of its ends
        // is in the singular zone. A mark on a high-order node of the edge changes nothing.
        if (IsSingularNode(a) || IsSingularNode(b))
            continue;
        if (reentrantEdgeCount == 0)
        {
            // the wedges come by ascending edge: the first is the lowest
            reentrantEdge[0] = a;
            reentrantEdge[1] = b;
            reentrantEdgeDegrees = widest * 180.0 / 3.141592653589793;
        }
        ++reentrantEdgeCount;
    }
}

double Modeler::CurvedDihedralAngle(int a, int b, int c, int d)
{
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    // The direction in which the side from `from` to `to` leaves `from`: the tangent 4 m - 3 from - to
    // of the quadratic side through its middle node m (the chord where the side is straight or has no
    // middle node).
    auto leaving = [&](int from, int to) {
        Position const p = PositionOf(nodes, from), q = PositionOf(nodes, to);
        std::vector<int> middle;
        HONodesOnEdge(from, to, middle);
        if (middle.size() != 1 || middle[0] < 1 || static_cast<std::size_t>(middle[0]) > nodes.size())
            return Minus(q, p);
        Position const m = PositionOf(nodes, middle[0]);
        return Position{{4.0 * m[0] - 3.0 * p[0] - q[0], 4.0 * m[1] - 3.0 * p[1] - q[1], 4.0 * m[2] - 3.0 * p[2] - q[2]}};
    };
    return 0.5 * (DihedralAngleOfSides(leaving(a, b), leaving(a, c), leaving(a, d)) +
                  DihedralAngleOfSides(leaving(b, a), leaving(b, c), leaving(b, d)));
}

void Modeler::CountReentrantSeamEdges()
{
    if (reentrantSeamSectors.empty())
        return;
    std::map<std::uint64_t, double> sectors;
    sectors.swap(reentrantSeamSectors);
    if (reentrantEdgesWarned)
        return;
    double const threshold = reentrantDegrees * 3.141592653589793 / 180.0;
    auto marked = [&](std::uint64_t edge) {
        return IsSingularNode(static_cast<int>(edge >> 32)) || IsSingularNode(static_cast<int>(edge & 0xFFFFFFFFu));
    };
    auto count = [&](std::uint64_t edge, double angle) {
        if (reentrantEdgeCount == 0 || edge < EdgeKey(reentrantEdge[0], reentrantEdge[1]))
        {
            reentrantEdge[0] = static_cast<int>(edge >> 32);
            reentrantEdge[1] = static_cast<int>(edge & 0xFFFFFFFFu);
            reentrantEdgeDegrees = angle * 180.0 / 3.141592653589793;
            reentrantEdgeOnSeam = true;
        }
        ++reentrantEdgeCount;
    };
    // A dependent edge and the edge it is tied to are one edge of the whole model: its angle is that
    // of both sectors, and it is marked where each of the two has a singular end.
    std::set<std::uint64_t> joined;
    for (std::map<std::uint64_t, double>::const_iterator it = sectors.begin(); it != sectors.end(); ++it)
    {
        std::uint64_t partner = 0;
        if (joined.count(it->first) ||
            !TiedEdge(*this, static_cast<int>(it->first >> 32), static_cast<int>(it->first & 0xFFFFFFFFu), partner))
            continue;
        std::map<std::uint64_t, double>::const_iterator const other = sectors.find(partner);
        if (other == sectors.end() || partner == it->first || joined.count(partner))
            continue;
        joined.insert(it->first);
        joined.insert(partner);
        double const angle = it->second + other->second;
        if (angle > threshold && !(marked(it->first) && marked(partner)))
            count(std::min(it->first, partner), angle);
    }
    // An edge tied to no edge (one end on the axis, or tied inside a face of the other side) is seen
    // from its own side alone.
    for (std::map<std::uint64_t, double>::const_iterator it = sectors.begin(); it != sectors.end(); ++it)
        if (!joined.count(it->first) && it->second > threshold && !marked(it->first))
            count(it->first, it->second);
}

void Modeler::WarnReentrantWallEdges()
{
    CountReentrantSeamEdges();
    if (reentrantEdgesWarned || reentrantEdgeCount == 0)
        return;
    reentrantEdgesWarned = true;
    int const a = reentrantEdge[0], b = reentrantEdge[1];
    Node const& pa = *NodeOfId(a, "re-entrant wall edges");
    Node const& pb = *NodeOfId(b, "re-entrant wall edges");
    std::size_t const count = reentrantEdgeCount;
    std::cerr << "Warning! " << count
              << (count == 1 ? " wall edge is re-entrant, the tetrahedra between its wall faces filling more than a "
                               "half-turn, and has no singular corner: the edge "
                             : " wall edges are re-entrant, the tetrahedra between their wall faces filling more "
                               "than a half-turn, and have no singular corner; the first is the edge ")
              << a << "-" << b << " from (" << pa[0] << ", " << pa[1] << ", " << pa[2] << ") to (" << pb[0] << ", "
              << pb[1] << ", " << pb[2] << "), around which they fill " << std::lround(reentrantEdgeDegrees)
              << " degrees"
              << (reentrantEdgeOnSeam ? " with those around the edge tied to it by the periodic faces" : "")
              << ". Where the electric field crosses such a conductor edge (a capacitive iris, a step in "
                 "height, a ridge), the nodal field cannot hold its singularity and the S-parameters converge to a "
                 "wrong answer: mark the corner nodes of such edges singular (\"No[n].Sg.Fix(v);\"). Where the field "
                 "runs along the edges (an inductive iris), the answer converges unmarked, and marks can make it "
                 "worse. Section 12 of the user's guide (Limits) tells which edges need it."
              << std::endl;
}

} // namespace Oxlume
