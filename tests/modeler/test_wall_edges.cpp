// Re-entrant wall edges without singular nodes: the warning at the build start.

#include "box_mesh.h"
#include "modeler_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>

namespace
{

typedef std::array<double, 3> Spot;
typedef std::array<int, 4> Tetrahedron;

// Every face of the tetrahedra that no other tetrahedron has, oriented so that (P2 - P0) x (P1 - P0)
// points out of the mesh.
std::vector<std::vector<int> > BoundaryFaces(std::vector<Spot> const& points, std::vector<Tetrahedron> const& tets)
{
    static int const local[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    std::map<std::array<int, 3>, std::vector<std::vector<int> > > faces;
    for (Tetrahedron const& t : tets)
        for (auto const& f : local)
        {
            std::vector<int> face = {t[f[0]], t[f[1]], t[f[2]]};
            Spot const& p0 = points[face[0] - 1];
            Spot const& p1 = points[face[1] - 1];
            Spot const& p2 = points[face[2] - 1];
            Spot const& q = points[t[f[3]] - 1];
            double a[3], b[3], c[3];
            for (int d = 0; d < 3; ++d)
            {
                a[d] = p2[d] - p0[d];
                b[d] = p1[d] - p0[d];
                c[d] = q[d] - p0[d];
            }
            double const n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] > 0)
                std::swap(face[1], face[2]);
            std::array<int, 3> key = {{face[0], face[1], face[2]}};
            std::sort(key.begin(), key.end());
            faces[key].push_back(face);
        }
    std::vector<std::vector<int> > boundary;
    for (auto const& f : faces)
        if (f.second.size() == 1)
            boundary.push_back(f.second[0]);
    return boundary;
}

// A closed conductor around a mesh (every boundary face a PEC wall), as "CreateHONodes" reads the
// tetrahedra before the build start.
struct WallEdges : public ModelerFixture
{
    std::vector<Spot> points;
    std::vector<Tetrahedron> tets;

    // The nodes, the tetrahedra as `readings` stages read them, and the walls.
    void Load(int readings = 1)
    {
        for (Spot const& p : points)
            AddNode(p[0], p[1], p[2]);
        for (int r = 0; r < readings; ++r)
            for (Tetrahedron t : tets)
                modeler->ContactProperties(t.data(), 1);
        for (std::vector<int> face : BoundaryFaces(points, tets))
            modeler->GeneratePECElement(face);
    }

    // The standard error of a build start.
    std::string BuildStart()
    {
        CerrCapture warnings;
        StartBuild();
        return warnings.str();
    }

    // The cells of a box mesh, leaving out those for which `out(i, j, k)` holds.
    template <class TOut>
    void Box(int nx, int ny, int nz, TOut out)
    {
        BoxMesh box(nx, ny, nz, nx, ny, nz);
        points = box.points;
        for (std::array<int, 4> const& t : box.tetrahedra)
        {
            double c[3] = {0, 0, 0};
            for (int v = 0; v < 4; ++v)
                for (int d = 0; d < 3; ++d)
                    c[d] += box.P(t[v])[d] / 4.0;
            if (!out(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])))
                tets.push_back(t);
        }
    }

    // A conducting sheet in the plane z = 1 of a 2 x 2 x 2 box, meshed on both sides: the cells of the
    // plane with j < rows, their triangles split as the tetrahedra are.
    void Sheet(int rows)
    {
        auto id = [](int i, int j) { return 1 + i + 3 * (j + 3); };
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < 2; ++i)
            {
                std::vector<int> lower = {id(i, j), id(i + 1, j + 1), id(i + 1, j)};
                std::vector<int> upper = {id(i, j), id(i, j + 1), id(i + 1, j + 1)};
                modeler->GeneratePECElement(lower);
                modeler->GeneratePECElement(upper);
            }
    }

    // A coaxial line of one ring of cells and one layer: an inner conductor of `facets` flat facets
    // (radius 1), an outer one of radius 2, the cells cut as in a box mesh, the facets going round.
    void Coaxial(int facets)
    {
        auto id = [&](int i, int j, int k) { return 1 + i + 2 * ((j % facets) + facets * k); };
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < facets; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    double const r = 1.0 + i, phi = 2.0 * 3.141592653589793 * j / facets;
                    points.push_back({{r * std::cos(phi), r * std::sin(phi), 1.0 * k}});
                }
        static int const perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int j = 0; j < facets; ++j)
            for (auto const& p : perms)
            {
                int c[3] = {0, j, 0};
                Tetrahedron t;
                t[0] = id(c[0], c[1], c[2]);
                for (int s = 0; s < 3; ++s)
                {
                    ++c[p[s]];
                    t[s + 1] = id(c[0], c[1], c[2]);
                }
                tets.push_back(t);
            }
    }
};

} // namespace

// An L-shaped guide, the cells x > 1, y > 1 left out: its two edges on the line x = y = 1 stick
// into the field, 270 degrees around each. One warning names an edge and their number; marking a
// node of each edge silences it.
TEST_F(WallEdges, ARightAngleConductorEdgeWarnsOnceUntilMarked)
{
    Box(2, 2, 2, [](int i, int j, int) { return i == 1 && j == 1; });
    Load();
    std::string const first = BuildStart();
    EXPECT_NE(std::string::npos, first.find("Warning! 2 wall edges are re-entrant")) << first;
    // the edges 5-14 and 14-23 of the line x = y = 1 (ids 5, 14, 23 at z = 0, 1, 2)
    EXPECT_NE(std::string::npos, first.find("the first is the edge 5-14 from (1, 1, 0) to (1, 1, 1)")) << first;
    EXPECT_NE(std::string::npos, first.find("fill 270 degrees")) << first;
    EXPECT_NE(std::string::npos, first.find("Section 12 of the user's guide")) << first;
    EXPECT_EQ(1u, std::count(first.begin(), first.end(), '\n'));
    // once per run: a later build start (another order, a sweep's next build) does not repeat it
    EXPECT_EQ("", BuildStart());

    for (bool solveLooks : {false, true})
    {
        SCOPED_TRACE(solveLooks ? "tetrahedra known at the solve" : "tetrahedra known at the build start");
        for (int marked : {0, 1, 2})
        {
            model.reset(new Oxlume::Model());
            modeler.reset(new Oxlume::Modeler(model));
            Load();
            if (marked > 0)
                modeler->FixDof(5, Oxlume::Sg, 1.0); // on the first edge
            if (marked > 1)
                modeler->FixDof(23, Oxlume::Sg, 1.0); // on the second
            std::vector<int> const read = modeler->contactTetrahedra;
            if (solveLooks)
                modeler->contactTetrahedra.clear(); // as "MakeContact" lets them go
            std::string warned = BuildStart();
            if (solveLooks)
            {
                EXPECT_EQ("", warned);
                CerrCapture atSolve;
                for (int solve = 0; solve < 2; ++solve)
                {
                    modeler->LookForReentrantWallEdges(read);
                    modeler->WarnReentrantWallEdges();
                }
                warned = atSolve.str();
            }
            if (marked == 2)
                EXPECT_EQ("", warned);
            else
            {
                EXPECT_NE(std::string::npos,
                          warned.find(marked ? "Warning! 1 wall edge is re-entrant" : "Warning! 2 wall edges"))
                    << warned;
                EXPECT_EQ(1u, std::count(warned.begin(), warned.end(), '\n'));
            }
        }
    }
}

// Walls that meet at right angles from inside (a guide, a box) and the facet edges of a round
// conductor of five or more facets (180 + 360/N degrees) stay silent; a square conductor has the
// right-angle edges of a ridge.
TEST_F(WallEdges, GuidesAndFacetedRoundConductorsStaySilent)
{
    // read by two stages ("CreateHONodes" at two orders, say): each tetrahedron counts once
    Box(2, 1, 3, [](int, int, int) { return false; });
    Load(2);
    EXPECT_EQ("", BuildStart());

    struct Case
    {
        int facets;
        bool warns;
    } const cases[] = {{4, true}, {5, false}, {6, false}, {16, false}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.facets);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        points.clear();
        tets.clear();
        Coaxial(c.facets);
        Load();
        std::string const warned = BuildStart();
        if (c.warns)
            EXPECT_NE(std::string::npos, warned.find("Warning! 4 wall edges are re-entrant")) << warned;
        else
            EXPECT_EQ("", warned);
    }
}

// The angle does not depend on the unit of the coordinates: a guide at 1e-30 or 1e41 stays silent
// (at 1e41 the products of the sides overflowed, and the flat walls' edges read 270 degrees), and
// the L-shaped guide's edge fills 270 degrees at either scale.
TEST_F(WallEdges, TheAnglesHoldAtAnyScaleOfTheCoordinates)
{
    for (double scale : {1e-30, 1e41})
    {
        SCOPED_TRACE(scale);
        for (bool lShape : {false, true})
        {
            model.reset(new Oxlume::Model());
            modeler.reset(new Oxlume::Modeler(model));
            points.clear();
            tets.clear();
            Box(2, 2, 2, [lShape](int i, int j, int) { return lShape && i == 1 && j == 1; });
            for (Spot& p : points)
                for (double& x : p)
                    x *= scale;
            Load();
            std::string const warned = BuildStart();
            if (lShape)
            {
                EXPECT_NE(std::string::npos, warned.find("Warning! 2 wall edges are re-entrant")) << warned;
                EXPECT_NE(std::string::npos, warned.find("fill 270 degrees")) << warned;
            }
            else
                EXPECT_EQ("", warned);
        }
    }
}

// The wall faces that have an edge cut the tetrahedra around it into sectors, which the field sees
// apart: a sheet across the box has 180 degrees on each side of its inner edges and stays silent;
// a sheet across half of it has a free edge, 360 degrees round on its one side. A mark on a node
// that is no corner of a tetrahedron acts nowhere: it silences nothing and is warned of.
TEST_F(WallEdges, EachSideOfASheetCountsApart)
{
    struct Case
    {
        char const* name;
        int rows;
        int mark; // 0: none, else the node marked
        char const* warning;
    } const cases[] = {
        {"a sheet across the box", 2, 0, ""},
        {"a sheet across half the box", 1, 0, "Warning! 2 wall edges are re-entrant"},
        {"a sheet across half the box, a node of no tetrahedron marked", 1, 28, "Warning! 2 wall edges are re-entrant"},
        // at order 2, the middle node of the free edge's edge 13-14
        {"a sheet across half the box, a high-order node of its free edge marked", 1, -1,
         "Warning! 2 wall edges are re-entrant"},
        {"a sheet across half the box, its free edge marked", 1, 13, "Warning! 1 wall edge is re-entrant"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        points.clear();
        tets.clear();
        Box(2, 2, 2, [](int, int, int) { return false; });
        Load();
        AddNode(0.5, 0.5, 0.5); // node 28, in no tetrahedron
        Sheet(c.rows);
        int mark = c.mark;
        if (mark < 0)
        {
            Option("2nd");
            for (Tetrahedron t : tets)
                Create(t[0], t[1], t[2], t[3]);
            std::vector<int> middle;
            modeler->HONodesOnEdge(13, 14, middle);
            ASSERT_EQ(1u, middle.size());
            mark = middle[0];
        }
        if (mark)
            modeler->FixDof(static_cast<unsigned>(mark), Oxlume::Sg, 1.0);
        std::string const warned = BuildStart();
        if (!*c.warning)
        {
            EXPECT_EQ("", warned);
            continue;
        }
        EXPECT_NE(std::string::npos, warned.find(c.warning)) << warned;
        // the free edge runs along y = 1 at z = 1: nodes 13, 14, 15
        EXPECT_NE(std::string::npos, warned.find(c.mark == 13 ? "the edge 14-15" : "the edge 13-14")) << warned;
        EXPECT_NE(std::string::npos, warned.find("fill 360 degrees")) << warned;
        bool const inert = c.mark == 28 || c.mark < 0;
        EXPECT_EQ(inert ? 2u : 1u, std::count(warned.begin(), warned.end(), '\n')) << warned;
        EXPECT_EQ(inert, warned.find("Warning! The singular mark of node " + std::to_string(mark) + " (") !=
                             std::string::npos)
            << warned;
    }
}
