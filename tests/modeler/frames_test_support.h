#ifndef TIRVO_TESTS_MODELER_FRAMES_SUPPORT_H
#define TIRVO_TESTS_MODELER_FRAMES_SUPPORT_H

// Fixtures of the wall and frame tests: a unit triangle, and wall faces given by kind.

#include "modeler_test_support.h"

#include <string>
#include <vector>

struct Frames : public ModelerFixture
{
    // Unit right triangle in the plane z = 0: nodes 1, 2, 3; node 4 above it.
    void Triangle()
    {
        AddNode(0, 0, 0);
        AddNode(1, 0, 0);
        AddNode(0, 1, 0);
        AddNode(0, 0, 1);
    }

    std::vector<int> Ids(int a, int b, int c) { return std::vector<int>({a, b, c}); }

    void ExpectVector(std::vector<double> const& v, double x, double y, double z, double tol = 1e-15)
    {
        ASSERT_EQ(3u, v.size());
        EXPECT_NEAR(x, v[0], tol);
        EXPECT_NEAR(y, v[1], tol);
        EXPECT_NEAR(z, v[2], tol);
    }
};

// Faces of one boundary kind, each as its three corner ids.
struct KindFaces
{
    char const* kind;
    std::vector<std::vector<int> > faces;
};

struct WallOrientation : public Frames
{
    // Nodes 1 to 4 of Triangle(), then 5 = (1, 1, 0) and 6 = (0, -1, 0).
    void Nodes()
    {
        Triangle();
        AddNode(1, 1, 0);
        AddNode(0, -1, 0);
    }

    void Give(KindFaces const& set)
    {
        std::string const kind = set.kind;
        for (std::vector<int> face : set.faces)
        {
            if (kind == "PEC")
                modeler->GeneratePECElement(face);
            else if (kind == "SPEC")
                modeler->GenerateSPECElement(face);
            else if (kind == "PMC")
                modeler->GeneratePMCElement(face);
            else
                modeler->GenerateTEPMCElement(face);
        }
    }
};

#endif
