#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "volume_test_support.h"

using namespace Oxlume;
using ElementTest::Vec3;
using ElementTest::VolumeCase;
using ElementTest::VolumeKind;

namespace {

typedef std::complex<double> Complex;

const double kOmega = 2.0 * 3.141592653589793 * 3.0e8;
const VolumeKind kAllKinds[] = {ElementTest::First, ElementTest::Second, ElementTest::Third, ElementTest::Fourth,
                                ElementTest::SecondCurved};
const Vec3 kSkewTetra[4] = {{{0.01, 0.02, -0.01}}, {{0.05, 0.01, 0.0}}, {{0.02, 0.06, 0.01}}, {{0.015, 0.025, 0.04}}};

struct Field {
    Vector<Complex> hx, hy, hz;
};

Field NodalH(VolumeCase& c, VolumeKind kind)
{
    Field f;
    f.hx.assign(3, Complex(9.0, 9.0));  // any size on entry; replaced
    c.Make(kind)->CalculateDerivatives(f.hx, f.hy, f.hz);
    return f;
}

} // namespace

// E = (0, 0, x): curl E = (0, -1, 0), so H = (0, -1/(j omega mu), 0) = (0, j/(omega mu), 0) at
// every node, for every order and for a lossy permeability; a uniform field gives H = 0.
TEST(NodalMagneticField, LinearAndUniformFields)
{
    const double muReal = 2.0, muImag = 0.5;
    const Complex mu(VACUUM_PERMEABILITY * muReal, VACUUM_PERMEABILITY * muImag);
    const Complex expected = Complex(0.0, 1.0) / (kOmega * mu);
    for (VolumeKind kind : kAllKinds) {
        VolumeCase c;
        c.m.SetMaterial(kOmega, 1.0, 0.0, 0.0, muReal, muImag);
        c.AddNodes(ElementTest::NominalNodes(ElementTest::ShapeOrder(kind), kSkewTetra));
        for (auto const& node : c.nodes)
            c.m.SetField(*node, 0.0, 0.0, (*node)[0]);
        Field f = NodalH(c, kind);
        std::size_t const n = c.nodes.size();
        ASSERT_EQ(f.hx.size(), n);
        ASSERT_EQ(f.hy.size(), n);
        ASSERT_EQ(f.hz.size(), n);
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_LT(std::abs(f.hx[j]), 1e-9 * std::abs(expected)) << ElementTest::KindName(kind) << " node " << j;
            EXPECT_LT(std::abs(f.hy[j] - expected), 1e-9 * std::abs(expected)) << ElementTest::KindName(kind);
            EXPECT_LT(std::abs(f.hz[j]), 1e-9 * std::abs(expected)) << ElementTest::KindName(kind);
        }

        for (auto const& node : c.nodes)
            c.m.SetField(*node, Complex(1.0, 2.0), -3.0, Complex(0.0, 0.5));
        Field u = NodalH(c, kind);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_LT(std::abs(u.hx[j]) + std::abs(u.hy[j]) + std::abs(u.hz[j]), 1e-9 * std::abs(expected));
    }
}

// A quadratic field has a curl that varies over the element: the nodal values of each order
// are the exact curl at the nodes for orders that reproduce the field (2 and up), and they do
// not depend on the orientation of the corner order.
TEST(NodalMagneticField, QuadraticFieldAndOrientation)
{
    // E = (y^2, 0, x z): curl E = (0, -z, -2y).
    auto fill = [](VolumeCase& c) {
        for (auto const& node : c.nodes) {
            double const x = (*node)[0], y = (*node)[1], z = (*node)[2];
            c.m.SetField(*node, y * y, 0.0, x * z);
        }
    };
    const Complex factor = 1.0 / (Complex(0.0, kOmega) * VACUUM_PERMEABILITY);
    for (VolumeKind kind : {ElementTest::Second, ElementTest::Third, ElementTest::Fourth, ElementTest::SecondCurved}) {
        int const order = ElementTest::ShapeOrder(kind);
        VolumeCase c;
        c.m.SetMaterial(kOmega);
        c.AddNodes(ElementTest::NominalNodes(order, kSkewTetra));
        fill(c);
        Field f = NodalH(c, kind);
        for (std::size_t j = 0; j < c.nodes.size(); ++j) {
            double const y = (*c.nodes[j])[1], z = (*c.nodes[j])[2];
            double const tolerance = 1e-8 * std::abs(factor) * 0.1;
            EXPECT_LT(std::abs(f.hx[j]), tolerance);
            EXPECT_LT(std::abs(f.hy[j] - (-z) * factor), tolerance) << ElementTest::KindName(kind) << " " << j;
            EXPECT_LT(std::abs(f.hz[j] - (-2.0 * y) * factor), tolerance) << ElementTest::KindName(kind) << " " << j;
        }

        // Corners 0 and 3 exchanged: the same field values at the same physical nodes.
        const Vec3 swapped[4] = {kSkewTetra[3], kSkewTetra[1], kSkewTetra[2], kSkewTetra[0]};
        VolumeCase r;
        r.m.SetMaterial(kOmega);
        r.AddNodes(ElementTest::NominalNodes(order, swapped));
        fill(r);
        Field g = NodalH(r, kind);
        for (std::size_t p = 0; p < r.nodes.size(); ++p) {
            for (std::size_t q = 0; q < c.nodes.size(); ++q) {
                double d = 0.0;
                for (int a = 0; a < 3; ++a)
                    d += std::fabs((*r.nodes[p])[a] - (*c.nodes[q])[a]);
                if (d < 1e-15) {
                    EXPECT_LT(std::abs(g.hy[p] - f.hy[q]) + std::abs(g.hz[p] - f.hz[q]), 1e-9 * std::abs(factor));
                }
            }
        }
    }
}

// Order 1: the curl is constant, so the four nodal values are equal.
TEST(NodalMagneticField, FirstOrderValuesEqual)
{
    VolumeCase c;
    c.m.SetMaterial(kOmega);
    c.AddNodes(ElementTest::NominalNodes(1, kSkewTetra));
    const Complex values[4][3] = {{1.0, 2.0, 3.0}, {Complex(0, 1), -1.0, 0.5}, {2.0, 0.0, -2.0}, {0.1, 0.2, Complex(0.3, 4)}};
    for (int i = 0; i < 4; ++i)
        c.m.SetField(*c.nodes[i], values[i][0], values[i][1], values[i][2]);
    Field f = NodalH(c, ElementTest::First);
    for (int j = 1; j < 4; ++j) {
        EXPECT_EQ(f.hx[j], f.hx[0]);
        EXPECT_EQ(f.hy[j], f.hy[0]);
        EXPECT_EQ(f.hz[j], f.hz[0]);
    }
    EXPECT_GT(std::abs(f.hx[0]), 0.0);
}

// On a curved tetrahedron (middle nodes off their edges) a field linear in x, y, z is exactly what
// the element interpolates (the map itself is in the span of its shape functions), so its nodal H
// is the exact, constant curl at every node, through the derivatives of the curved map. The straight
// tetrahedron through the corners reads the same nodal values as a different field.
TEST(NodalMagneticField, CurvedElementGivesTheCurlOnItsOwnGeometry)
{
    // E = A x + b: curl E = (A_zy - A_yz, A_xz - A_zx, A_yx - A_xy).
    const Complex A[3][3] = {{1.0, Complex(2.0, 1.0), -0.5}, {0.3, -1.0, 4.0}, {Complex(0.0, 2.0), 0.7, 0.2}};
    const Complex b[3] = {0.1, Complex(0.0, -0.3), 2.0};
    const Complex factor = 1.0 / (Complex(0.0, kOmega) * VACUUM_PERMEABILITY);
    const Complex curl[3] = {(A[2][1] - A[1][2]) * factor, (A[0][2] - A[2][0]) * factor, (A[1][0] - A[0][1]) * factor};

    // Middle nodes moved off their edges by 6 to 12 % of the element's size, each another way.
    std::vector<Vec3> positions = ElementTest::NominalNodes(2, kSkewTetra);
    const double moves[6][3] = {{0.004, -0.003, 0.002}, {-0.002, 0.005, 0.003}, {0.003, 0.002, -0.004},
                                {-0.004, 0.002, 0.001}, {0.002, -0.002, 0.005}, {0.001, 0.004, -0.003}};
    for (int m = 0; m < 6; ++m)
        for (int d = 0; d < 3; ++d)
            positions[4 + m][d] += moves[m][d];
    VolumeCase c;
    c.m.SetMaterial(kOmega);
    c.AddNodes(positions);
    for (auto const& node : c.nodes) {
        Complex e[3];
        for (int r = 0; r < 3; ++r)
            e[r] = A[r][0] * (*node)[0] + A[r][1] * (*node)[1] + A[r][2] * (*node)[2] + b[r];
        c.m.SetField(*node, e[0], e[1], e[2]);
    }

    const double scale = std::abs(curl[0]) + std::abs(curl[1]) + std::abs(curl[2]);
    Field curved = NodalH(c, ElementTest::SecondCurved);
    Field straight = NodalH(c, ElementTest::Second);
    ASSERT_EQ(curved.hx.size(), 10u);
    double straightError = 0.0;
    for (std::size_t j = 0; j < 10; ++j) {
        EXPECT_LT(std::abs(curved.hx[j] - curl[0]) + std::abs(curved.hy[j] - curl[1]) + std::abs(curved.hz[j] - curl[2]),
                  1e-9 * scale)
            << "node " << j;
        straightError = std::max(straightError, std::abs(straight.hx[j] - curl[0]) + std::abs(straight.hy[j] - curl[1]) +
                                                    std::abs(straight.hz[j] - curl[2]));
    }
    // The map is genuinely curved: read as straight, the same values give another curl.
    EXPECT_GT(straightError, 0.1 * scale);
}

// A middle node a quarter of the way along its straight edge makes the Jacobian vanish at the
// corner next to it: no finite derivatives there, so the element refuses rather than give H = inf.
TEST(NodalMagneticField, CurvedElementRefusesANodeWithoutJacobian)
{
    const Vec3 unit[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
    std::vector<Vec3> positions = ElementTest::NominalNodes(2, unit);
    positions[4] = {{0.25, 0.0, 0.0}};
    VolumeCase c;
    c.m.SetMaterial(kOmega);
    c.AddNodes(positions);
    for (auto const& node : c.nodes)
        c.m.SetField(*node, 0.0, 0.0, (*node)[0]);
    try {
        NodalH(c, ElementTest::SecondCurved);
        ADD_FAILURE() << "no refusal";
    } catch (std::invalid_argument const& e) {
        EXPECT_NE(std::string(e.what()).find("zero Jacobian determinant at its node 1,"), std::string::npos) << e.what();
    }
}
