// Each generator assembles exactly its element's system after the transforms of its kind: the
// assembled matrix and right-hand side are compared with the element queried directly.

#include "modeler_test_support.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "elements/CoaxialPortTEM_2nd.h"
#include "elements/FarField_2nd.h"
#include "elements/GenericRobin_2nd.h"
#include "elements/JSource_2nd.h"
#include "elements/VolumeElement_2nd.h"

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

// Fixture with one second-order tetrahedron and three property sets. Set 1 holds the material and
// source data, set 2 the impedance coefficient, set 3 the port data. Each test computes an element
// directly, applies the same transforms as the generator, then compares with what the generator
// assembled.
struct Generators : public ModelerFixture
{
    int tet[4] = {1, 2, 3, 4};
    // The generators take this face; FaceIds lists its high-order nodes in the same canonical
    // order, so element rows line up with the modeler's.
    int face[3] = {1, 3, 2}; // on the plane z = 0

    void SetUp() override
    {
        // away from the y axis, so that the axisymmetric frames are defined everywhere
        AddNode(0.02, 0, 0);
        AddNode(0.03, 0, 0);
        AddNode(0.02, 0.012, 0);
        AddNode(0.022, 0.003, 0.009);
        // The order must be set before CreateHONodes, which creates the nodes of the order then in
        // force.
        Option("2nd");
        modeler->CreateHONodes(tet);
        // Angular frequency 2*pi*5e9 rad/s; the port test checks it reaches property set 3.
        modeler->SetFrequency(2.0 * 3.141592653589793 * 5e9);
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 2.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        // Six entries with 0, 4 and 5 nonzero, so the source's right-hand side is not all zero;
        // the source tests require a positive norm.
        Vector<double> current(6, 0.0), loop(2, 0.0);
        current[0] = 1.0;
        current[4] = 2.0;
        current[5] = 0.5;
        modeler->SetProperties<Vector<double> >(1, Oxlume::SINUSOIDAL_SURFACE_CURRENT, current);
        modeler->SetProperties<Vector<double> >(1, Oxlume::COMPLEX_IBC, loop);
        Vector<double> robin(2);
        robin[0] = 1.5;
        robin[1] = -0.5;
        // Property set 2 is the only one the impedance-face test reads.
        modeler->SetProperties<Vector<double> >(2, Oxlume::COMPLEX_IBC, robin);
        Vector<double> port(2, 0.0), port2(2, 0.0), coax(4);
        port[1] = 0.003;
        port2[0] = 0.004;
        // radii about r0 = (0.003, 0.004, 0) between which the face lies
        coax[0] = 0.01;
        coax[1] = 0.03;
        coax[2] = 1.0;
        coax[3] = 1.0;
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_IBC, port);
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_IBC_2o, port2);
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_NEUMANN_FLOW, coax);
    }

    std::vector<int> FaceIds()
    {
        std::vector<int> ids;
        modeler->PushHONodesOnSurface(face, ids);
        return ids;
    }

    std::vector<int> VolumeIds()
    {
        std::vector<int> ids;
        modeler->PushHONodesOnVolume(tet, ids);
        return ids;
    }

    // Ids are 1-based and the node array is 0-based, hence id - 1.
    std::vector<boost::shared_ptr<Oxlume::Node> > Nodes(std::vector<int> const& ids)
    {
        std::vector<boost::shared_ptr<Oxlume::Node> > nodes;
        for (int id : ids)
            nodes.push_back(model->GetNode(id - 1));
        return nodes;
    }

    // The system as the assembly rule builds it from transformed element data.
    std::map<std::pair<unsigned, unsigned>, cd> Expected(Vector<int> const& e, Matrix<cd> const& k)
    {
        // Keeps an entry only if its row and column are both free (below F) and row <= column,
        // summing entries that land on one pair. Example: e = {2, 0}, F = 3: k(0, 1) maps to (2,
        // 0) and is dropped, while k(1, 0) maps to (0, 2) and kept. Zeros are left out so the key
        // count matches the stored entries.
        std::map<std::pair<unsigned, unsigned>, cd> m;
        int F = modeler->freeEquationCount;
        for (std::size_t i = 0; i < e.size(); ++i)
            for (std::size_t j = 0; j < e.size(); ++j)
                if (e[i] < F && e[i] <= e[j] && e[j] < F && k(i, j) != cd(0, 0))
                    m[std::make_pair(unsigned(e[i]), unsigned(e[j]))] += k(i, j);
        return m;
    }

    // Each stored entry must be expected, within a tolerance relative to its size. Equal counts
    // then mean none is missing; count > 0 stops an empty assembly from passing.
    void ExpectSystem(std::map<std::pair<unsigned, unsigned>, cd> const& expected)
    {
        std::size_t count = 0;
        auto const& rows = modeler->systemMatrix.Rows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (auto const& entry : rows[r])
            {
                ++count;
                auto found = expected.find(std::make_pair(unsigned(r), entry.first));
                ASSERT_TRUE(found != expected.end()) << r << ", " << entry.first;
                EXPECT_NEAR(0.0, std::abs(found->second - entry.second), 1e-12 * (1.0 + std::abs(found->second)));
            }
        EXPECT_EQ(expected.size(), count);
        EXPECT_GT(count, 0u);
    }

    // The PEC face must come before the build start, which turns the collected face normals into
    // nodal frames and fixed slots before any generator runs.
    void FramedNode()
    {
        std::vector<int> pec = {1, 3, 2};
        modeler->GeneratePECElement(pec); // the whole face gets the frame of normal (0, 0, 1)
        StartBuild();
    }
};

} // namespace

TEST_F(Generators, FarFieldTakesTheBoundaryFrameAndTheAxisymmetricRotation)
{
    // The rotations are applied in the generator's order: boundary frame (HO_TKT) first, then the
    // axisymmetric one (Axisym_TKT).
    Option("Ea3D");
    std::vector<int> pec = {1, 2, 4}; // framed nodes are fully fixed in this mode
    modeler->GeneratePECElement(pec);
    StartBuild();
    std::vector<int> ids = FaceIds();
    auto nodes = Nodes(ids);
    // The far field is built without properties, so the frequency is given to it directly.
    Oxlume::FarField_2nd element(boost::shared_ptr<Oxlume::Properties>(), &nodes);
    element.SetFrequency(modeler->frequency);
    Vector<int> e;
    Matrix<cd> k;
    element.GetEquationIdVector(e);
    element.GetStiffMatrix(k);
    modeler->HO_TKT(ids, k);
    modeler->Axisym_TKT(ids, k);
    modeler->GenerateFarFieldElement(face);
    ExpectSystem(Expected(e, k));
    // Only entry 0 is checked; the far field is expected to add nothing there.
    EXPECT_TRUE(modeler->rightHandSide[0] == cd(0, 0));
}

// Outside the axisymmetric mode only the boundary-frame rotation applies.
TEST_F(Generators, ImpedanceFaceReadsItsCoefficientAndIsRotated)
{
    FramedNode();
    std::vector<int> ids = FaceIds();
    auto nodes = Nodes(ids);
    Oxlume::GenericRobin_2nd element(model->GetProperties(2), &nodes);
    Vector<int> e;
    Matrix<cd> k;
    element.GetEquationIdVector(e);
    element.GetStiffMatrix(k);
    modeler->HO_TKT(ids, k);
    modeler->GenerateGenericRobinElement(face, 2);
    ExpectSystem(Expected(e, k));
}

TEST_F(Generators, CoaxialPortAddsMatrixAndExcitation)
{
    // (a PEC frame on the port face would fix exactly the in-plane components the TEM mode excites)
    StartBuild();
    modeler->GenerateCoaxPortTEMElement(face, 3);
    std::vector<int> ids = FaceIds();
    auto nodes = Nodes(ids);
    Oxlume::CoaxialPortTEM_2nd element(model->GetProperties(3), &nodes);
    Vector<int> e;
    Matrix<cd> k;
    Vector<cd> f;
    element.GetEquationIdVector(e);
    element.GetStiffMatrix(k);
    element.GetResidualVector(f);
    modeler->HO_TKT(ids, k);
    modeler->HO_TR(ids, f);
    ExpectSystem(Expected(e, k));
    // Rows of fixed equations are dropped, as the generator drops them.
    Vector<cd> b(modeler->freeEquationCount);
    for (std::size_t i = 0; i < e.size(); ++i)
        if (e[i] < modeler->freeEquationCount)
            b[e[i]] += f[i];
    double norm = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i)
    {
        EXPECT_NEAR(0.0, std::abs(b[i] - modeler->rightHandSide[i]), 1e-12 * (1.0 + std::abs(b[i])));
        norm += std::abs(b[i]);
    }
    EXPECT_GT(norm, 0.0);
    // Doubling is exact in floating point, so both orders round the same product and exact
    // equality holds.
    EXPECT_EQ(5e9 * 2.0 * 3.141592653589793, (*model->GetProperties(3))(Oxlume::FREQUENCY));
}

TEST_F(Generators, SourceFillsOnlyTheRightHandSideAndVolumeOnlyTheMatrix)
{
    FramedNode();
    modeler->GenerateSourceElement(tet, 1);
    // A source writes no matrix entry, so row 0 stays empty.
    EXPECT_TRUE(modeler->systemMatrix.Rows()[0].empty());
    std::vector<int> ids = VolumeIds();
    auto nodes = Nodes(ids);
    Oxlume::JSource_2nd element(model->GetProperties(1), &nodes);
    Vector<int> e;
    Vector<cd> f;
    element.GetEquationIdVector(e);
    element.GetResidualVector(f);
    modeler->HO_TR(ids, f);
    Vector<cd> b(modeler->freeEquationCount);
    for (std::size_t i = 0; i < e.size(); ++i)
        if (e[i] < modeler->freeEquationCount)
            b[e[i]] += f[i];
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_NEAR(0.0, std::abs(b[i] - modeler->rightHandSide[i]), 1e-12 * (1.0 + std::abs(b[i])));

    Vector<cd> before = modeler->rightHandSide;
    // The volume element must leave the right-hand side the source wrote untouched.
    modeler->GenerateVolumeElement(tet, 1);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], modeler->rightHandSide[i]);
    Oxlume::VolumeElement_2nd volume(model->GetProperties(1), &nodes);
    // 1.0 matches the generator when no Sg slot is fixed; the singular-corner test shows 0.0 once
    // one is.
    volume.SetPeso(1.0);
    Matrix<cd> k;
    volume.GetEquationIdVector(e);
    volume.GetStiffMatrix(k);
    modeler->HO_TKT(ids, k);
    ExpectSystem(Expected(e, k));
}

// In the axisymmetric mode only the azimuthal components are unknowns: the source's right-hand side
// at each node is the projection of its Cartesian right-hand side on that node's direction
// phi = (-z, 0, x) / sqrt(x^2 + z^2).
TEST_F(Generators, SourceIsProjectedOnTheAzimuthalDirections)
{
    std::vector<int> ids = VolumeIds();
    auto nodes = Nodes(ids);
    // The element is built before the mode changes, and reads no frame.
    Oxlume::JSource_2nd element(model->GetProperties(1), &nodes);
    Option("Ea3D");
    StartBuild();
    modeler->GenerateSourceElement(tet, 1);
    Vector<int> e;
    Vector<cd> f;
    element.GetEquationIdVector(e);
    element.GetResidualVector(f);
    // f is blocked by component: x of node i at i, y at i + m, z at i + 2m. The same layout holds
    // for two nodes in HO_TR, where m = 2.
    std::size_t const m = ids.size();
    Vector<cd> b(modeler->freeEquationCount);
    for (std::size_t i = 0; i < m; ++i)
    {
        Oxlume::Node const& node = *nodes[i];
        // Example: node 1 at (0.02, 0, 0) gives r = 0.02 and phi = (0, 0, 1), so only its z entry
        // f[i + 2m] reaches b.
        double r = std::sqrt(node[0] * node[0] + node[2] * node[2]);
        // e[i] is the node's first slot, the only one left free in this mode.
        ASSERT_LT(e[i], modeler->freeEquationCount); // the azimuthal slot is free
        b[e[i]] += f[i] * (-node[2] / r) + f[i + 2 * m] * (node[0] / r);
    }
    double norm = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i)
    {
        EXPECT_NEAR(0.0, std::abs(b[i] - modeler->rightHandSide[i]), 1e-12 * (1.0 + std::abs(b[i]))) << i;
        norm += std::abs(b[i]);
    }
    EXPECT_GT(norm, 0.0);
}

TEST_F(Generators, SingularCornerSwitchesTheRegularisationOff)
{
    StartBuild();
    // Fixing the Sg slot of node 3 after the build start makes the generator use weight 0. No
    // frame exists, so k needs no rotation.
    modeler->FixDof(3, Oxlume::Sg, 1.0);
    modeler->GenerateVolumeElement(tet, 1);
    std::vector<int> ids = VolumeIds();
    auto nodes = Nodes(ids);
    Oxlume::VolumeElement_2nd volume(model->GetProperties(1), &nodes);
    volume.SetPeso(0.0);
    Vector<int> e;
    Matrix<cd> k;
    volume.GetEquationIdVector(e);
    volume.GetStiffMatrix(k);
    ExpectSystem(Expected(e, k));
}

TEST_F(Generators, CurvedModeWithAnotherOrderIsRefused)
{
    StartBuild();
    // QE curved faces come only in second order; asking for a third-order one must throw before
    // anything is assembled.
    Option("QE");
    Option("3rd");
    EXPECT_THROW(modeler->GenerateFarFieldElement(face), std::invalid_argument);
    EXPECT_THROW(modeler->GenerateProjectionCoaxPortTEM(face, 3), std::invalid_argument);
}

TEST_F(Generators, ElementsInSequenceCarryNothingOverFromEachOther)
{
    // A far-field face writes only its diagonal component blocks and a port face only some of its
    // right-hand side: after a volume element and a source element, the rest must be zero again.
    StartBuild();
    // Four generators write into one system in sequence; the expected system below is the sum of
    // their separate contributions.
    modeler->GenerateVolumeElement(tet, 1);
    modeler->GenerateSourceElement(tet, 1);
    modeler->GenerateFarFieldElement(face);
    modeler->GenerateCoaxPortTEMElement(face, 3);

    std::vector<int> volumeIds = VolumeIds(), faceIds = FaceIds();
    auto volumeNodes = Nodes(volumeIds), faceNodes = Nodes(faceIds);
    std::map<std::pair<unsigned, unsigned>, cd> expected;
    Vector<cd> b(modeler->freeEquationCount);
    // The flags choose which contributions of an element are summed. With no frame set, no
    // rotation is applied, and rows of fixed equations are filtered as in Expected.
    auto add = [&](Oxlume::Element& element, bool matrix, bool vector) {
        Vector<int> e;
        Matrix<cd> k;
        Vector<cd> f;
        element.GetEquationIdVector(e);
        if (matrix)
        {
            element.GetStiffMatrix(k);
            for (auto const& entry : Expected(e, k))
                expected[entry.first] += entry.second;
        }
        if (vector)
        {
            element.GetResidualVector(f);
            for (std::size_t i = 0; i < e.size(); ++i)
                if (e[i] < modeler->freeEquationCount)
                    b[e[i]] += f[i];
        }
    };
    Oxlume::VolumeElement_2nd volume(model->GetProperties(1), &volumeNodes);
    volume.SetPeso(1.0);
    add(volume, true, false);
    Oxlume::JSource_2nd source(model->GetProperties(1), &volumeNodes);
    add(source, false, true);
    // The far field contributes only its matrix, and the source only its right-hand side.
    Oxlume::FarField_2nd farField(boost::shared_ptr<Oxlume::Properties>(), &faceNodes);
    farField.SetFrequency(modeler->frequency);
    add(farField, true, false);
    Oxlume::CoaxialPortTEM_2nd port(model->GetProperties(3), &faceNodes);
    // The port adds both matrix and excitation.
    add(port, true, true);

    ExpectSystem(expected);
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_NEAR(0.0, std::abs(b[i] - modeler->rightHandSide[i]), 1e-12 * (1.0 + std::abs(b[i]))) << i;
}
