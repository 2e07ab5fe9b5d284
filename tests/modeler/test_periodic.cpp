// Periodic boundaries: face statements, the partner search and its classification, the element
// transforms and the back-transform, with rotation about the z axis.

#include "modeler_test_support.h"
#include "modeler/periodic_support.h"

#include <array>
#include <cmath>
#include <map>

using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

struct PeriodicFixture : public ModelerFixture
{
    PeriodicFixture() { Option("2nd"); }

    // A quadratic triangle given by its corners; the mid-edge nodes follow in face order.
    std::vector<unsigned> Triangle(double const (&c)[3][3])
    {
        std::vector<unsigned> ids;
        for (int i = 0; i < 3; ++i)
            ids.push_back(static_cast<unsigned>(AddNode(c[i][0], c[i][1], c[i][2])));
        static int const edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (auto const& e : edges)
            ids.push_back(static_cast<unsigned>(AddNode(0.5 * (c[e[0]][0] + c[e[1]][0]),
                                                        0.5 * (c[e[0]][1] + c[e[1]][1]),
                                                        0.5 * (c[e[0]][2] + c[e[1]][2]))));
        return ids;
    }

    void Tolerance(unsigned property, double code, double tolerance)
    {
        Vector<double> ibc(2);
        ibc[0] = code;
        ibc[1] = tolerance;
        modeler->SetProperties<Vector<double> >(property, Oxlume::COMPLEX_IBC, ibc);
    }

    // Equation ids of an element's node list, component-major.
    Vector<int> Equations(std::vector<int> const& ids)
    {
        Vector<int> e(3 * ids.size());
        for (unsigned c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < ids.size(); ++i)
                e[c * ids.size() + i] = static_cast<int>(Equation(ids[i], c));
        return e;
    }

    // Numbers the degrees of freedom as the build start does.
    void SetDofNumbers() { modeler->SetDofSet(); }

    void SetField(int id, cd x, cd y, cd z)
    {
        Value(Oxlume::cEx, id) = x;
        Value(Oxlume::cEy, id) = y;
        Value(Oxlume::cEz, id) = z;
    }
};

double const kUnit[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

} // namespace

TEST_F(PeriodicFixture, FaceStatementsAreFiledByTheirCode)
{
    int corners[4] = {AddNode(0, 0, 0), AddNode(1, 0, 0), AddNode(0, 1, 0), AddNode(0, 0, 1)};
    modeler->CreateHONodes(corners);
    std::vector<int> list;
    modeler->PushHONodesOnSurface(corners, list);
    ASSERT_EQ(6u, list.size());

    struct Case
    {
        double code;
        Oxlume::Modeler::EntryMap Oxlume::Modeler::*faces;
    } const cases[] = {{11.0, &Oxlume::Modeler::periodicFaces11}, {11.9, &Oxlume::Modeler::periodicFaces11},
                       {12.0, &Oxlume::Modeler::periodicFaces12}, {21.0, &Oxlume::Modeler::periodicFaces21},
                       {22.0, &Oxlume::Modeler::periodicFaces22}, {10.99, 0},
                       {-11.0, 0},                                 {1e300, 0}};
    double tolerance = 1e-3;
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        modeler->periodicFaces11.clear();
        modeler->periodicFaces12.clear();
        modeler->periodicFaces21.clear();
        modeler->periodicFaces22.clear();
        tolerance *= 2.0;
        Tolerance(7, c.code, tolerance);
        int statement[4] = {corners[0], corners[1], corners[2], 5};
        double const before = modeler->periodicTolerance;
        if (c.faces)
            modeler->GeneratePBCElement(statement, 7);
        else // a face of no code would be paired with nothing: refused, the tolerance kept
            EXPECT_THROW(modeler->GeneratePBCElement(statement, 7), std::invalid_argument);
        EXPECT_EQ(c.faces ? tolerance : before, modeler->periodicTolerance); // every face stored sets it
        std::size_t stored = modeler->periodicFaces11.size() + modeler->periodicFaces12.size() +
                             modeler->periodicFaces21.size() + modeler->periodicFaces22.size();
        EXPECT_EQ(c.faces ? 1u : 0u, stored);
        if (c.faces)
        {
            Oxlume::Modeler::EntryMap const& faces = (*modeler).*(c.faces);
            ASSERT_EQ(1u, faces.count(5));
            EXPECT_EQ(std::vector<unsigned>(list.begin(), list.end()), faces.at(5).at(0));
        }
    }

    int statement[4] = {corners[0], corners[1], corners[2], 5};
    EXPECT_THROW(modeler->GeneratePBCElement(statement, 99), std::invalid_argument); // no property set
    Vector<double> one(1);
    one[0] = 11.0;
    modeler->SetProperties<Vector<double> >(8, Oxlume::COMPLEX_IBC, one);
    EXPECT_THROW(modeler->GeneratePBCElement(statement, 8), std::invalid_argument); // no tolerance
    for (double bad : {0.0, -1e-3, std::nan("")})
    {
        Tolerance(9, 11.0, bad);
        EXPECT_THROW(modeler->GeneratePBCElement(statement, 9), std::invalid_argument) << bad;
    }
    int missing[4] = {corners[0], corners[1], AddNode(2, 2, 2), 5}; // an edge without its mid node
    Tolerance(9, 11.0, 1e-3);
    EXPECT_THROW(modeler->GeneratePBCElement(missing, 9), std::invalid_argument);
    int outside[4] = {corners[0], corners[1], 999, 5};
    EXPECT_THROW(modeler->GeneratePBCElement(outside, 9), std::logic_error);
}

// A periodic face given again, its corners in any order, is the face given once: it is kept once,
// however often it is given, and the pair is tied as if it had been given once.
TEST_F(PeriodicFixture, AFaceGivenAgainIsKeptOnce)
{
    int front[4] = {AddNode(0, 0, 0), AddNode(1, 0, 0), AddNode(0, 1, 0), AddNode(0.3, 0.3, 0.5)};
    int back[4] = {AddNode(0, 0, 1), AddNode(1, 0, 1), AddNode(0, 1, 1), AddNode(0.3, 0.3, 0.6)};
    modeler->CreateHONodes(front);
    modeler->CreateHONodes(back);
    Tolerance(7, 11.0, 1e-6);
    Tolerance(8, 12.0, 1e-6);
    int const orders[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < 20000; ++k)
    {
        int const* o = orders[k % 4];
        int statement[4] = {front[o[0]], front[o[1]], front[o[2]], 1};
        modeler->GeneratePBCElement(statement, 7);
    }
    for (int k = 0; k < 2; ++k)
    {
        int const* o = orders[3 * k];
        int statement[4] = {back[o[0]], back[o[1]], back[o[2]], 1};
        modeler->GeneratePBCElement(statement, 8);
    }
    std::vector<int> first;
    modeler->PushHONodesOnSurface(front, first);
    ASSERT_EQ(1u, modeler->periodicFaces11.count(1));
    ASSERT_EQ(1u, modeler->periodicFaces11.at(1).size());
    EXPECT_EQ(std::vector<unsigned>(first.begin(), first.end()), modeler->periodicFaces11.at(1)[0]); // as first given
    ASSERT_EQ(1u, modeler->periodicFaces12.count(1));
    EXPECT_EQ(1u, modeler->periodicFaces12.at(1).size());
    EXPECT_EQ(2u, modeler->periodicFaceStatements.size());
    EXPECT_EQ(2u, modeler->periodicFacesRead.size());

    StartBuild();
    std::vector<int> ends;
    modeler->PushHONodesOnSurface(back, ends);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<unsigned>(ends[i]), modeler->fbNodeToNode[static_cast<unsigned>(first[i])]) << i;
    EXPECT_TRUE(modeler->periodicFacesRead.empty());
}

TEST_F(PeriodicFixture, OtherOrdersDropThePeriodicFacesWithAWarning)
{
    Option("1st");
    int a = AddNode(0, 0, 0), b = AddNode(1, 0, 0), c = AddNode(0, 1, 0);
    int d = AddNode(0, 0, 1), e = AddNode(1, 0, 1), f = AddNode(0, 1, 1);
    Tolerance(7, 11.0, 1e-3);
    Tolerance(8, 12.0, 1e-3);
    int front[4] = {a, b, c, 1}, back[4] = {d, e, f, 1};
    modeler->GeneratePBCElement(front, 7);
    modeler->GeneratePBCElement(back, 8);
    {
        CoutCapture out;
        modeler->IniBuilding();
        EXPECT_EQ("Nodes read.\n\nSetting normals and DOFs...\n"
                  "\nWARNING: PBC condition is only implemented for 2nd order elements.\n"
                  "!!!!!!!!!!!!!!!!!!!!!! Change element order !!!!!!!!!!!!!!!!!!!!!!\n\n"
                  "Done.\n\nBuilding linear system...\n",
                  out.str());
    }
    EXPECT_TRUE(modeler->periodicFaces11.empty());
    EXPECT_TRUE(modeler->periodicFaces12.empty());
    EXPECT_TRUE(modeler->fbNodeToNode.empty());
    EXPECT_EQ(18, modeler->freeEquationCount);
    // every build start at another order warns, with or without periodic faces
    CoutCapture out;
    modeler->IniBuilding();
    EXPECT_EQ("Nodes read.\n\nSetting normals and DOFs...\n"
              "\nWARNING: PBC condition is only implemented for 2nd order elements.\n"
              "!!!!!!!!!!!!!!!!!!!!!! Change element order !!!!!!!!!!!!!!!!!!!!!!\n\n"
              "Done.\n\nBuilding linear system...\n",
              out.str());
}

TEST_F(PeriodicFixture, SlavesWithoutMastersOfTheirKeyAreRefused)
{
    modeler->periodicFaces11[1].push_back(Triangle(kUnit));
    modeler->periodicFaces12[2].push_back(Triangle(kUnit));
    modeler->periodicTolerance = 1e-3;
    EXPECT_THROW(StartBuild(), std::invalid_argument);
    for (int id = 1; id <= 6; ++id)
        EXPECT_FALSE(Fixed(id, 0)) << id;
}

// Front nodes against one back triangle at z = 1: the found point is classified as a node, an edge or
// a face pairing, and the front node is fixed.
TEST_F(PeriodicFixture, FrontNodesFindTheirPlaceOnTheBackFace)
{
    double const back[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    std::vector<unsigned> b = Triangle(back);
    int inside = AddNode(0.3, 0.2, 0.0);     // inside the back triangle
    int onEdge = AddNode(0.4, 0.0, 0.0);     // on its edge eta = 0
    int onHypotenuse = AddNode(0.8, 0.2, 0); // on its edge xi + eta = 1
    int atMid = AddNode(0.5, 0.5, 0.0);      // facing the mid node of edge 1-2
    int atCorner = AddNode(0.0, 0.0, 0.0);   // facing corner 0
    int nearCorner = AddNode(1.0 + 1e-9, 0.0, 0.0);
    std::vector<unsigned> front = {static_cast<unsigned>(inside),   static_cast<unsigned>(onEdge),
                                   static_cast<unsigned>(onHypotenuse), static_cast<unsigned>(atMid),
                                   static_cast<unsigned>(atCorner), static_cast<unsigned>(nearCorner)};
    modeler->periodicFaces11[4].push_back(front);
    modeler->periodicFaces12[4].push_back(b);
    // The front face over the back one, so that no back face is left uncovered.
    double const cover[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    modeler->periodicFaces11[4].push_back(Triangle(cover));
    modeler->periodicTolerance = 1e-6;
    StartBuild();

    ASSERT_EQ(1u, modeler->fbNodeToElement.count(static_cast<unsigned>(inside)));
    EXPECT_EQ(b, modeler->fbNodeToElement[static_cast<unsigned>(inside)]);
    EXPECT_NEAR(0.3, modeler->fbElementCoordinates[static_cast<unsigned>(inside)][0], 1e-6);
    EXPECT_NEAR(0.2, modeler->fbElementCoordinates[static_cast<unsigned>(inside)][1], 1e-6);

    ASSERT_EQ(1u, modeler->fbNodeToEdge.count(static_cast<unsigned>(onEdge)));
    EXPECT_EQ(std::vector<unsigned>({b[0], b[1], b[3]}), modeler->fbNodeToEdge[static_cast<unsigned>(onEdge)]);
    EXPECT_NEAR(0.4, modeler->fbEdgeParameter[static_cast<unsigned>(onEdge)], 1e-6);

    ASSERT_EQ(1u, modeler->fbNodeToEdge.count(static_cast<unsigned>(onHypotenuse)));
    EXPECT_EQ(std::vector<unsigned>({b[1], b[2], b[4]}), modeler->fbNodeToEdge[static_cast<unsigned>(onHypotenuse)]);
    EXPECT_NEAR(0.2, modeler->fbEdgeParameter[static_cast<unsigned>(onHypotenuse)], 1e-6);

    EXPECT_EQ(b[4], modeler->fbNodeToNode[static_cast<unsigned>(atMid)]);
    EXPECT_EQ(b[0], modeler->fbNodeToNode[static_cast<unsigned>(atCorner)]);
    EXPECT_EQ(b[1], modeler->fbNodeToNode[static_cast<unsigned>(nearCorner)]);

    for (unsigned id : front)
        for (unsigned slot = 0; slot < 3; ++slot)
            EXPECT_TRUE(Fixed(static_cast<int>(id), slot));
    EXPECT_TRUE(modeler->periodicFaces11.empty());
    EXPECT_TRUE(modeler->periodicFaces12.empty());

    // a second build start keeps the pairing and the numbering
    int freeCount = modeler->freeEquationCount;
    std::map<unsigned, unsigned> nodes = modeler->fbNodeToNode;
    StartBuild();
    EXPECT_EQ(freeCount, modeler->freeEquationCount);
    EXPECT_EQ(nodes, modeler->fbNodeToNode);
}

// The coincidence test is relative to the slave's own coordinates, so a coordinate 0 must match
// exactly, and the two nodes lie within the pair's reach of one another: a node farther off, though
// within the tolerance, is no partner at the node (its image is placed in the faces around it). Above
// a tolerance of 0.1 any candidate coincides. Front-back matches (x, y), right-left (z, y). The
// nearest candidate node is the one at the least straight-line distance; of candidates equally near,
// within the rounding of the model's size, the one of the lowest id, whatever the rounding of their
// distances.
TEST_F(PeriodicFixture, CoincidenceIsRelativeToTheSlaveAndTiesGoToTheLowestId)
{
    struct Case
    {
        double slave[2], candidate[2]; // (x, y) front-back, (z, y) right-left
        double tolerance;
        double reach;
        bool coincide;
    } const cases[] = {
        {{0.0, 0.5}, {0.0, 0.5}, 1e-6, 1.0, true},
        {{0.0, 0.5}, {1e-17, 0.5}, 1e-6, 1.0, false},     // nothing is near 0 but 0 itself
        {{1000.0, 1000.0}, {1000.5, 1000.0}, 1e-3, 1.0, true},
        {{1000.0, 1000.0}, {1000.5, 1000.0}, 1e-3, 0.4, false}, // beyond the pair's reach
        {{0.001, 0.001}, {0.0015, 0.001}, 1e-3, 1.0, false},
        {{10.0, 1.0}, {11.0, 1.0}, 0.095, 1.0, false},    // relative to the slave's 10, not the candidate's 11
        {{0.5, 0.0}, {0.5, 1e-17}, 1e-6, 1.0, false},
        {{1.0, 1000.0}, {1.0, 1000.5}, 1e-3, 1.0, true},
        {{1.0, 1000.0}, {1.0, 1000.5}, 1e-3, 0.4, false},
        {{0.001, 0.001}, {0.001, 0.0015}, 1e-3, 1.0, false},
        {{1.0, 10.0}, {1.0, 11.0}, 0.095, 1.0, false},
        {{0.0, 0.5}, {0.3, 0.9}, 0.2, 0.1, true},          // any node, wherever it lies
        {{0.0, 0.5}, {0.3, 0.5}, 0.1, 1.0, false},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.slave[0] << ", " << c.slave[1] << ") against (" << c.candidate[0]
                                        << ", " << c.candidate[1] << "), tolerance " << c.tolerance << ", reach "
                                        << c.reach);
        modeler->periodicTolerance = c.tolerance;
        modeler->periodicReach = c.reach;
        // the set-up ties to the nearest node where the tolerance exceeds a tenth of the model's size:
        // here a model of unit size
        modeler->periodicNearestNodes = c.tolerance > 0.1;
        int front = AddNode(c.slave[0], c.slave[1], 0.0), back = AddNode(c.candidate[0], c.candidate[1], 7.0);
        int right = AddNode(3.0, c.slave[1], c.slave[0]), left = AddNode(9.0, c.candidate[1], c.candidate[0]);
        EXPECT_EQ(c.coincide, modeler->FrontNodeIsBackNode(model->GetNode(front - 1), static_cast<unsigned>(back)));
        EXPECT_EQ(c.coincide, modeler->RightNodeIsLeftNode(model->GetNode(right - 1), static_cast<unsigned>(left)));
        EXPECT_EQ(c.coincide ? 1u : 0u, modeler->fbNodeToNode.count(static_cast<unsigned>(front)));
        EXPECT_EQ(c.coincide ? 1u : 0u, modeler->rlNodeToNode.count(static_cast<unsigned>(right)));
    }

    auto id = [&](double x, double y, double z) { return static_cast<unsigned>(AddNode(x, y, z)); };
    auto node = [&](double x, double y, double z) { return model->GetNode(AddNode(x, y, z) - 1); };
    unsigned const near1 = id(0.0, 0.0, 1.0), far1 = id(3, 3, 3), near2 = id(1.0, 0.0, 1.0), far2 = id(4, 4, 4);
    std::vector<std::vector<unsigned> > faces = {{near1, far1}, {near2, far2}};
    EXPECT_EQ(static_cast<int>(near1), modeler->PBC_FB_SearchNearestNode(node(0.5, 0.0, 0.0), faces));
    faces = {{near1, near2, far1}};
    EXPECT_EQ(static_cast<int>(near1), modeler->PBC_FB_SearchNearestNode(node(0.5, 0.0, 0.0), faces));
    unsigned const low = id(9.0, 0.0, 0.0), high = id(9.0, 0.0, 1.0);
    faces = {{low, far1}, {high, far2}};
    EXPECT_EQ(static_cast<int>(low), modeler->PBC_RL_SearchNearestNode(node(3.0, 0.0, 0.5), faces));
    // 0.2 from the image, and 0.19999999999999998 as rounded: equally near, the lower id wins.
    unsigned const fifth = id(0.5, 7.0, 1.0), rounded = id(0.1, 7.0, 1.0);
    faces = {{rounded, fifth}};
    EXPECT_EQ(static_cast<int>(fifth), modeler->PBC_FB_SearchNearestNode(node(0.3, 7.0, 0.0), faces));
    // The straight-line distance: 3.82 against 5 (|dx| + |dy| 5.4 against 5).
    unsigned const diagonal = id(12.7, 2.7, 1.0), along = id(15.0, 0.0, 1.0);
    faces = {{along, diagonal}};
    EXPECT_EQ(static_cast<int>(diagonal), modeler->PBC_FB_SearchNearestNode(node(10.0, 0.0, 0.0), faces));
    unsigned const leftDiagonal = id(9.0, 2.7, 12.7), leftAlong = id(9.0, 0.0, 15.0);
    faces = {{leftAlong, leftDiagonal}};
    EXPECT_EQ(static_cast<int>(leftDiagonal), modeler->PBC_RL_SearchNearestNode(node(3.0, 0.0, 10.0), faces));
}

TEST_F(PeriodicFixture, FoundPointsAreClassifiedWithTheTolerance)
{
    int slave = AddNode(0, 0, 0);
    std::vector<unsigned> face = {101, 102, 103, 104, 105, 106};
    modeler->periodicTolerance = 1e-3;
    struct Case
    {
        double xi, eta;
        int node;        // position of the paired node, or -1
        int edge[3];     // positions of an edge pairing, or -1
        double t;        // its parameter
    } const cases[] = {
        {0.0004, 0.0003, 0, {-1}, 0},   {0.0, 0.4996, 5, {-1}, 0},     {0.0002, 0.9995, 2, {-1}, 0},
        {0.0005, 0.3, -1, {2, 0, 5}, 0.7}, {0.5004, 0.0, 3, {-1}, 0}, {0.9999, 0.0002, 1, {-1}, 0},
        {0.25, 0.0, -1, {0, 1, 3}, 0.25}, {0.4999, 0.5, 4, {-1}, 0},   {0.2, 0.8, -1, {1, 2, 4}, 0.8},
        {0.3, 0.3, -1, {-1}, 0},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.xi << ", " << c.eta << ")");
        modeler->fbNodeToNode.clear();
        modeler->fbNodeToEdge.clear();
        modeler->fbNodeToElement.clear();
        std::vector<double> local = {c.xi, c.eta};
        modeler->PBC_FB_SetPointInElement(model->GetNode(slave - 1), face, local);
        unsigned s = static_cast<unsigned>(slave);
        if (c.node >= 0)
            EXPECT_EQ(face[static_cast<std::size_t>(c.node)], modeler->fbNodeToNode[s]);
        else if (c.edge[0] >= 0)
        {
            std::vector<unsigned> edge;
            for (int p : c.edge)
                edge.push_back(face[static_cast<std::size_t>(p)]);
            EXPECT_EQ(edge, modeler->fbNodeToEdge[s]);
            EXPECT_NEAR(c.t, modeler->fbEdgeParameter[s], 1e-12);
        }
        else
        {
            EXPECT_EQ(face, modeler->fbNodeToElement[s]);
            EXPECT_EQ(local, modeler->fbElementCoordinates[s]);
        }
        EXPECT_EQ(1u, modeler->fbNodeToNode.size() + modeler->fbNodeToEdge.size() + modeler->fbNodeToElement.size());
    }
}

// Right-hand side spreading: the weights of the quadratic triangle and edge, relabelling for a node
// pairing, and later positions moving with the grown list.
TEST_F(PeriodicFixture, RightHandSidesSpreadOverThePartnersWithTheQuadraticWeights)
{
    std::vector<unsigned> partners = Triangle(kUnit);
    int before = AddNode(5, 5, 5), slave = AddNode(6, 6, 6), after = AddNode(7, 7, 7);
    SetDofNumbers();

    struct Case
    {
        char const* pairing;
        std::vector<double> weights;
    } const cases[] = {
        {"face", {0.0, -0.125, -0.125, 0.5, 0.25, 0.5}},
        {"edge", {0.375, -0.125, 0.75}},
        {"node", {1.0}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.pairing);
        modeler->fbNodeToNode.clear();
        modeler->fbNodeToEdge.clear();
        modeler->fbNodeToElement.clear();
        unsigned s = static_cast<unsigned>(slave);
        std::vector<unsigned> masters;
        if (std::string(c.pairing) == "face")
        {
            masters = partners;
            modeler->fbNodeToElement[s] = masters;
            modeler->fbElementCoordinates[s] = {0.25, 0.25};
        }
        else if (std::string(c.pairing) == "edge")
        {
            masters = {partners[0], partners[1], partners[3]};
            modeler->fbNodeToEdge[s] = masters;
            modeler->fbEdgeParameter[s] = 0.25;
        }
        else
        {
            masters = {partners[2]};
            modeler->fbNodeToNode[s] = partners[2];
        }
        std::vector<int> ids = {before, slave, after};
        Vector<int> equations = Equations(ids);
        Vector<cd> f(9);
        for (unsigned i = 0; i < 9; ++i)
            f[i] = cd(i + 1.0, -1.0 * i);
        modeler->PBC_FrontBack_TR(ids, equations, f);

        std::size_t n = masters.size(), m = 2 + n;
        ASSERT_EQ(m, ids.size());
        ASSERT_EQ(3 * m, equations.size());
        ASSERT_EQ(3 * m, f.size());
        EXPECT_EQ(before, ids[0]);
        EXPECT_EQ(after, ids[m - 1]);
        double sum = 0.0;
        for (std::size_t k = 0; k < n; ++k)
        {
            EXPECT_EQ(static_cast<int>(masters[k]), ids[1 + k]);
            sum += c.weights[k];
            for (unsigned b = 0; b < 3; ++b)
            {
                EXPECT_EQ(static_cast<int>(Equation(static_cast<int>(masters[k]), b)), equations[b * m + 1 + k]);
                cd old = cd(b * 3 + 2.0, -(b * 3 + 1.0));
                EXPECT_LT(std::abs(f[b * m + 1 + k] - c.weights[k] * old), 1e-15) << k << ", " << b;
            }
        }
        EXPECT_NEAR(1.0, sum, 1e-15);
        for (unsigned b = 0; b < 3; ++b)
        {
            EXPECT_EQ(cd(b * 3 + 1.0, -(b * 3.0)), f[b * m]);
            EXPECT_EQ(cd(b * 3 + 3.0, -(b * 3 + 2.0)), f[b * m + m - 1]);
        }
    }
}

// K' = T^T K T and f' = T^T f against the element's dense transformation matrix, for a right node
// of a rotational pair replaced by a face of six partners, and for a front node on an edge.
TEST_F(PeriodicFixture, MatricesBecomeTransposedTTimesKTimesT)
{
    std::vector<unsigned> partners = Triangle(kUnit);
    int other = AddNode(5, 5, 5);
    int slave = AddNode(0.6, 0.8, 2.0); // A = y / r = 0.8, B = x / r = 0.6
    SetDofNumbers();

    for (int rotational = 0; rotational < 2; ++rotational)
    {
        SCOPED_TRACE(rotational ? "right-left, rotational, face" : "front-back, edge");
        modeler->fbNodeToEdge.clear();
        modeler->rlNodeToElement.clear();
        std::vector<unsigned> masters;
        std::vector<double> w;
        double a = 1.0, b = 0.0;
        if (rotational)
        {
            modeler->rotationalPeriodicity = true;
            masters = partners;
            modeler->rlNodeToElement[static_cast<unsigned>(slave)] = masters;
            modeler->rlElementCoordinates[static_cast<unsigned>(slave)] = {0.2, 0.3};
            double l = 0.5;
            w = {(2 * l - 1) * l, (2 * 0.2 - 1) * 0.2, (2 * 0.3 - 1) * 0.3, 4 * l * 0.2, 4 * 0.2 * 0.3, 4 * 0.3 * l};
            a = 0.8;
            b = 0.6;
        }
        else
        {
            masters = {partners[2], partners[0], partners[5]};
            modeler->fbNodeToEdge[static_cast<unsigned>(slave)] = masters;
            modeler->fbEdgeParameter[static_cast<unsigned>(slave)] = 0.3;
            w = {(2 * 0.7 - 1) * 0.7, (2 * 0.3 - 1) * 0.3, 4 * 0.3 * 0.7};
        }
        std::vector<int> ids = {other, slave};
        Vector<int> equations = Equations(ids);
        Oxlume::Matrix<cd> k(6, 6);
        Vector<cd> f(6);
        for (unsigned r = 0; r < 6; ++r)
        {
            f[r] = cd(r - 2.0, 0.5 * r);
            for (unsigned c = r; c < 6; ++c)
                k(r, c) = k(c, r) = cd(1.0 + r * c, r - 0.5 * c);
        }
        std::size_t n = masters.size(), m = 1 + n;
        // dense T: old unknowns (6) by new unknowns (3m)
        std::vector<std::vector<double> > t(6, std::vector<double>(3 * m, 0.0));
        double const rot[3][3] = {{a, b, 0}, {-b, a, 0}, {0, 0, 1}};
        for (int c = 0; c < 3; ++c)
        {
            t[static_cast<std::size_t>(2 * c)][static_cast<std::size_t>(c) * m] = 1.0;
            for (std::size_t q = 0; q < n; ++q)
                for (int d = 0; d < 3; ++d)
                    t[static_cast<std::size_t>(2 * c + 1)][static_cast<std::size_t>(d) * m + 1 + q] = w[q] * rot[c][d];
        }
        std::vector<int> matrixIds = ids;
        Vector<int> matrixEquations = equations;
        Oxlume::Matrix<cd> transformed = k;
        Vector<cd> g = f;
        if (rotational)
        {
            modeler->PBC_RightLeft_TKT(matrixIds, matrixEquations, transformed);
            modeler->PBC_RightLeft_TR(ids, equations, g);
        }
        else
        {
            modeler->PBC_FrontBack_TKT(matrixIds, matrixEquations, transformed);
            modeler->PBC_FrontBack_TR(ids, equations, g);
        }
        ASSERT_EQ(ids, matrixIds);
        ASSERT_EQ(3 * m, transformed.RowCount());
        ASSERT_EQ(3 * m, g.size());
        for (std::size_t r = 0; r < 3 * m; ++r)
        {
            cd expectedF = 0.0;
            for (unsigned s = 0; s < 6; ++s)
                expectedF += t[s][r] * f[s];
            EXPECT_LT(std::abs(g[r] - expectedF), 1e-13) << r;
            for (std::size_t c = 0; c < 3 * m; ++c)
            {
                cd expected = 0.0;
                for (unsigned p = 0; p < 6; ++p)
                    for (unsigned q = 0; q < 6; ++q)
                        expected += t[p][r] * k(p, q) * t[q][c];
                EXPECT_LT(std::abs(transformed(static_cast<unsigned>(r), static_cast<unsigned>(c)) - expected), 1e-12)
                    << r << ", " << c;
            }
        }
    }
}

// A right node tied to a left node that is itself a front node: the chain of passes ends at the back
// node, and after the solve the right node is set after the front node, so it gets the back field.
TEST_F(PeriodicFixture, ChainsThroughBothPairsResolveInOrder)
{
    int right = AddNode(0, 1, 0), left = AddNode(1, 1, 0), back = AddNode(1, 1, 1), loose = AddNode(3, 3, 3);
    modeler->rlNodeToNode[static_cast<unsigned>(right)] = static_cast<unsigned>(left);
    modeler->fbNodeToNode[static_cast<unsigned>(left)] = static_cast<unsigned>(back);
    SetDofNumbers();

    std::vector<int> ids = {loose, right};
    Vector<int> equations = Equations(ids);
    Oxlume::Matrix<cd> k(6, 6);
    modeler->PBC_FrontBack_TKT(ids, equations, k);
    modeler->PBC_RightLeft_TKT(ids, equations, k);
    EXPECT_EQ(left, ids[1]);
    modeler->PBC_FrontBack_TKT(ids, equations, k);
    EXPECT_EQ(back, ids[1]);
    EXPECT_EQ(static_cast<int>(Equation(back, 2)), equations[5]);

    SetField(back, cd(1, 2), cd(3, 4), cd(5, 6));
    modeler->UpdateCoordEPBC();
    EXPECT_EQ(cd(1, 2), Value(Oxlume::cEx, left));
    EXPECT_EQ(cd(1, 2), Value(Oxlume::cEx, right));
    EXPECT_EQ(cd(5, 6), Value(Oxlume::cEz, right));
}

// After the solve every slave holds T times the solved unknowns, T as the element transforms
// (front-back, right-left, front-back) build it for an element of that node alone: a node of the
// front-right corner line takes its front-back chain, as the transforms replace it, where its
// right-left tie leads to another point (ties to nearest nodes that are not the image), however the
// ties are weighted and turned; a chain longer than the passes ends at a slave, whose unknowns the
// system holds at zero, whatever the order of the nodes.
TEST_F(PeriodicFixture, EverySlaveTakesTheFieldOfItsTransformsChain)
{
    struct Case
    {
        char const* name;
        bool rotational;
        bool edge;      // the corner node's front-back tie an edge, one of whose ends is a right node
        bool longChain; // back-right -> front-left -> a right node of the lowest id -> back-left
    } const cases[] = {{"node ties", false, false, false},
                       {"node ties, rotational", true, false, false},
                       {"edge tie", false, true, false},
                       {"a chain longer than the passes", false, false, true}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option("2nd");
        // corner (front, right) -> back-right -> back-left; corner -> front-left -> another back-left
        int beyond = c.longChain ? AddNode(0.9, 0.3, 1) : 0;
        int corner = AddNode(0.6, 0.8, 0), backRight = AddNode(0.28, 0.96, 1), backLeft = AddNode(0, 1, 1);
        int frontLeft = AddNode(0, 1.1, 0), otherBackLeft = AddNode(0, 1.1, 1);
        int back = AddNode(0.5, 0.5, 1), backMid = AddNode(0.4, 0.7, 1);
        auto tie = [](std::map<unsigned, unsigned>& ties, int from, int to) {
            ties[static_cast<unsigned>(from)] = static_cast<unsigned>(to);
        };
        modeler->rotationalPeriodicity = c.rotational;
        if (c.edge)
        {
            modeler->fbNodeToEdge[static_cast<unsigned>(corner)] = {static_cast<unsigned>(backRight),
                                                                     static_cast<unsigned>(back),
                                                                     static_cast<unsigned>(backMid)};
            modeler->fbEdgeParameter[static_cast<unsigned>(corner)] = 0.3;
        }
        else
            tie(modeler->fbNodeToNode, corner, backRight);
        tie(modeler->rlNodeToNode, backRight, c.longChain ? frontLeft : backLeft);
        tie(modeler->rlNodeToNode, corner, frontLeft);
        tie(modeler->fbNodeToNode, frontLeft, c.longChain ? beyond : otherBackLeft);
        std::vector<int> slaves = {corner, backRight, frontLeft};
        if (c.longChain)
        {
            tie(modeler->rlNodeToNode, beyond, backLeft);
            slaves.push_back(beyond);
        }
        SetDofNumbers();
        for (int id : {backLeft, otherBackLeft, back, backMid})
            SetField(id, cd(id, 1), cd(2 * id, -3), cd(-id, 0.5 * id));
        Oxlume::Variable<cd> const* const components[3] = {&Oxlume::cEx, &Oxlume::cEy, &Oxlume::cEz};
        // the solved unknowns: the slaves' held at zero
        std::map<int, std::array<cd, 3> > solved;
        for (int id = 1; id <= static_cast<int>(model->GetNodesArray().size()); ++id)
            for (unsigned d = 0; d < 3; ++d)
                solved[id][d] = Value(*components[d], id);
        modeler->UpdateCoordEPBC();

        for (int slave : slaves)
            for (unsigned k = 0; k < 3; ++k)
            {
                // f = e_k through the passes is T^T e_k: row k of T over the unknowns
                std::vector<int> ids = {slave};
                Vector<int> equations = Equations(ids);
                Vector<cd> f(3);
                f[k] = 1.0;
                modeler->PBC_FrontBack_TR(ids, equations, f);
                modeler->PBC_RightLeft_TR(ids, equations, f);
                modeler->PBC_FrontBack_TR(ids, equations, f);
                cd expected = 0.0;
                for (std::size_t j = 0; j < ids.size(); ++j)
                    for (unsigned d = 0; d < 3; ++d)
                        expected += f[d * ids.size() + j] * solved[ids[j]][d];
                EXPECT_LE(std::abs(Value(*components[k], slave) - expected), 1e-13 * std::abs(expected))
                    << "node " << slave << ", component " << k;
            }
    }
}

// Rotation about the z axis: a right face whose corners differ in x is rotational; nodes on the axis
// keep only their axial field; the others take their left partner's field turned by their angle.
TEST_F(PeriodicFixture, RotationalPairsTurnTheFieldAboutTheAxis)
{
    double const right[3][3] = {{0, 0, 0}, {0.6, 0.8, 0}, {0, 0, 1}};
    double const left[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<unsigned> r = Triangle(right);
    std::vector<unsigned> l = Triangle(left);
    modeler->nodalNormals[r[2]] = {1.0, 0.0, 0.0};
    modeler->periodicFaces21[3].push_back(r);
    modeler->periodicFaces22[3].push_back(l);
    modeler->periodicTolerance = 1e-6;
    StartBuild();

    EXPECT_TRUE(modeler->rotationalPeriodicity);
    EXPECT_EQ(l[1], modeler->rlNodeToNode[r[1]]);
    EXPECT_EQ(l[3], modeler->rlNodeToNode[r[3]]);
    EXPECT_EQ(l[4], modeler->rlNodeToNode[r[4]]);
    for (unsigned axis : {r[0], r[2], r[5]})
    {
        EXPECT_EQ(0u, modeler->rlNodeToNode.count(axis) + modeler->rlNodeToEdge.count(axis) +
                          modeler->rlNodeToElement.count(axis));
        // x and y, also in the frame of a wall that holds the axis (r[2]: its normal along x, its first
        // tangent along -y, its second along -z)
        EXPECT_TRUE(Fixed(static_cast<int>(axis), 0));
        EXPECT_TRUE(Fixed(static_cast<int>(axis), 1));
        EXPECT_FALSE(Fixed(static_cast<int>(axis), 2));
    }

    // a radial field on the left face is radial on the right face too
    SetField(static_cast<int>(l[1]), cd(0, 0), cd(2, -1), cd(0.5, 0));
    modeler->UpdateCoordEPBC();
    EXPECT_LT(std::abs(Value(Oxlume::cEx, static_cast<int>(r[1])) - 0.6 * cd(2, -1)), 1e-15);
    EXPECT_LT(std::abs(Value(Oxlume::cEy, static_cast<int>(r[1])) - 0.8 * cd(2, -1)), 1e-15);
    EXPECT_EQ(cd(0.5, 0), Value(Oxlume::cEz, static_cast<int>(r[1])));

    // element right-hand sides turn back: a node at (r, 0, z) maps (fx, fy) to (-fy, fx)
    int onX = AddNode(2.0, 0.0, 0.5);
    modeler->rlNodeToNode[static_cast<unsigned>(onX)] = l[1];
    SetDofNumbers();
    std::vector<int> ids = {onX};
    Vector<int> equations = Equations(ids);
    Vector<cd> f(3);
    f[0] = cd(1, 1);
    f[1] = cd(2, 0);
    f[2] = cd(0, 3);
    modeler->PBC_RightLeft_TR(ids, equations, f);
    EXPECT_EQ(static_cast<int>(l[1]), ids[0]);
    EXPECT_EQ(-cd(2, 0), f[0]);
    EXPECT_EQ(cd(1, 1), f[1]);
    EXPECT_EQ(cd(0, 3), f[2]);
}

// Above a tolerance of 0.1 (a tenth of the model's size) every slave is tied to its nearest node;
// below it the tolerance decides only whether the slave has a partner, whose place in the face is the
// image's to the rounding, however coarse the tolerance, on a curved face too (its middle node of the
// side from (1, 0) to (0, 1) moved 0.08 inward along both axes, the slave at the point of the face's
// map at (0.33172839, 0.21394857), off every point of the search's lattice, the front face that
// covers it bent alike).
TEST_F(PeriodicFixture, TheToleranceTiesTheNearestNodeOrPlacesTheImageExactly)
{
    struct Case
    {
        double tolerance;
        bool node;
        double xi, eta;
        bool curved;
    } const cases[] = {{0.2, true, 0.33172839, 0.21394857, false},  {0.05, false, 0.33172839, 0.21394857, false},
                       {1e-3, false, 0.33172839, 0.21394857, false}, {1e-6, false, 0.33172839, 0.21394857, false},
                       {0.05, false, 0.33172839, 0.21394857, true},  {1e-6, false, 0.33172839, 0.21394857, true}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tolerance " << c.tolerance << (c.curved ? ", curved face" : ""));
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option("2nd");
        double const back[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
        std::vector<unsigned> b = Triangle(back);
        double place[2] = {c.xi, c.eta};
        if (c.curved)
        {
            NodeAt(static_cast<int>(b[4]))[0] = 0.42;
            NodeAt(static_cast<int>(b[4]))[1] = 0.42;
            double w[6];
            Oxlume::periodic::TriangleWeights(c.xi, c.eta, w);
            place[0] = place[1] = 0.0;
            for (std::size_t i = 0; i < 6; ++i)
                for (unsigned d = 0; d < 2; ++d)
                    place[d] += w[i] * NodeAt(static_cast<int>(b[i]))[d];
        }
        unsigned slave = static_cast<unsigned>(AddNode(place[0], place[1], 0.0));
        modeler->periodicFaces11[1].push_back(std::vector<unsigned>(6, slave));
        modeler->periodicFaces12[1].push_back(b);
        double const cover[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        std::vector<unsigned> const front = Triangle(cover);
        if (c.curved)
            NodeAt(static_cast<int>(front[4]))[0] = NodeAt(static_cast<int>(front[4]))[1] = 0.42;
        modeler->periodicFaces11[1].push_back(front);
        modeler->periodicTolerance = c.tolerance;
        StartBuild();
        if (c.node)
        {
            EXPECT_EQ(b[3], modeler->fbNodeToNode[slave]); // (0.5, 0) is the nearest node
            continue;
        }
        ASSERT_EQ(1u, modeler->fbElementCoordinates.count(slave));
        EXPECT_NEAR(c.xi, modeler->fbElementCoordinates[slave][0], 1e-14);
        EXPECT_NEAR(c.eta, modeler->fbElementCoordinates[slave][1], 1e-14);
    }
}

TEST_F(PeriodicFixture, PointsOnAnOuterEdgeMoveTheCentreToItsMidNode)
{
    std::vector<unsigned> face = {1, 2, 3, 4, 5, 6};
    modeler->periodicTolerance = 1e-3;
    struct Case
    {
        unsigned centre;
        double xi, eta;
        bool moved;
        unsigned now;
    } const cases[] = {
        {3, 0.3, 0.0, true, 4},    // on eta = 0, centre at vertex 2: to the mid node of 0-1
        {1, 0.3, 0.0, false, 1},   // the centre lies on that edge already
        {2, 0.0, 0.4, true, 6},    // on xi = 0
        {1, 0.6, 0.4, true, 5},    // on xi + eta = 1
        {3, 0.3, 0.3, false, 3},   // inside
    };
    for (Case const& c : cases)
    {
        unsigned centre = c.centre;
        std::vector<double> local = {c.xi, c.eta};
        EXPECT_EQ(c.moved, modeler->NearPointIsInExtEdge(centre, face, local)) << c.xi << ", " << c.eta;
        EXPECT_EQ(c.now, centre);
    }
}
