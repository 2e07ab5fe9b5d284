// A mesh split at a material interface (two nodes at every interface position, one per side) is
// connected only by its contact statements. Nodes of tetrahedra (corners and high-order nodes) that
// share a position and that nothing ties are named at the build start; sound meshes, tied splits,
// conducting sheets of no thickness walled on both sides and stray unused nodes are not.

#include "contact_periodic_mesh.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace
{

// A number written with 6 significant digits, as a mesher may write it.
std::string Rounded(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

std::size_t Count(std::string const& text, std::string const& word)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

struct SplitInterface : public ModelerFixture
{
};

} // namespace

// A 2 x 1 x 4-cell box whose cells 1 and 2 along z are a slab; with the split, the six corners of each
// interface plane (z = 0.01 and z = 0.03) are given twice: grid node 7 at (0, 0, 0.01) has the copy 31,
// grid node 19 at (0, 0, 0.03) the copy 37. Each plane has four triangles and nine edges, three of
// them inside the plane.
TEST_F(SplitInterface, UntiedCoincidentNodesAreNamedOnceAtTheBuildStart)
{
    enum Walls
    {
        NoWalls,
        BothSides, // the split faces of both sides are walls: a conducting sheet of no thickness
        OneSide    // only the outer side's
    };
    struct Case
    {
        char const* name;
        bool split;
        int tiedPlanes;    // contact statements for none, the first or both interface planes
        bool leaveOutTwo;  // without the two statements of the first plane whose triangles share an edge
                           // on the line x = 0.01, which leaves their corners tied by their neighbours
        char const* order;
        Walls walls;
        int splitBelow;    // only the corners at x index below it are split (a crack ending at x = 0.01)
        bool crossing;     // the slab's cells divided the other way: crossing face diagonals at the planes
        bool reversed;     // the copies numbered the other way round
        bool turned;       // the box turned about its space diagonal, 2 m off the origin, coordinates rounded
                           // to 6 digits (by up to 5e-4 of a cell)
        bool unusedCopy;   // one more node at the position of node 7 that no tetrahedron uses
        char const* warning; // empty: no warning
    } const cases[] = {
        {"split, no contact statements, no walls", true, 0, false, "1st", NoWalls, -1, false, false, false, false,
         "12 pairs of nodes share a position and no contact pair ties them, the first the nodes 7 and 31 at "
         "(0, 0, 0.01)"},
        // six corners and nine mid-edge nodes
        {"split, one interface tied", true, 1, false, "2nd", NoWalls, -1, false, false, false, false,
         "15 pairs of nodes share a position and no contact pair ties them, the first the nodes 19 and 37 at "
         "(0, 0, 0.03)"},
        // the middle edge and the two outer edges that only the missing triangles have
        {"split, two contact statements left out in the middle", true, 2, true, "2nd", NoWalls, -1, false, false, false,
         false, "3 pairs of nodes share a position and no contact pair ties them, the first the nodes 51 and 79 at "
                "(0.01, 0.005, 0.01)"},
        {"split, both interfaces tied", true, 2, false, "2nd", NoWalls, -1, false, false, false, false, ""},
        {"split, tied, high-order nodes at the same positions", true, 2, false, "3rd", NoWalls, -1, false, false, false,
         false, ""},
        {"split, tied, copies numbered the other way round", true, 2, false, "4th", NoWalls, -1, false, true, false,
         false, ""},
        {"conducting sheet of no thickness", true, 0, false, "2nd", BothSides, -1, false, false, false, false, ""},
        {"sheet walled on one side only", true, 0, false, "1st", OneSide, -1, false, false, false, false,
         "12 pairs of nodes share a position and no contact pair ties them, the first the nodes 7 and 31"},
        {"sheet, crossing diagonals, first order", true, 0, false, "1st", BothSides, -1, true, false, false, false, ""},
        {"sheet, crossing diagonals, second order", true, 0, false, "2nd", BothSides, -1, true, false, false, false,
         ""},
        {"sheet, crossing diagonals, turned and rounded", true, 0, false, "2nd", BothSides, -1, true, false, true,
         false, ""},
        // per plane two corners, the edge between them and the three edges to the free edge
        {"crack one cell wide, no walls", true, 0, false, "2nd", NoWalls, 1, false, false, false, false,
         "12 pairs of nodes share a position and no contact pair ties them, the first the nodes 7 and 31 at "
         "(0, 0, 0.01)"},
        // (at order 2 the mid-edge nodes of the free edge have no wall normal: the two sides' cancel)
        {"iris one cell wide", true, 0, false, "1st", BothSides, 1, false, false, false, false, ""},
        {"no split", false, 0, false, "2nd", NoWalls, -1, false, false, false, false, ""},
        {"an unused node at a corner's position", false, 0, false, "2nd", NoWalls, -1, false, false, false, true, ""},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        BoxTetMesh mesh(2, 1, 4, 0.02, 0.01, 0.04, 2, 1, 3, c.split, -1, 0, 0, c.splitBelow, c.crossing, c.reversed);
        for (auto const& p : mesh.points)
        {
            std::array<double, 3> q = p;
            if (c.turned)
            {
                // 40 degrees about (1, 1, 1): q = p cos + (k x p) sin + k (k . p)(1 - cos)
                double const k = 1.0 / std::sqrt(3.0), cs = std::cos(0.7), sn = std::sin(0.7);
                double const along = k * (p[0] + p[1] + p[2]) * (1.0 - cs);
                std::array<double, 3> const cross = {{k * (p[2] - p[1]), k * (p[0] - p[2]), k * (p[1] - p[0])}};
                for (int d = 0; d < 3; ++d)
                    q[d] = std::stod(Rounded(2.0 + p[d] * cs + cross[d] * sn + k * along));
            }
            AddNode(q[0], q[1], q[2]);
        }
        if (c.unusedCopy)
            AddNode(mesh.P(7)[0], mesh.P(7)[1], mesh.P(7)[2]);
        Option(c.order);
        for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
        {
            std::array<int, 4> ids = mesh.tetrahedra[t];
            modeler->CreateHONodes(ids.data());
            modeler->ContactProperties(ids.data(), mesh.region[t] ? 4 : 1);
        }
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(4, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 2.5);
        modeler->SetFrequency(2.0 * 3.141592653589793 * 10e9);
        for (auto const& pair : mesh.interfaceFaces)
        {
            bool firstPlane = mesh.P(pair.first[0])[2] < 0.02;
            int onMiddleLine = 0;
            for (int id : pair.first)
                onMiddleLine += mesh.P(id)[0] == 0.01;
            if (c.tiedPlanes == 2 || (c.tiedPlanes == 1 && firstPlane))
            {
                if (c.leaveOutTwo && firstPlane && onMiddleLine == 2)
                    continue;
                std::vector<int> ids = {pair.first[0], pair.first[1], pair.first[2],
                                        pair.second[0], pair.second[1], pair.second[2]};
                modeler->GenerateContactPairs(ids);
            }
        }
        // The split faces of each side as walls, each side's turned away from its own tetrahedra.
        auto wall = [&](std::array<int, 3> const& face, bool slabSide) {
            bool splitFace = false;
            for (int id : face)
                splitFace = splitFace || mesh.duplicates.count(id) || id > mesh.GridId(2, 1, 4);
            if (!splitFace)
                return;
            bool const firstPlane = mesh.P(face[0])[2] < 0.02;
            std::array<int, 3> turned = mesh.Oriented(face, 2, firstPlane != slabSide);
            std::vector<int> ids(turned.begin(), turned.end());
            modeler->GeneratePECElement(ids);
        };
        if (c.walls != NoWalls)
            for (auto const& pair : mesh.interfaceFaces)
                wall(pair.first, false);
        if (c.walls == BothSides)
        {
            for (auto const& face : mesh.slabInterfaceFaces)
                wall(face, true);
            // the broad walls of the guide, which the free edge of a crack runs between
            for (int side = BoxTetMesh::YMin; side <= BoxTetMesh::YMax; ++side)
                for (auto const& f : mesh.faces[side])
                {
                    std::vector<int> ids(f.begin(), f.end());
                    modeler->GeneratePECElement(ids);
                }
        }
        CerrCapture err;
        StartBuild();
        StartBuild(); // a second build start says nothing new
        std::string text = err.text.str();
        // The free edge of the iris, which its two walled sides share, is a conductor edge that the
        // tetrahedra wrap all round: the warning of re-entrant wall edges names it, once.
        std::size_t const reentrant = text.find("Warning! 2 wall edges are re-entrant");
        EXPECT_EQ(std::string(c.name) == "iris one cell wide", reentrant != std::string::npos) << text;
        if (reentrant != std::string::npos)
            text.erase(reentrant, text.find('\n', reentrant) + 1 - reentrant);
        if (*c.warning)
        {
            EXPECT_EQ(1u, Count(text, "Warning!")) << text;
            EXPECT_NE(std::string::npos, text.find(c.warning)) << text;
            EXPECT_NE(std::string::npos, text.find("\"CE\" statements")) << text;
            EXPECT_NE(std::string::npos, text.find("\"MakeContact\" stage")) << text;
        }
        else
        {
            EXPECT_EQ("", text);
        }
    }
}
