#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "volume_test_support.h"

using namespace Oxlume;
using ElementTest::Vec3;
using ElementTest::VolumeCase;
using ElementTest::VolumeKind;

namespace {

typedef std::complex<double> Complex;

const double kOmega = 2.0 * 3.141592653589793 * 1.0e9;
const VolumeKind kAllKinds[] = {ElementTest::First, ElementTest::Second, ElementTest::Third, ElementTest::Fourth,
                                ElementTest::SecondCurved};

const Vec3 kUnitTetra[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
// A skewed, positively oriented tetrahedron of about centimetre size.
const Vec3 kSkewTetra[4] = {{{0.01, 0.02, -0.01}}, {{0.05, 0.01, 0.0}}, {{0.02, 0.06, 0.01}}, {{0.015, 0.025, 0.04}}};

void ExpectComplexNear(Complex actual, Complex expected, double relative, std::string const& what)
{
    double const scale = std::max(std::abs(expected), 1e-300);
    EXPECT_LE(std::abs(actual - expected), relative * scale) << what << ": " << actual << " vs " << expected;
}

double MaxAbs(Matrix<Complex> const& K)
{
    double m = 0.0;
    for (unsigned int p = 0; p < K.RowCount(); ++p)
        for (unsigned int q = 0; q < K.ColumnCount(); ++q)
            m = std::max(m, std::abs(K(p, q)));
    return m;
}

// Bilinear form u^T K v of two nodal fields (component-major vectors).
Complex Bilinear(Matrix<Complex> const& K, std::vector<Complex> const& u, std::vector<Complex> const& v)
{
    Complex sum(0.0, 0.0);
    for (unsigned int p = 0; p < K.RowCount(); ++p)
        for (unsigned int q = 0; q < K.ColumnCount(); ++q)
            sum += u[p] * K(p, q) * v[q];
    return sum;
}

// Nodal values, component-major, of the linear field E(x) = G x + e0.
std::vector<Complex> LinearField(Element::NodesArrayType const& nodes, Complex const G[3][3], Complex const e0[3])
{
    std::size_t const n = nodes.size();
    std::vector<Complex> values(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        Node const& node = *nodes[i];
        for (int a = 0; a < 3; ++a)
            values[a * n + i] = e0[a] + G[a][0] * node[0] + G[a][1] * node[1] + G[a][2] * node[2];
    }
    return values;
}

} // namespace

// Unit tetrahedron in vacuum, order 1: the closed-form entries with the switch on (any value but
// zero, NaN included) and off (0.0 and -0.0).
TEST(VolumeElementFirst, ClosedFormUnitTetrahedron)
{
    const double mu0 = VACUUM_PERMEABILITY;
    const double w2e = kOmega * kOmega * VACUUM_PERMITTIVITY;
    const unsigned int x = 0, y = 4;  // row offsets of the x and y components (n = 4)
    const double onValues[] = {1.0, std::numeric_limits<double>::quiet_NaN(), 0.5};
    for (double peso : onValues) {
        VolumeCase c;
        c.m.SetMaterial(kOmega);
        c.AddNodes(ElementTest::NominalNodes(1, kUnitTetra));
        Matrix<Complex> K = c.Matrix(ElementTest::First, peso);
        ASSERT_EQ(K.RowCount(), 12u);
        ASSERT_EQ(K.ColumnCount(), 12u);
        ExpectComplexNear(K(x + 0, x + 0), Complex(3.0 / (6.0 * mu0) - w2e / 60.0, 0.0), 1e-13, "K(x0,x0)");
        ExpectComplexNear(K(x + 0, x + 1), Complex(-1.0 / (6.0 * mu0) - w2e / 120.0, 0.0), 1e-13, "K(x0,x1)");
        ExpectComplexNear(K(x + 1, y + 2), Complex(1.0 / (6.0 * mu0), 0.0), 1e-13, "K(x1,y2)");
        ExpectComplexNear(K(x + 1, y + 0), Complex(-1.0 / (6.0 * mu0), 0.0), 1e-13, "K(x1,y0)");
    }
    const double offValues[] = {0.0, -0.0};
    for (double peso : offValues) {
        VolumeCase c;
        c.m.SetMaterial(kOmega);
        c.AddNodes(ElementTest::NominalNodes(1, kUnitTetra));
        Matrix<Complex> K = c.Matrix(ElementTest::First, peso);
        // The x-gradient of L1 enters only the divergence term.
        ExpectComplexNear(K(x + 1, x + 1), Complex(-w2e / 60.0, 0.0), 1e-13, "K(x1,x1) off");
        ExpectComplexNear(K(x + 0, y + 1), Complex(1.0 / (6.0 * mu0), 0.0), 1e-13, "K(x0,y1) off");
        ExpectComplexNear(K(x + 1, y + 2), Complex(0.0, 0.0), 1e-13, "K(x1,y2) off");
    }
}

// Losses enter with a plus sign: Im eps_c = eps0 eps'' + sigma / omega, and mu'' in 1/mu.
TEST(VolumeElementFirst, LossyMaterialCoefficients)
{
    VolumeCase c;
    const double epsR = 2.5, epsI = 0.3, sigma = 0.02, muR = 1.5, muI = 0.4;
    c.m.SetMaterial(kOmega, epsR, epsI, sigma, muR, muI);
    c.AddNodes(ElementTest::NominalNodes(1, kUnitTetra));
    Matrix<Complex> K = c.Matrix(ElementTest::First, 1.0);
    const Complex eps(VACUUM_PERMITTIVITY * epsR, VACUUM_PERMITTIVITY * epsI + sigma / kOmega);
    const Complex mu(VACUUM_PERMEABILITY * muR, VACUUM_PERMEABILITY * muI);
    ExpectComplexNear(K(0, 0), (1.0 / 6.0) * 3.0 / mu - kOmega * kOmega * eps / 60.0, 1e-13, "lossy K(x0,x0)");
    ExpectComplexNear(K(1, 1), (1.0 / 6.0) / mu - kOmega * kOmega * eps / 60.0, 1e-13, "lossy K(x1,x1)");
    EXPECT_LT(K(1, 1).imag(), 0.0);  // both loss terms make the diagonal's imaginary part negative
}

// Every class gives an exactly symmetric matrix, for both switch states and a lossy material.
TEST(VolumeElements, ExactlySymmetric)
{
    for (VolumeKind kind : kAllKinds) {
        for (double peso : {1.0, 0.0}) {
            VolumeCase c;
            c.m.SetMaterial(kOmega, 2.0, 0.1, 0.5, 1.2, 0.05);
            c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kSkewTetra));
            Matrix<Complex> K = c.Matrix(kind, peso);
            unsigned int const size = 3 * static_cast<unsigned int>(c.nodes.size());
            ASSERT_EQ(K.RowCount(), size);
            ASSERT_EQ(K.ColumnCount(), size);
            unsigned int asymmetric = 0;
            bool finite = true;
            for (unsigned int p = 0; p < size; ++p)
                for (unsigned int q = 0; q < size; ++q) {
                    if (K(p, q) != K(q, p))
                        ++asymmetric;
                    finite = finite && std::isfinite(K(p, q).real()) && std::isfinite(K(p, q).imag());
                }
            EXPECT_EQ(asymmetric, 0u) << ElementTest::KindName(kind) << " peso " << peso;
            EXPECT_TRUE(finite) << ElementTest::KindName(kind);
        }
    }
}

// Listing the corners in another order (other nodes following the canonical order) only permutes
// rows and columns; an odd permutation reverses the orientation.
TEST(VolumeElements, InvariantUnderCornerReordering)
{
    const int permutations[][4] = {{1, 0, 2, 3}, {2, 3, 0, 1}, {3, 1, 2, 0}};
    for (VolumeKind kind : kAllKinds) {
        int const order = ElementTest::ShapeOrder(kind);
        std::vector<std::array<int, 4> > const& indices = TetraNodeIndices(order);
        std::size_t const n = indices.size();
        VolumeCase reference;
        reference.m.SetMaterial(kOmega, 3.0, 0.2, 0.1, 1.0, 0.0);
        reference.AddNodes(ElementTest::NominalNodes(order, kSkewTetra));
        Matrix<Complex> K = reference.Matrix(kind, 1.0);
        double const scale = MaxAbs(K);
        for (auto const& perm : permutations) {
            Vec3 corners[4];
            for (int v = 0; v < 4; ++v)
                corners[v] = kSkewTetra[perm[v]];
            VolumeCase permuted;
            permuted.m.SetMaterial(kOmega, 3.0, 0.2, 0.1, 1.0, 0.0);
            permuted.AddNodes(ElementTest::NominalNodes(order, corners));
            Matrix<Complex> Kp = permuted.Matrix(kind, 1.0);
            // Node p of the permuted list has barycentric index[v] on corner perm[v] of the original.
            std::vector<std::size_t> map(n);
            for (std::size_t p = 0; p < n; ++p) {
                std::array<int, 4> original = {{0, 0, 0, 0}};
                for (int v = 0; v < 4; ++v)
                    original[perm[v]] = indices[p][v];
                for (std::size_t q = 0; q < n; ++q)
                    if (indices[q] == original)
                        map[p] = q;
            }
            double worst = 0.0;
            for (std::size_t a = 0; a < 3; ++a)
                for (std::size_t b = 0; b < 3; ++b)
                    for (std::size_t p = 0; p < n; ++p)
                        for (std::size_t q = 0; q < n; ++q)
                            worst = std::max(worst, std::abs(Kp(a * n + p, b * n + q) - K(a * n + map[p], b * n + map[q])));
            EXPECT_LT(worst, 1e-11 * scale) << ElementTest::KindName(kind);
        }
    }
}

// All orders reproduce linear fields exactly and integrate their products exactly, so the
// bilinear form of two linear fields is the same for every class (both switch states).
TEST(VolumeElements, OrdersAgreeOnLinearFields)
{
    const Complex G1[3][3] = {{Complex(1.0, 0.5), 2.0, -1.0}, {0.3, Complex(-2.0, 1.0), 0.7}, {1.5, 0.2, Complex(0.4, -0.3)}};
    const Complex e1[3] = {Complex(0.1, 0.2), -0.3, 0.05};
    const Complex G2[3][3] = {{-0.5, 1.0, Complex(0.0, 2.0)}, {1.0, 0.5, -0.25}, {Complex(0.3, 0.3), -1.0, 2.0}};
    const Complex e2[3] = {0.2, Complex(0.0, -0.1), 0.4};
    for (double peso : {1.0, 0.0}) {
        Complex reference;
        bool first = true;
        for (VolumeKind kind : kAllKinds) {
            VolumeCase c;
            c.m.SetMaterial(kOmega, 4.0, 0.5, 1.0, 2.0, 0.1);
            c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kSkewTetra));
            Matrix<Complex> K = c.Matrix(kind, peso);
            Complex const value = Bilinear(K, LinearField(c.nodes, G1, e1), LinearField(c.nodes, G2, e2));
            if (first) {
                reference = value;
                first = false;
                // The curl and mass parts are of comparable size here, so a wrong term shows.
                EXPECT_GT(std::abs(value), 0.0);
            } else {
                ExpectComplexNear(value, reference, 1e-10,
                                  std::string("order ") + ElementTest::KindName(kind) + " peso " + std::to_string(peso));
            }
        }
    }
}

// The curved class on a straight tetrahedron with midpoint edge nodes equals the straight class,
// and a negatively oriented listing gives the same matrix (weights use |det J|).
TEST(VolumeElementCurved, EqualsStraightAndOrientationFree)
{
    for (double peso : {1.0, 0.0}) {
        VolumeCase c;
        c.m.SetMaterial(kOmega, 2.0, 0.1, 0.3, 1.5, 0.2);
        c.AddNodes(ElementTest::NominalNodes(2, kSkewTetra));
        Matrix<Complex> straight = c.Matrix(ElementTest::Second, peso);
        Matrix<Complex> curved = c.Matrix(ElementTest::SecondCurved, peso);
        double const scale = MaxAbs(straight);
        for (unsigned int p = 0; p < 30; ++p)
            for (unsigned int q = 0; q < 30; ++q)
                ASSERT_LT(std::abs(curved(p, q) - straight(p, q)), 1e-12 * scale) << p << "," << q;

        // Corners 1 and 2 exchanged: negative orientation; the node list follows the canonical
        // order, so the edge nodes 4 (0-1) <-> 6 (2-0) and 8 (1-3) <-> 9 (2-3) swap places and
        // node 5 (1-2) keeps its place.
        Vec3 swapped[4] = {kSkewTetra[0], kSkewTetra[2], kSkewTetra[1], kSkewTetra[3]};
        VolumeCase r;
        r.m.SetMaterial(kOmega, 2.0, 0.1, 0.3, 1.5, 0.2);
        r.AddNodes(ElementTest::NominalNodes(2, swapped));
        Matrix<Complex> reversed = r.Matrix(ElementTest::SecondCurved, peso);
        const unsigned int map[10] = {0, 2, 1, 3, 6, 5, 4, 7, 9, 8};
        for (unsigned int a = 0; a < 3; ++a)
            for (unsigned int b = 0; b < 3; ++b)
                for (unsigned int p = 0; p < 10; ++p)
                    for (unsigned int q = 0; q < 10; ++q)
                        ASSERT_LT(std::abs(reversed(a * 10 + p, b * 10 + q) - curved(a * 10 + map[p], b * 10 + map[q])),
                                  1e-12 * scale);
    }
}

// A curved tetrahedron with one bulging edge: still exactly symmetric, finite, and different
// from the straight element on the same corners.
TEST(VolumeElementCurved, BulgingEdgeChangesMatrix)
{
    VolumeCase c;
    c.m.SetMaterial(kOmega);
    std::vector<Vec3> positions = ElementTest::NominalNodes(2, kUnitTetra);
    positions[5] = {{0.6, 0.6, 0.0}};  // middle node of edge 1-2 pushed outwards
    c.AddNodes(positions);
    Matrix<Complex> curved = c.Matrix(ElementTest::SecondCurved, 1.0);
    Matrix<Complex> straight = c.Matrix(ElementTest::Second, 1.0);
    double difference = 0.0;
    for (unsigned int p = 0; p < 30; ++p)
        for (unsigned int q = 0; q < 30; ++q) {
            ASSERT_EQ(curved(p, q), curved(q, p));
            difference = std::max(difference, std::abs(curved(p, q) - straight(p, q)));
        }
    EXPECT_GT(difference, 1e-3 * MaxAbs(straight));
}

// Component-major equation ids: cEx of every node, then cEy, then cEz; the vector comes back
// with exactly 3n entries whatever its size on entry.
TEST(VolumeElements, EquationIdsComponentMajor)
{
    for (VolumeKind kind : kAllKinds) {
        VolumeCase c;
        c.m.SetMaterial(kOmega);
        c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kUnitTetra));
        c.nodes[0]->GetDof(0)->SetEquationId(7);
        c.nodes[0]->GetDof(1)->SetEquationId(8);
        c.nodes[0]->GetDof(2)->SetEquationId(6);
        c.nodes[0]->GetDof(2)->FixDof();  // fixed ones are listed like any other
        std::size_t const n = c.nodes.size();
        for (std::size_t initial : {std::size_t(0), 3 * n + 5}) {
            Vector<int> ids(initial, -1);
            c.Make(kind)->GetEquationIdVector(ids);
            ASSERT_EQ(ids.size(), 3 * n);
            EXPECT_EQ(ids[0], 7);
            EXPECT_EQ(ids[n], 8);
            EXPECT_EQ(ids[2 * n], 6);
            for (std::size_t i = 1; i < n; ++i) {
                EXPECT_EQ(ids[i], static_cast<int>(3 * i));
                EXPECT_EQ(ids[n + i], static_cast<int>(3 * i + 1));
                EXPECT_EQ(ids[2 * n + i], static_cast<int>(3 * i + 2));
            }
        }
        // Slots the volume classes do not override keep the base behaviour.
        boost::shared_ptr<Element> element = c.Make(kind);
        EXPECT_EQ(element->getPortNumber(), 0.0);
        EXPECT_EQ(element->getProjection(), Complex(0.0, 0.0));
        Vector<Complex> rhs;
        element->GetResidualVector(rhs);
        EXPECT_TRUE(rhs.empty());
    }
}

// Inputs that would give a non-finite matrix or an out-of-range read raise std::invalid_argument
// naming the cause.
TEST(VolumeElements, InvalidInputRaises)
{
    struct Case {
        char const* name;
        double omega, muReal, muImag;
        char const* message;
    };
    const Case cases[] = {{"zero frequency", 0.0, 1.0, 0.0, "angular frequency"},
                          {"zero permeability", kOmega, 0.0, 0.0, "magnetic permeability"}};
    for (VolumeKind kind : kAllKinds) {
        for (Case const& k : cases) {
            VolumeCase c;
            c.m.SetMaterial(k.omega, 1.0, 0.0, 0.0, k.muReal, k.muImag);
            c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kUnitTetra));
            boost::shared_ptr<Element> element = c.Make(kind);
            element->SetPeso(1.0);
            Matrix<Complex> K;
            try {
                element->GetStiffMatrix(K);
                ADD_FAILURE() << k.name << " accepted by " << ElementTest::KindName(kind);
            } catch (std::invalid_argument const& e) {
                EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
            }
            Vector<Complex> hx, hy, hz;
            EXPECT_THROW(element->CalculateDerivatives(hx, hy, hz), std::invalid_argument) << k.name;
        }
        // A property set without any permeability value reads as zero.
        {
            VolumeCase c;
            c.m.Set(FREQUENCY, kOmega);
            c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kUnitTetra));
            Matrix<Complex> K;
            EXPECT_THROW(c.Make(kind)->GetStiffMatrix(K), std::invalid_argument);
        }
        // Empty property set, short node list.
        {
            VolumeCase c;
            c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kUnitTetra));
            c.m.properties.reset();
            EXPECT_THROW(c.Make(kind), std::invalid_argument);
        }
        {
            VolumeCase c;
            c.m.SetMaterial(kOmega);
            c.AddNodes(ElementTest::NominalNodes(1, kUnitTetra));
            c.nodes.pop_back();
            EXPECT_THROW(c.Make(kind), std::invalid_argument);
        }
        // A flat tetrahedron (all corners in one plane).
        {
            const Vec3 flat[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0.3, 0.3, 0}}};
            VolumeCase c;
            c.m.SetMaterial(kOmega);
            c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), flat));
            Matrix<Complex> K;
            EXPECT_THROW(c.Make(kind)->GetStiffMatrix(K), std::invalid_argument) << ElementTest::KindName(kind);
        }
    }
}

TEST(VolumeElements, GeometryRoutines)
{
    VolumeCase c;
    c.m.SetMaterial(kOmega);
    const Vec3 corners[4] = {{{23, 9, 4}}, {{24, 9, 4}}, {{23, 11, 4}}, {{23, 9, 7}}};
    c.AddNodes(ElementTest::NominalNodes(1, corners));
    VolumeElement_1st element(c.m.properties, &c.nodes);
    EXPECT_DOUBLE_EQ(element.Calculate_Volume(), 1.0);  // 1 * 2 * 3 / 6
    EXPECT_DOUBLE_EQ(element.RtoS(0.0, 0.0, 0.0), 5.0);
    double DN[3][4];
    element.Calculate_DN(DN);
    // grad L_i . (P_j - P_0) = delta_ij - delta_i0
    for (int i = 0; i < 4; ++i)
        for (int j = 1; j < 4; ++j) {
            double dot = 0.0;
            for (int a = 0; a < 3; ++a)
                dot += DN[a][i] * (corners[j][a] - corners[0][a]);
            EXPECT_NEAR(dot, (i == j ? 1.0 : 0.0) - (i == 0 ? 1.0 : 0.0), 1e-12);
        }
    // The volume is the absolute value for a negatively oriented listing.
    const Vec3 reversed[4] = {corners[1], corners[0], corners[2], corners[3]};
    VolumeCase r;
    r.m.SetMaterial(kOmega);
    r.AddNodes(ElementTest::NominalNodes(1, reversed));
    EXPECT_DOUBLE_EQ(VolumeElement_1st(r.m.properties, &r.nodes).Calculate_Volume(), 1.0);
}
