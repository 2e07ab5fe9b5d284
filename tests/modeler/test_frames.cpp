// Nodal frames: face normals, the frames they give, their element transforms and back-transforms,
// component modes.

#include "frames_test_support.h"

#include <cmath>
#include <stdexcept>

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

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
    // the value of the last solve stays for what reads it until the next solve
    EXPECT_EQ(cd(3, 3), Value(Oxlume::cEy, 1));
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
