// A mesh split at a material interface (two nodes at every interface position, one per side) is
// connected only by its contact statements. Corners of tetrahedra that share a position and that
// nothing ties are named at the build start; sound meshes, tied splits, conducting sheets of no
// thickness and stray unused nodes are not.

#include "contact_periodic_mesh.h"

#include <iostream>

namespace
{

// Captures standard error while alive.
struct CerrCapture
{
    std::ostringstream text;
    std::streambuf* old;
    CerrCapture() : old(std::cerr.rdbuf(text.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old); }
};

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
// grid node 19 at (0, 0, 0.03) the copy 37.
TEST_F(SplitInterface, UntiedCoincidentCornersAreNamedOnceAtTheBuildStart)
{
    struct Case
    {
        char const* name;
        bool split;
        int tiedPlanes; // contact statements for none, the first or both interface planes
        char const* order;
        bool sheet;      // both sides of both planes carry wall faces: a conducting sheet of no thickness
        bool unusedCopy; // one more node at the position of node 7 that no tetrahedron uses
        char const* warning; // empty: no warning
    } const cases[] = {
        {"split, no contact statements", true, 0, "1st", false, false,
         "12 pairs of tetrahedron corners share a position and no contact pair ties them, the first the nodes 7 "
         "and 31 at (0, 0, 0.01)"},
        {"split, one interface tied", true, 1, "2nd", false, false,
         "6 pairs of tetrahedron corners share a position and no contact pair ties them, the first the nodes 19 "
         "and 37 at (0, 0, 0.03)"},
        {"split, both interfaces tied", true, 2, "2nd", false, false, ""},
        {"split, tied, high-order nodes at the same positions", true, 2, "3rd", false, false, ""},
        {"conducting sheet of no thickness", true, 0, "2nd", true, false, ""},
        {"no split", false, 0, "2nd", false, false, ""},
        {"an unused node at a corner's position", false, 0, "2nd", false, true, ""},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        BoxTetMesh mesh(2, 1, 4, 0.02, 0.01, 0.04, 2, 1, 3, c.split);
        for (auto const& p : mesh.points)
            AddNode(p[0], p[1], p[2]);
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
            if (c.tiedPlanes == 2 || (c.tiedPlanes == 1 && firstPlane))
            {
                std::vector<int> ids = {pair.first[0], pair.first[1], pair.first[2],
                                        pair.second[0], pair.second[1], pair.second[2]};
                modeler->GenerateContactPairs(ids);
            }
            if (c.sheet)
            {
                // each side's faces turned alike, so that the walls of one side run consistently
                std::array<int, 3> outer = mesh.Oriented(pair.first, 2, firstPlane);
                std::array<int, 3> slab = mesh.Oriented(pair.second, 2, !firstPlane);
                std::vector<int> a(outer.begin(), outer.end()), b(slab.begin(), slab.end());
                modeler->GeneratePECElement(a);
                modeler->GeneratePECElement(b);
            }
        }
        CerrCapture err;
        StartBuild();
        StartBuild(); // a second build start says nothing new
        std::string const text = err.text.str();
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
