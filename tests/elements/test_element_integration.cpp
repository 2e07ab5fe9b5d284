#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "elements/element_integration.h"
#include "quadrature/LagrangeBases.h"
#include "volume_test_support.h"

using namespace Oxlume;
using ElementTest::Vec3;
using ElementTest::VolumeCase;

namespace {

const Vec3 kSkewTetra[4] = {{{0.01, 0.02, -0.01}}, {{0.05, 0.01, 0.0}}, {{0.02, 0.06, 0.01}}, {{0.015, 0.025, 0.04}}};

void ShapeValues(int order, Matrix<double>& N, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    TetraShapeValues(order, N, x, y, z);
}

} // namespace

// The node table follows the canonical order of the shape-function routines: each function is 1
// at its own node and 0 at the others (tetrahedron and triangle, every order).
TEST(ElementIntegration, NodeTablesMatchShapeFunctions)
{
    for (int order = 1; order <= 4; ++order) {
        std::vector<double> x, y, z;
        for (auto const& a : TetraNodeIndices(order)) {
            x.push_back(static_cast<double>(a[1]) / order);
            y.push_back(static_cast<double>(a[2]) / order);
            z.push_back(static_cast<double>(a[3]) / order);
        }
        Matrix<double> N;
        ShapeValues(order, N, x, y, z);
        ASSERT_EQ(N.RowCount(), x.size());
        for (unsigned int i = 0; i < N.RowCount(); ++i)
            for (unsigned int j = 0; j < N.ColumnCount(); ++j)
                ASSERT_NEAR(N(i, j), i == j ? 1.0 : 0.0, 1e-13) << "tetra order " << order << " " << i << "," << j;

        std::vector<double> u, v;
        for (auto const& a : TriangleNodeIndices(order)) {
            u.push_back(static_cast<double>(a[1]) / order);
            v.push_back(static_cast<double>(a[2]) / order);
        }
        Matrix<double> T;
        TriangleShapeValues(order, T, u, v);
        ASSERT_EQ(T.RowCount(), u.size());
        for (unsigned int i = 0; i < T.RowCount(); ++i)
            for (unsigned int j = 0; j < T.ColumnCount(); ++j)
                ASSERT_NEAR(T(i, j), i == j ? 1.0 : 0.0, 1e-13) << "triangle order " << order;
    }
}

// The closed-form derivatives of every order agree with central differences of the shape
// functions on a skewed straight tetrahedron, and sum to zero over the nodes.
TEST(ElementIntegration, DerivativesMatchFiniteDifferences)
{
    VolumeCase c;
    c.AddNodes(ElementTest::NominalNodes(1, kSkewTetra));
    double DN[3][4];
    TetraBarycentricGradients(c.nodes, DN);
    // Reference-to-physical map: x = P0 + J xi with J columns P1 - P0, P2 - P0, P3 - P0.
    double J[3][3];
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            J[r][col] = kSkewTetra[col + 1][r] - kSkewTetra[0][r];
    std::vector<double> x = {0.1, 0.25, 0.6}, y = {0.2, 0.25, 0.1}, z = {0.3, 0.25, 0.05};
    for (int order = 1; order <= 4; ++order) {
        Matrix<double> dx, dy, dz;
        StraightTetraDerivatives(order, DN, dx, dy, dz, x, y, z);
        unsigned int const n = static_cast<unsigned int>(TetraNodeIndices(order).size());
        ASSERT_EQ(dx.RowCount(), n);
        ASSERT_EQ(dx.ColumnCount(), 3u);
        for (unsigned int k = 0; k < 3; ++k) {
            // d N / d xi_r by central differences, then grad_x N = J^-T grad_xi N, checked as
            // J^T grad_x N = grad_xi N.
            double const h = 1e-5;
            Matrix<double> plus, minus;
            double dxi[35][3];
            for (int r = 0; r < 3; ++r) {
                std::vector<double> xp = {x[k]}, yp = {y[k]}, zp = {z[k]}, xm = {x[k]}, ym = {y[k]}, zm = {z[k]};
                std::vector<double>* cp[3] = {&xp, &yp, &zp};
                std::vector<double>* cm[3] = {&xm, &ym, &zm};
                (*cp[r])[0] += h;
                (*cm[r])[0] -= h;
                ShapeValues(order, plus, xp, yp, zp);
                ShapeValues(order, minus, xm, ym, zm);
                for (unsigned int i = 0; i < n; ++i)
                    dxi[i][r] = (plus(i, 0) - minus(i, 0)) / (2 * h);
            }
            double sums[3] = {0, 0, 0};
            for (unsigned int i = 0; i < n; ++i) {
                double const g[3] = {dx(i, k), dy(i, k), dz(i, k)};
                for (int r = 0; r < 3; ++r) {
                    double const mapped = J[0][r] * g[0] + J[1][r] * g[1] + J[2][r] * g[2];
                    EXPECT_NEAR(mapped, dxi[i][r], 1e-6) << "order " << order << " node " << i;
                    sums[r] += g[r];
                }
            }
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(sums[r], 0.0, 1e-9 * std::fabs(DN[0][0]) * 100);
        }
    }
}

// Reference integrals: the mass integrals of all node pairs add up to the reference volume 1/6,
// and the tables are symmetric in the node pair.
TEST(ElementIntegration, ShapeTableIntegrals)
{
    const int rules[4] = {3, 3, 5, 6};
    for (int order = 1; order <= 4; ++order) {
        TetraShapeTable const& t = GetTetraShapeTable(order, rules[order - 1]);
        EXPECT_EQ(&t, &GetTetraShapeTable(order, rules[order - 1]));  // built once
        int const n = t.nodeCount;
        double total = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                total += t.massIntegrals[i * n + j];
                EXPECT_EQ(t.massIntegrals[i * n + j], t.massIntegrals[j * n + i]);
                for (int c = 0; c < 4; ++c)
                    for (int d = 0; d < 4; ++d)
                        EXPECT_EQ(t.gradientIntegrals[(i * n + j) * 16 + 4 * c + d],
                                  t.gradientIntegrals[(j * n + i) * 16 + 4 * d + c]);
            }
        EXPECT_NEAR(total, 1.0 / 6.0, 1e-14) << order;
    }
    TriangleShapeTable const& s = GetTriangleShapeTable(2, 8);
    double area = 0.0;
    for (double m : s.massIntegrals)
        area += m;
    EXPECT_NEAR(area, 0.5, 1e-14);
}
