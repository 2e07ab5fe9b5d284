#include <cmath>
#include <complex>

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
