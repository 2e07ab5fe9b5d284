#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "elements/curved_geometry.h"
#include "volume_test_support.h"

using namespace Oxlume;
using ElementTest::Vec3;
using ElementTest::VolumeCase;

namespace {

const Vec3 kUnitTetra[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
const Vec3 kSkewTetra[4] = {{{0.01, 0.02, -0.01}}, {{0.05, 0.01, 0.0}}, {{0.02, 0.06, 0.01}}, {{0.015, 0.025, 0.04}}};

struct Points {
    std::vector<double> xi, eta, zeta, w;
    Points() { FillTetraRule(3, xi, eta, zeta, w); }
};

double SignedVolume(Vec3 const P[4])
{
    double a[3], b[3], c[3];
    for (int d = 0; d < 3; ++d) {
        a[d] = P[1][d] - P[0][d];
        b[d] = P[2][d] - P[0][d];
        c[d] = P[3][d] - P[0][d];
    }
    return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
}

} // namespace

TEST(CurvedGeometry, ReferenceDerivativesSumToZero)
{
    Points p;
    Matrix<double> Dxi, Deta, Dzeta;
    NaturalDerivatives3D_2ndQ(Dxi, Deta, Dzeta, p.xi, p.eta, p.zeta);
    ASSERT_EQ(Dxi.RowCount(), 10u);
    ASSERT_EQ(Dxi.ColumnCount(), p.xi.size());
    for (unsigned int k = 0; k < Dxi.ColumnCount(); ++k) {
        double sx = 0, sy = 0, sz = 0;
        for (unsigned int i = 0; i < 10; ++i) {
            sx += Dxi(i, k);
            sy += Deta(i, k);
            sz += Dzeta(i, k);
        }
        EXPECT_NEAR(sx, 0.0, 1e-13);
        EXPECT_NEAR(sy, 0.0, 1e-13);
        EXPECT_NEAR(sz, 0.0, 1e-13);
        double D[6][2];
        CurvedTriangleNaturalDerivatives(p.xi[k], p.eta[k], D);
        double tx = 0, ty = 0;
        for (int i = 0; i < 6; ++i) {
            tx += D[i][0];
            ty += D[i][1];
        }
        EXPECT_NEAR(tx, 0.0, 1e-13);
        EXPECT_NEAR(ty, 0.0, 1e-13);
    }
}

// Unit tetrahedron with midpoint edge nodes: det J = 1 and the x, y, z derivatives are the
// reference derivatives.
TEST(CurvedGeometry, UnitTetrahedronIsIdentityMap)
{
    Points p;
    VolumeCase c;
    c.AddNodes(ElementTest::NominalNodes(2, kUnitTetra));
    std::vector<double> detJ(3, 7.0);
    Calculate_detJ(c.nodes, detJ, p.xi, p.eta, p.zeta);
    ASSERT_EQ(detJ.size(), p.xi.size());
    for (double d : detJ)
        EXPECT_NEAR(d, 1.0, 1e-14);
    Matrix<double> Dxi, Deta, Dzeta, dx, dy, dz;
    NaturalDerivatives3D_2ndQ(Dxi, Deta, Dzeta, p.xi, p.eta, p.zeta);
    LagrangeDerivatives3D_2ndQ(c.nodes, dx, dy, dz, p.xi, p.eta, p.zeta);
    for (unsigned int i = 0; i < 10; ++i)
        for (unsigned int k = 0; k < p.xi.size(); ++k) {
            EXPECT_NEAR(dx(i, k), Dxi(i, k), 1e-13);
            EXPECT_NEAR(dy(i, k), Deta(i, k), 1e-13);
            EXPECT_NEAR(dz(i, k), Dzeta(i, k), 1e-13);
        }
}

// A straight tetrahedron with midpoint edge nodes: det J = 6 V (signed) at every point, the
// derivatives are those of the straight quadratic element, and exchanging two corners negates
// det J but leaves every node's derivatives unchanged.
TEST(CurvedGeometry, StraightTetrahedronAndOrientation)
{
    Points p;
    VolumeCase c;
    c.m.SetMaterial(1.0);
    c.AddNodes(ElementTest::NominalNodes(2, kSkewTetra));
    std::vector<double> detJ;
    Calculate_detJ(c.nodes, detJ, p.xi, p.eta, p.zeta);
    double const sixV = 6.0 * SignedVolume(kSkewTetra);
    ASSERT_GT(sixV, 0.0);
    for (double d : detJ)
        EXPECT_NEAR(d, sixV, 1e-12 * sixV);

    Matrix<double> dx, dy, dz, sx, sy, sz;
    LagrangeDerivatives3D_2ndQ(c.nodes, dx, dy, dz, p.xi, p.eta, p.zeta);
    VolumeElement_2nd straight(c.m.properties, &c.nodes);
    straight.LagrangeDerivatives3D_2nd(sx, sy, sz, p.xi, p.eta, p.zeta);
    for (unsigned int i = 0; i < 10; ++i)
        for (unsigned int k = 0; k < p.xi.size(); ++k) {
            EXPECT_NEAR(dx(i, k), sx(i, k), 1e-9 * 100);
            EXPECT_NEAR(dy(i, k), sy(i, k), 1e-9 * 100);
            EXPECT_NEAR(dz(i, k), sz(i, k), 1e-9 * 100);
        }

    // Corners 1 and 2 exchanged; node j of the new list is node map[j] of the old one.
    const Vec3 swapped[4] = {kSkewTetra[0], kSkewTetra[2], kSkewTetra[1], kSkewTetra[3]};
    const unsigned int map[10] = {0, 2, 1, 3, 6, 5, 4, 7, 9, 8};
    VolumeCase r;
    r.AddNodes(ElementTest::NominalNodes(2, swapped));
    std::vector<double> detR;
    Calculate_detJ(r.nodes, detR, p.xi, p.eta, p.zeta);
    for (double d : detR)
        EXPECT_NEAR(d, -sixV, 1e-12 * sixV);
    Matrix<double> nx, ny, nz, rx, ry, rz;
    DerivativesInNodes_2ndQ(c.nodes, nx, ny, nz);
    DerivativesInNodes_2ndQ(r.nodes, rx, ry, rz);
    ASSERT_EQ(nx.RowCount(), 10u);
    ASSERT_EQ(nx.ColumnCount(), 10u);
    for (unsigned int i = 0; i < 10; ++i)
        for (unsigned int j = 0; j < 10; ++j) {
            EXPECT_NEAR(rx(i, j), nx(map[i], map[j]), 1e-9);
            EXPECT_NEAR(ry(i, j), ny(map[i], map[j]), 1e-9);
            EXPECT_NEAR(rz(i, j), nz(map[i], map[j]), 1e-9);
        }
}

// Moving an edge node along its straight edge keeps the element straight but makes det J vary.
TEST(CurvedGeometry, OffCentreEdgeNodeVariesJacobian)
{
    Points p;
    VolumeCase c;
    std::vector<Vec3> positions = ElementTest::NominalNodes(2, kUnitTetra);
    positions[4] = {{0.3, 0.0, 0.0}};
    c.AddNodes(positions);
    std::vector<double> detJ;
    Calculate_detJ(c.nodes, detJ, p.xi, p.eta, p.zeta);
    double lo = detJ[0], hi = detJ[0], integral = 0.0;
    for (std::size_t k = 0; k < detJ.size(); ++k) {
        lo = std::min(lo, detJ[k]);
        hi = std::max(hi, detJ[k]);
        integral += p.w[k] * detJ[k];
    }
    EXPECT_GT(hi - lo, 0.1);
    EXPECT_NEAR(integral, 1.0 / 6.0, 1e-14);  // the volume is unchanged
}

// Six-node triangle: a flat face with midpoint edge nodes has J = twice its area at every point,
// for either orientation; a bulging edge changes it.
TEST(CurvedGeometry, TriangleSurfaceJacobian)
{
    std::vector<double> xi, eta, w;
    FillTriangleRule(8, xi, eta, w);
    const Vec3 corners[3] = {{{0.1, 0.2, 0.3}}, {{1.1, 0.4, 0.2}}, {{0.3, 0.9, 1.0}}};
    auto build = [](Vec3 const a, Vec3 const b, Vec3 const c, VolumeCase& out) {
        Vec3 mid[3];
        Vec3 const* v[3] = {&a, &b, &c};
        for (int e = 0; e < 3; ++e)
            for (int d = 0; d < 3; ++d)
                mid[e][d] = 0.5 * ((*v[e])[d] + (*v[(e + 1) % 3])[d]);
        out.AddNodes({a, b, c, mid[0], mid[1], mid[2]});
    };
    VolumeCase f, r;
    build(corners[0], corners[1], corners[2], f);
    build(corners[0], corners[2], corners[1], r);
    double const area = TriangleArea(f.nodes);
    std::vector<double> J(200, 1.0), JR;
    Calculate_detJ(f.nodes, J, xi, eta);
    Calculate_detJ(r.nodes, JR, xi, eta);
    ASSERT_EQ(J.size(), xi.size());
    for (std::size_t k = 0; k < J.size(); ++k) {
        EXPECT_NEAR(J[k], 2.0 * area, 1e-13);
        EXPECT_EQ(J[k] >= 0.0, true);
        EXPECT_NEAR(JR[k], J[k], 1e-13);
    }
    // Moving the middle node of edge 0-1 along the face normal bulges the face (its projection on
    // the plane stays the flat triangle), which increases the surface.
    VolumeCase b;
    build(corners[0], corners[1], corners[2], b);
    double u[3], v[3];
    for (int d = 0; d < 3; ++d) {
        u[d] = corners[1][d] - corners[0][d];
        v[d] = corners[2][d] - corners[0][d];
    }
    double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double const length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    boost::shared_ptr<Node> bulged(new Node(99, (*b.nodes[3])[0] + 0.3 * normal[0] / length,
                                            (*b.nodes[3])[1] + 0.3 * normal[1] / length,
                                            (*b.nodes[3])[2] + 0.3 * normal[2] / length));
    b.nodes[3] = bulged;
    std::vector<double> JB;
    Calculate_detJ(b.nodes, JB, xi, eta);
    double surface = 0.0;
    for (std::size_t k = 0; k < JB.size(); ++k)
        surface += w[k] * JB[k];
    EXPECT_GT(surface, area * 1.01);
}
