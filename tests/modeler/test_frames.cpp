// Boundary faces, nodal frames, their element transforms and back-transforms, component modes.

#include "modeler_test_support.h"

#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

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

} // namespace

TEST_F(Frames, TangentsFollowTheHorizontalRule)
{
    struct Case
    {
        std::vector<double> n, t1, t2;
    } const cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {{1e-100, 0, 1}, {0, -1, 0}, {1, 0, 1e-100}},
    };
    for (auto const& c : cases)
    {
        std::vector<double> n = c.n, t1, t2;
        modeler->TangencialCoordinates(n, t1, t2);
        ExpectVector(t1, c.t1[0], c.t1[1], c.t1[2]);
        ExpectVector(t2, c.t2[0], c.t2[1], c.t2[2]);
    }
}

TEST_F(Frames, FlatFaceNormalsByWeighting)
{
    Triangle();
    std::vector<int> face = Ids(1, 2, 3);
    modeler->GeneratePECElement(face);
    Option("AWg");
    modeler->GeneratePMCElement(face);
    ASSERT_EQ(1u, modeler->pecFaceNormals[1].size());
    ExpectVector(modeler->pecFaceNormals[2][0], 0, 0, -1);
    ExpectVector(modeler->pmcFaceNormals[3][0], 0, 0, -1.0 / 6.0);
    // The same face by another statement before a build start: refused, the list as it was.
    EXPECT_THROW(modeler->GeneratePECElement(face), std::invalid_argument);
    EXPECT_EQ(1u, modeler->pecFaceNormals[3].size());
}

TEST(FramesHighOrder, FaceNormalsReachEveryHighOrderNodeOfTheFace)
{
    char const* const words[3] = {"2nd", "3rd", "4th"};
    std::size_t const counts[3] = {6, 10, 15};
    for (int k = 0; k < 3; ++k)
    {
        boost::shared_ptr<Oxlume::Model> model(new Oxlume::Model());
        Oxlume::Modeler modeler(model);
        double const xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            boost::shared_ptr<Oxlume::Node> node(new Oxlume::Node(i + 1, xyz[i][0], xyz[i][1], xyz[i][2]));
            model->AddNode(node);
            node->AddDofs(modeler.dofSet);
        }
        modeler.SetProblemType(Oxlume::String(words[k]));
        int tet[4] = {1, 2, 3, 4};
        modeler.CreateHONodes(tet);
        std::vector<int> face = {1, 2, 3};
        modeler.GenerateSPECElement(face);
        EXPECT_EQ(counts[k], modeler.specFaceNormals.size()) << words[k];
        for (auto const& entry : modeler.specFaceNormals)
        {
            EXPECT_EQ(0.0, entry.second[0][0]);
            EXPECT_EQ(0.0, entry.second[0][1]);
            EXPECT_EQ(-1.0, entry.second[0][2]);
        }
    }
}

TEST_F(Frames, CurvedFaceOfAFlatTriangleGivesSixEqualUnitNormals)
{
    Triangle();
    Option("QE");
    // mid-edge nodes 5 (1-2), 6 (2-3), 7 (3-1) given by the mesher
    AddNode(0.5, 0, 0);
    AddNode(0.5, 0.5, 0);
    AddNode(0, 0.5, 0);
    AddNode(0, 0, 0.5);
    AddNode(0.5, 0, 0.5);
    AddNode(0, 0.5, 0.5);
    std::vector<int> veq = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
    modeler->GenerateVEQElement(veq);
    std::vector<int> face = Ids(1, 2, 3);
    modeler->GeneratePECElement(face);
    EXPECT_EQ(6u, modeler->pecFaceNormals.size());
    for (auto const& entry : modeler->pecFaceNormals)
        ExpectVector(entry.second[0], 0, 0, -1, 1e-14);
    Option("4th"); // an order the curved faces do not have
    EXPECT_THROW(modeler->GeneratePECElement(face), std::invalid_argument);
}

// A curved face whose Jacobian is not 1: "GAv" records unit normals, "AWg" the same directions with
// the length of the local surface Jacobian.
TEST_F(Frames, CurvedPecNormalsAreUnitUnderUnitWeighting)
{
    AddNode(0, 0, 0);
    AddNode(2, 0, 0);
    AddNode(0, 2, 0);
    AddNode(0, 0, 2);
    Option("QE");
    AddNode(1, 0, 0.3); // mid-edge node of 1-2 lifted out of the plane: the face is curved
    AddNode(1, 1, 0);
    AddNode(0, 1, 0);
    AddNode(0, 0, 1);
    AddNode(1, 0, 1);
    AddNode(0, 1, 1);
    std::vector<int> veq = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
    modeler->GenerateVEQElement(veq);
    std::vector<int> face = Ids(1, 2, 3);
    Option("AWg");
    modeler->GeneratePECElement(face);
    Oxlume::Modeler::FaceNormalMap weighted = modeler->pecFaceNormals;
    // the face is collected afresh, as if never given
    modeler->pecFaceNormals.clear();
    modeler->wallFacesAtNodes[0].clear();
    modeler->wallFaces.clear();
    Option("GAv");
    modeler->GeneratePECElement(face);
    ASSERT_EQ(6u, modeler->pecFaceNormals.size());
    double longest = 0.0;
    for (auto const& entry : modeler->pecFaceNormals)
    {
        ASSERT_EQ(1u, entry.second.size());
        std::vector<double> const& unit = entry.second[0];
        std::vector<double> const& w = weighted.at(entry.first).at(0);
        double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        longest = std::max(longest, length);
        ExpectVector(unit, w[0] / length, w[1] / length, w[2] / length, 1e-15);
    }
    EXPECT_GT(longest, 2.0); // the weighted normals are far from unit length
}

TEST_F(Frames, DegenerateFacesAreRefused)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    AddNode(2, 0, 0);
    std::vector<int> line = Ids(1, 2, 3);
    EXPECT_THROW(modeler->GeneratePMCElement(line), std::invalid_argument);
    std::vector<int> two = {1, 2};
    EXPECT_THROW(modeler->GeneratePECElement(two), std::invalid_argument);
}

TEST_F(Frames, PecFixesTangentialPmcFixesNormalAndTheyCombine)
{
    // Box corner: node 1 on the PEC floor z = 0 and the PMC wall x = 0; node 5 only on the wall.
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    AddNode(0, 1, 0);
    AddNode(0, 0, 1);
    AddNode(0, 1, 1);
    std::vector<int> floor = Ids(1, 3, 2);  // normal (0, 0, 1)
    std::vector<int> wall = Ids(1, 4, 3);   // normal (1, 0, 0)
    std::vector<int> wall2 = Ids(3, 4, 5);
    modeler->GeneratePECElement(floor);
    modeler->GeneratePMCElement(wall);
    modeler->GeneratePMCElement(wall2);
    Value(Oxlume::cEy, 1) = cd(3, 3);
    StartBuild();

    // PEC: frame normal (0, 0, 1), the tangential slots fixed at zero
    ExpectVector(modeler->nodalNormals[2], 0, 0, 1);
    EXPECT_FALSE(Fixed(2, 0));
    EXPECT_TRUE(Fixed(2, 1));
    EXPECT_TRUE(Fixed(2, 2));
    // PEC + PMC: the PEC normal made orthogonal to the PMC normal is (0, 0, 1) again; cEx stays free
    ExpectVector(modeler->nodalNormals[1], 0, 0, 1);
    EXPECT_FALSE(Fixed(1, 0));
    EXPECT_TRUE(Fixed(1, 1));
    EXPECT_EQ(cd(0, 0), Value(Oxlume::cEy, 1));
    // PMC only: averaged PMC normal, the normal slot fixed
    ExpectVector(modeler->nodalNormals[5], 1, 0, 0);
    EXPECT_TRUE(Fixed(5, 0));
    EXPECT_FALSE(Fixed(5, 1));
    EXPECT_FALSE(Fixed(5, 2));
    // the lists keep one normal per face in force
    EXPECT_EQ(1u, modeler->pecFaceNormals[1].size());
    EXPECT_EQ(2u, modeler->pmcFaceNormals[3].size());
}

TEST_F(Frames, RepeatedFaceStatementsKeepFramesFinite)
{
    // As in a sweep, the same faces are read again before every build start.
    Triangle();
    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<int> face = Ids(1, 2, 3);
        modeler->GeneratePMCElement(face);
        modeler->GenerateTEPMCElement(face);
        modeler->GenerateSPECElement(face);
        StartBuild();
        for (int id = 1; id <= 3; ++id)
        {
            std::vector<double> const& n = modeler->nodalNormals[id];
            ASSERT_EQ(3u, n.size());
            for (double v : n)
                ASSERT_TRUE(std::isfinite(v)) << "pass " << pass << " node " << id;
            ExpectVector(n, 0, 0, -1);
        }
    }
}

TEST_F(Frames, OppositeFacesAtANodeAreRefusedNamingTheNode)
{
    // Two triangles of one plane that meet at node 1 alone, their normals opposite.
    Triangle();
    AddNode(-1, 0, 0);
    AddNode(0, -1, 0);
    std::vector<int> up = Ids(1, 2, 3);
    std::vector<int> down = Ids(1, 6, 5);
    modeler->GeneratePECElement(up);
    modeler->GeneratePECElement(down);
    try
    {
        StartBuild();
        FAIL() << "no error";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("node 1"));
    }
}

namespace
{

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

} // namespace

// Faces that meet at an edge are compared only when exactly two distinct faces of one kind share it.
TEST_F(WallOrientation, ConsistentWallsJunctionsAndOtherKindsAreAccepted)
{
    struct Case
    {
        char const* name;
        std::vector<KindFaces> sets;
    } const cases[] = {
        {"closed surface", {{"PEC", {{2, 3, 4}, {1, 4, 3}, {1, 2, 4}, {1, 3, 2}}}}},
        {"sheet oriented one way", {{"PMC", {{1, 2, 3}, {2, 5, 3}}}}},
        {"three sheets along one edge, all running 1 to 2", {{"PEC", {{1, 2, 3}, {1, 2, 4}, {1, 2, 6}}}}},
        {"faces of different kinds", {{"PEC", {{1, 2, 3}}}, {"PMC", {{2, 3, 5}}}}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        for (KindFaces const& set : c.sets)
            Give(set);
        EXPECT_NO_THROW(StartBuild());
        EXPECT_FALSE(modeler->nodalNormals.empty());
    }
}

TEST_F(WallOrientation, TwoFacesRunningAlongTheirEdgeTheSameWayAreRefused)
{
    struct Case
    {
        char const* name;
        KindFaces set;
        char const* named; // the offending pair as the message names it
    } const cases[] = {
        {"closed surface with one face turned", {"PEC", {{2, 3, 4}, {1, 4, 3}, {1, 2, 4}, {1, 2, 3}}},
         "PEC faces (2, 3, 4) and (1, 2, 3) share the edge 2-3 and run along it in the same direction"},
        {"sheet with one face turned", {"SPEC", {{1, 2, 3}, {2, 3, 5}}},
         "SPEC faces (1, 2, 3) and (2, 3, 5) share the edge 2-3"},
        {"the same triangle in both senses", {"TEPMC", {{1, 2, 3}, {1, 3, 2}}},
         "TEPMC faces (1, 2, 3) and (1, 3, 2) are the same triangle in opposite senses"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        Give(c.set);
        try
        {
            StartBuild();
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            std::string const what = e.what();
            EXPECT_NE(std::string::npos, what.find(c.named)) << what;
            EXPECT_NE(std::string::npos, what.find("the faces of a wall must be oriented consistently")) << what;
        }
        // Refused before any frame is set.
        EXPECT_TRUE(modeler->nodalNormals.empty());
        for (int id = 1; id <= 6; ++id)
            for (unsigned slot = 0; slot < 3; ++slot)
                EXPECT_FALSE(Fixed(id, slot));
    }
}

TEST_F(Frames, ElementRotationIsUndoneByTheBackTransform)
{
    Triangle();
    double s = 1.0 / std::sqrt(3.0);
    modeler->nodalNormals[2] = std::vector<double>({s, -s, s});
    std::vector<int> ids = {1, 2};
    // the rotated vector holds (n, t1, t2) components; the back-transform restores Cartesian values
    Vector<cd> f(6);
    cd const cartesian[3] = {cd(1, 2), cd(-3, 0.5), cd(0.25, -4)};
    for (int d = 0; d < 3; ++d)
    {
        f[1 + 2 * d] = cartesian[d];
        f[0 + 2 * d] = cd(7 + d, 0);
    }
    modeler->HO_TR(ids, f);
    EXPECT_EQ(cd(7, 0), f[0]); // node 1 has no frame
    EXPECT_NEAR(0.0, std::abs(f[1] - s * (cartesian[0] - cartesian[1] + cartesian[2])), 1e-14);
    Value(Oxlume::cEx, 2) = f[1];
    Value(Oxlume::cEy, 2) = f[3];
    Value(Oxlume::cEz, 2) = f[5];
    modeler->UpdateCoordEPEC();
    EXPECT_NEAR(0.0, std::abs(Value(Oxlume::cEx, 2) - cartesian[0]), 1e-14);
    EXPECT_NEAR(0.0, std::abs(Value(Oxlume::cEy, 2) - cartesian[1]), 1e-14);
    EXPECT_NEAR(0.0, std::abs(Value(Oxlume::cEz, 2) - cartesian[2]), 1e-14);
}

TEST_F(Frames, BackTransformOfAnXNormalFrame)
{
    Triangle();
    modeler->nodalNormals[3] = std::vector<double>({1, 0, 0}); // t1 = (0, -1, 0), t2 = (0, 0, -1)
    Value(Oxlume::cEx, 3) = cd(1, 1);
    Value(Oxlume::cEy, 3) = cd(2, 0);
    Value(Oxlume::cEz, 3) = cd(0, 3);
    Value(Oxlume::cEx, 1) = cd(4, 0);
    modeler->UpdateCoordEPEC();
    EXPECT_EQ(cd(1, 1), Value(Oxlume::cEx, 3));
    EXPECT_EQ(cd(-2, 0), Value(Oxlume::cEy, 3));
    EXPECT_EQ(cd(0, -3), Value(Oxlume::cEz, 3));
    EXPECT_EQ(cd(4, 0), Value(Oxlume::cEx, 1)); // no frame: unchanged
    Option("Ez3D");
    modeler->UpdateCoordEPEC(); // frames are not applied in the z-only mode
    EXPECT_EQ(cd(-2, 0), Value(Oxlume::cEy, 3));
}

TEST_F(Frames, MatrixRotationIsRKRTransposedAndSkippedWithoutFrames)
{
    Triangle();
    std::vector<int> ids = {1, 2};
    Matrix<cd> k(6, 6);
    for (unsigned i = 0; i < 6; ++i)
        for (unsigned j = 0; j < 6; ++j)
            k(i, j) = cd(1.0 + i + 10.0 * j, 0.5 * i - j);
    Matrix<cd> original = k;
    modeler->HO_TKT(ids, k); // no frames at all
    for (unsigned i = 0; i < 6; ++i)
        for (unsigned j = 0; j < 6; ++j)
            EXPECT_EQ(original(i, j), k(i, j));

    modeler->nodalNormals[2] = std::vector<double>({0, 0, 1}); // R rows: (0,0,1), (1,0,0), (0,1,0)
    Option("Ez3D");
    modeler->HO_TKT(ids, k);
    EXPECT_EQ(original(1, 1), k(1, 1));
    Option("E3D");
    modeler->HO_TKT(ids, k);
    // slot x of node 2 (position 1) now holds the z row and column: K'(1,1) = K(5,5), K'(1,3) = K(5,1)
    EXPECT_EQ(original(5, 5), k(1, 1));
    EXPECT_EQ(original(5, 1), k(1, 3));
    EXPECT_EQ(original(1, 3), k(3, 5));
    EXPECT_EQ(original(0, 5), k(0, 1)); // node 1 rows see the rotated columns only
    EXPECT_EQ(original(0, 0), k(0, 0));
}

TEST_F(Frames, AxisymmetricModeFixesAndRotatesOffAxisNodes)
{
    AddNode(0, 0, 0);          // on the axis
    AddNode(1e-12, 0, 0);      // exactly at the threshold: treated as on the axis
    AddNode(3, 1, 4);          // off the axis
    AddNode(0, 2, 1);          // off the axis, with a boundary frame
    modeler->nodalNormals[4] = std::vector<double>({0, 0, 1});
    Option("Ea3D");
    StartBuild();
    for (int id = 1; id <= 4; ++id)
    {
        EXPECT_TRUE(Fixed(id, 1)) << id;
        EXPECT_TRUE(Fixed(id, 2)) << id;
        EXPECT_EQ(id == 3, !Fixed(id, 0)) << id;
    }
    EXPECT_EQ(1, modeler->freeEquationCount);

    std::vector<double> ePhi, eRho, eY;
    modeler->AxisymmetricCoordinates(3, ePhi, eRho, eY);
    ExpectVector(eRho, 0.6, 0, 0.8);
    ExpectVector(ePhi, -0.8, 0, 0.6);
    Value(Oxlume::cEx, 3) = cd(2, 0); // azimuthal component
    Value(Oxlume::cEx, 1) = cd(5, 0);
    Value(Oxlume::cEx, 2) = cd(6, 0);   // at the threshold: no frame, left as it is
    modeler->UpdateAxisToCartesian();
    EXPECT_NEAR(-1.6, Value(Oxlume::cEx, 3).real(), 1e-15);
    EXPECT_NEAR(1.2, Value(Oxlume::cEz, 3).real(), 1e-15);
    EXPECT_EQ(cd(5, 0), Value(Oxlume::cEx, 1));
    EXPECT_EQ(cd(6, 0), Value(Oxlume::cEx, 2));
    EXPECT_EQ(cd(0, 0), Value(Oxlume::cEz, 2));

    std::vector<int> ids = {1, 3, 2};
    Vector<cd> f(9);
    f[1] = cd(-1.6, 0);
    f[7] = cd(1.2, 0);
    f[0] = cd(9, 0);
    f[2] = cd(4, 0);
    modeler->Axisym_TR(ids, f);
    EXPECT_NEAR(2.0, f[1].real(), 1e-15);
    EXPECT_NEAR(0.0, std::abs(f[4]), 1e-15);
    EXPECT_EQ(cd(9, 0), f[0]);
    EXPECT_EQ(cd(4, 0), f[2]);
    EXPECT_EQ(cd(0, 0), f[8]);
}

TEST_F(Frames, ReducedComponentModes)
{
    AddNode(1, 2, 3);
    Option("Ez3D");
    StartBuild();
    EXPECT_TRUE(Fixed(1, 0));
    EXPECT_TRUE(Fixed(1, 1));
    EXPECT_FALSE(Fixed(1, 2));
    EXPECT_EQ(1, modeler->freeEquationCount);
}

// A wall face given by two statements before a build start is most likely a slip: the second
// statement is refused, whatever rotation of the corners it lists, and nothing of it is
// collected. The same triangle as a face of another kind is another face.
TEST_F(WallOrientation, AFaceGivenTwiceBeforeABuildStartIsRefused)
{
    struct Case
    {
        char const* name;
        KindFaces set;
        char const* named;
    } const cases[] = {
        {"the same corners", {"PEC", {{1, 2, 3}, {2, 5, 3}, {1, 2, 3}}}, "PEC: the PEC face (1, 2, 3) was given already"},
        {"the corners rotated", {"SPEC", {{1, 2, 3}, {3, 1, 2}}}, "SPEC: the SPEC face (3, 1, 2) was given already"},
        {"rotated the other way", {"PMC", {{2, 5, 3}, {5, 3, 2}}}, "PMC: the PMC face (5, 3, 2) was given already"},
        {"a TEPMC face", {"TEPMC", {{1, 2, 3}, {1, 2, 3}}}, "TEPMC: the TEPMC face (1, 2, 3) was given already"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        KindFaces first = c.set;
        first.faces.pop_back();
        Give(first);
        Oxlume::Modeler::FaceNormalMap* lists[4] = {&modeler->pecFaceNormals, &modeler->specFaceNormals,
                                                    &modeler->pmcFaceNormals, &modeler->tepmcFaceNormals};
        std::vector<Oxlume::Modeler::FaceNormalMap> before;
        for (auto* list : lists)
            before.push_back(*list);
        try
        {
            Give(KindFaces{c.set.kind, {c.set.faces.back()}});
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            std::string const what = e.what();
            EXPECT_NE(std::string::npos, what.find(c.named)) << what;
            EXPECT_NE(std::string::npos, what.find("since the last build start")) << what;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(before[static_cast<std::size_t>(k)].size(), lists[k]->size());
        EXPECT_EQ(before[0][1].size(), modeler->pecFaceNormals[1].size());
    }

    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    Nodes();
    Give({"PEC", {{1, 2, 3}}});
    Give({"PMC", {{1, 2, 3}}});
    EXPECT_NO_THROW(StartBuild());
}

// A build start applies the faces collected before it. The same face given after it is in force
// already and adds nothing; a new face after it waits for the next
// build start, with one warning on standard error, and a solve while it waits is refused, naming it.
TEST_F(WallOrientation, FacesAfterTheBuildStartWaitForTheNext)
{
    Nodes();
    Give({"PEC", {{1, 2, 3}}});
    StartBuild();
    std::vector<double> const normal = modeler->nodalNormals[1];

    std::ostringstream warnings;
    std::streambuf* old = std::cerr.rdbuf(warnings.rdbuf());
    Give({"PEC", {{2, 3, 1}}}); // in force already: collected, no warning, no second normal
    std::string const quiet = warnings.str();
    Give({"PMC", {{2, 5, 3}}});
    Give({"PMC", {{1, 6, 2}}}); // waits as well, without a second warning
    std::cerr.rdbuf(old);
    EXPECT_EQ("", quiet);
    EXPECT_EQ(1u, modeler->pecFaceNormals[1].size());
    std::string const warned = warnings.str();
    EXPECT_EQ(0u, warned.find("Warning! The PMC face (2, 5, 3) comes after the build start, which set the wall "
                              "frames: it and the wall faces after it take effect only at the next build start"))
        << warned;
    EXPECT_EQ(warned.find("Warning!"), warned.rfind("Warning!")) << warned;

    modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Bi_Conjugate_Gradient"), 10, 10, 1e-10);
    try
    {
        CoutCapture out;
        modeler->SolveLinearSystem();
        ADD_FAILURE() << "no error";
    }
    catch (std::runtime_error const& e)
    {
        std::string const what = e.what();
        EXPECT_NE(std::string::npos, what.find("Solve: the PMC face (2, 5, 3) came after the build start and is not "
                                               "part of the system being solved"))
            << what;
    }

    // The next build start applies the waiting faces, and the solve may follow.
    StartBuild();
    EXPECT_EQ(normal, modeler->nodalNormals[1]);
    EXPECT_TRUE(Fixed(5, 0));
    EXPECT_NO_THROW(modeler->CheckNoWallFacesWaiting());
}

namespace
{

// A wall statement: its kind, its corners and the line it is written at (the same line read again is
// the same statement read by another stage).
struct WallStatement
{
    char const* kind;
    std::vector<int> corners;
    int line;
};

std::vector<WallStatement> operator+(std::vector<WallStatement> a, std::vector<WallStatement> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a build start leaves: every frame, the fixed slots of every node and the contact normals.
struct FrameState
{
    std::map<unsigned, std::vector<double> > normals;
    std::vector<bool> fixed;
    std::map<unsigned, std::vector<double> > contactNormals;

    bool operator==(FrameState const& o) const
    {
        return normals == o.normals && fixed == o.fixed && contactNormals == o.contactNormals;
    }
};

std::ostream& operator<<(std::ostream& out, FrameState const& s)
{
    out.precision(17);
    for (auto const& e : s.normals)
        out << "node " << e.first << " (" << e.second[0] << ", " << e.second[1] << ", " << e.second[2] << ") ";
    return out;
}

// Walls around node 1 whose faces lean every way, so that a frame depends on the weight and the
// order of each face; nodes 7 and 8 lie on nodes 1 and 2, and node 7 may depend on node 1 through a
// contact record, as the material contact ties the two sides of an interface; node 9 is off them.
struct WallsGivenAgain : public WallOrientation
{
    void Nodes()
    {
        AddNode(0, 0, 0);
        AddNode(1, 0, 0.2);
        AddNode(0.1, 1, 0);
        AddNode(-1, 0.3, 0.1);
        AddNode(0.2, -1, 0.4);
        AddNode(0.6, 0.5, 0.7);
        AddNode(0, 0, 0);
        AddNode(1, 0, 0.2);
        AddNode(0.9, 0.8, -0.5);
    }

    // A fresh model; with `contact`, node 7 depends on node 1.
    void Fresh(bool contact)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        if (!contact)
            return;
        Oxlume::Modeler::ContactPairData record;
        record.partnerId = 1;
        record.normal.assign(3, 0.0);
        record.normal[1] = 1.0;
        modeler->contactPairs[7] = record;
    }

    // Runs each group of statements followed by a build start; the state after the last one.
    FrameState Run(std::vector<std::vector<WallStatement> > const& groups, bool contact)
    {
        Fresh(contact);
        int const script = modeler->ScriptIndex("walls.dat");
        for (auto const& group : groups)
        {
            for (WallStatement const& s : group)
            {
                modeler->currentStatement.script = script;
                modeler->currentStatement.line = s.line;
                Give({s.kind, {s.corners}});
            }
            std::ostringstream warnings;
            std::streambuf* old = std::cerr.rdbuf(warnings.rdbuf());
            StartBuild();
            std::cerr.rdbuf(old);
        }
        FrameState state;
        state.normals = modeler->nodalNormals;
        for (int id = 1; id <= static_cast<int>(model->GetNodesArray().size()); ++id)
            for (unsigned slot = 0; slot < 3; ++slot)
                state.fixed.push_back(Fixed(id, slot));
        for (auto const& e : modeler->contactPairs)
            state.contactNormals[e.first].assign(e.second.normal.begin(), e.second.normal.end());
        // one normal per face at every node, however often the faces were read
        std::size_t listed = 0;
        for (auto* list : {&modeler->pecFaceNormals, &modeler->specFaceNormals, &modeler->pmcFaceNormals,
                           &modeler->tepmcFaceNormals})
            for (auto const& e : *list)
                listed += e.second.size();
        EXPECT_EQ(faceNodes, listed);
        return state;
    }

    std::size_t faceNodes = 0;
};

} // namespace

// However often a wall statement is read (a script read by several stages, a sweep reading the
// volume script at every step), whichever walls are given again for a later build, and whichever
// walls come only at a later build, the frames and the fixed slots are those of every wall face read
// once before the first build start.
TEST_F(WallsGivenAgain, FramesAreThoseOfEveryFaceReadOnce)
{
    WallStatement const pec1 = {"PEC", {1, 2, 3}, 1}, pec2 = {"PEC", {1, 3, 4}, 2}, pmc = {"PMC", {1, 4, 5}, 3},
                        tepmc = {"TEPMC", {1, 5, 2}, 4}, spec = {"SPEC", {2, 6, 3}, 5}, pmc2 = {"PMC", {6, 9, 3}, 6},
                        tepmc2 = {"TEPMC", {6, 2, 9}, 7};
    std::vector<WallStatement> const all = {pec1, pec2, pmc, tepmc, spec, pmc2, tepmc2};
    faceNodes = 21;
    FrameState const once = Run({all}, false);
    ASSERT_EQ(7u, once.normals.size());

    auto again = [](WallStatement s, int line) {
        s.line = line;
        return s;
    };
    // The same face with its corners the other way round.
    auto reversed = [](WallStatement s, int line) {
        std::swap(s.corners[1], s.corners[2]);
        s.line = line;
        return s;
    };
    struct Case
    {
        char const* name;
        std::vector<std::vector<WallStatement> > groups;
    } const cases[] = {
        {"read by three stages before the build start", {all + all + all}},
        {"read again after every build start", {all, all, all}},
        {"some read more often than others", {all + std::vector<WallStatement>{pec1, pmc}, {pec1, pmc, pmc}}},
        {"some given again for a second build", {all, {again(pec1, 10), again(tepmc, 11)}}},
        {"every wall given again for a second build", {all, {again(pec1, 10), again(pec2, 11), again(pmc, 12),
                                                             again(tepmc, 13), again(spec, 14)}}},
        {"some given again the other way round for a second build",
         {all, {reversed(pec1, 10), reversed(pmc, 11), again(tepmc, 12)}}},
        {"new walls at nodes with frames", {{pec1, pec2}, {pmc, tepmc, spec, pmc2, tepmc2}}},
        {"a new wall at a node whose frame has two kinds", {{pec1, pec2, pmc, tepmc, spec, pmc2}, {tepmc2}}},
        {"new walls and walls again", {{pec1, spec}, {pec1, again(spec, 10), pec2, pmc}, {tepmc, pmc, pmc2, tepmc2}}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(once, Run(c.groups, false));
    }
}

// A contact record's two nodes go together: the partner takes the dependent node's conductor
// normals and the dependent node the partner's frame, so a new wall at either rebuilds both.
TEST_F(WallsGivenAgain, ANewWallRebuildsBothNodesOfAContactRecord)
{
    WallStatement const partner = {"PEC", {1, 2, 3}, 1}, dependent = {"PEC", {7, 4, 8}, 2};
    faceNodes = 6;
    FrameState const once = Run({{partner, dependent}}, true);
    ASSERT_EQ(1u, once.normals.count(7));
    EXPECT_EQ(once.normals.at(1), once.normals.at(7));
    EXPECT_EQ(once, Run({{partner}, {dependent}}, true)) << "the dependent node's wall later";
    EXPECT_EQ(once, Run({{dependent}, {partner}}, true)) << "the partner's wall later";
}

// After the element order changed, a wall in force reaches the high-order nodes of the new order at
// the next build start, given again or not, and its corners keep one normal.
TEST_F(Frames, AWallInForceReachesTheHighOrderNodesOfANewOrder)
{
    for (bool givenAgain : {true, false})
    {
        SCOPED_TRACE(givenAgain ? "given again" : "not given again");
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Triangle();
        std::vector<int> face = Ids(1, 2, 3);
        modeler->GeneratePMCElement(face);
        StartBuild();
        Option("2nd");
        Create(1, 2, 3, 4);
        if (givenAgain)
            modeler->GeneratePMCElement(face);
        StartBuild();
        std::vector<int> const nodes = Surface(1, 2, 3);
        ASSERT_EQ(6u, nodes.size());
        for (int id : nodes)
        {
            SCOPED_TRACE(id);
            EXPECT_EQ(1u, modeler->pmcFaceNormals[static_cast<unsigned>(id)].size());
            ExpectVector(modeler->nodalNormals[static_cast<unsigned>(id)], 0, 0, -1);
            EXPECT_TRUE(Fixed(id, 0));
        }
    }
}

// A face new at a later build start is checked against the faces in force.
TEST_F(WallOrientation, ANewFaceThatDisagreesWithAWallInForceIsRefused)
{
    Nodes();
    Give({"PEC", {{1, 2, 3}}});
    StartBuild();
    std::vector<double> const frame = modeler->nodalNormals[2];
    std::ostringstream warning;
    std::streambuf* old = std::cerr.rdbuf(warning.rdbuf());
    Give({"PEC", {{2, 3, 5}}});
    std::cerr.rdbuf(old);
    try
    {
        StartBuild();
        ADD_FAILURE() << "no error";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("PEC faces (1, 2, 3) and (2, 3, 5) share the edge 2-3"))
            << e.what();
    }
    EXPECT_EQ(frame, modeler->nodalNormals[2]);
}
