#include "quadrature/GaussIntegrationTables.h"
#include "quadrature/LagrangeBases.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Oxlume::Matrix;
using Bary = std::array<double, 4>; // barycentric coordinates L0 ... L3 (L3 = 0 on the triangle)

struct Routine
{
    const char* name;
    int dimension;
    int order;
    int rows;
    void (*fn2)(Matrix<double>&, std::vector<double>&, std::vector<double>&);
    void (*fn3)(Matrix<double>&, std::vector<double>&, std::vector<double>&, std::vector<double>&);
};

const Routine kRoutines[] = {
    {"Lagrange2D_Ni_1st", 2, 1, 3, Oxlume::Lagrange2D_Ni_1st, nullptr},
    {"Lagrange2D_Ni_2nd", 2, 2, 6, Oxlume::Lagrange2D_Ni_2nd, nullptr},
    {"Lagrange2D_Ni_3th", 2, 3, 10, Oxlume::Lagrange2D_Ni_3th, nullptr},
    {"Lagrange2D_Ni_4th", 2, 4, 15, Oxlume::Lagrange2D_Ni_4th, nullptr},
    {"Lagrange3D_Ni_1st", 3, 1, 4, nullptr, Oxlume::Lagrange3D_Ni_1st},
    {"Lagrange3D_Ni_2nd", 3, 2, 10, nullptr, Oxlume::Lagrange3D_Ni_2nd},
    {"Lagrange3D_Ni_3th", 3, 3, 20, nullptr, Oxlume::Lagrange3D_Ni_3th},
    {"Lagrange3D_Ni_4th", 3, 4, 35, nullptr, Oxlume::Lagrange3D_Ni_4th},
};

void Call(const Routine& r, Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
          std::vector<double>& z)
{
    if (r.dimension == 2)
        r.fn2(N, x, y);
    else
        r.fn3(N, x, y, z);
}

// Node positions in the canonical order, built from its definition: corners; per edge its
// nodes from the first vertex on; per face its centroid (order 3) or the three nodes nearest
// each face vertex in turn (order 4); the tetrahedron's centroid (order 4).
std::vector<Bary> CanonicalNodes(int dimension, int n)
{
    const int vertices = dimension + 1;
    const std::vector<std::array<int, 2>> edges =
        dimension == 2 ? std::vector<std::array<int, 2>>{{0, 1}, {1, 2}, {2, 0}}
                       : std::vector<std::array<int, 2>>{{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    const std::vector<std::array<int, 3>> faces =
        dimension == 2 ? std::vector<std::array<int, 3>>{{0, 1, 2}}
                       : std::vector<std::array<int, 3>>{{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    std::vector<Bary> nodes;
    for (int v = 0; v < vertices; ++v)
    {
        Bary b{};
        b[v] = 1.0;
        nodes.push_back(b);
    }
    for (const auto& e : edges)
        for (int k = 1; k < n; ++k)
        {
            Bary b{};
            b[e[0]] = double(n - k) / n;
            b[e[1]] = double(k) / n;
            nodes.push_back(b);
        }
    if (n == 3)
        for (const auto& f : faces)
        {
            Bary b{};
            b[f[0]] = b[f[1]] = b[f[2]] = 1.0 / 3.0;
            nodes.push_back(b);
        }
    if (n == 4)
    {
        for (const auto& f : faces)
            for (int near = 0; near < 3; ++near)
            {
                Bary b{};
                for (int m = 0; m < 3; ++m)
                    b[f[m]] = (m == near) ? 0.5 : 0.25;
                nodes.push_back(b);
            }
        if (dimension == 3)
            nodes.push_back(Bary{0.25, 0.25, 0.25, 0.25});
    }
    return nodes;
}

// Evaluates a routine at a list of barycentric points; column p of the result is point p.
Matrix<double> EvaluateAt(const Routine& r, const std::vector<Bary>& points)
{
    std::vector<double> x, y, z;
    for (const Bary& b : points)
    {
        x.push_back(b[1]);
        y.push_back(b[2]);
        z.push_back(b[3]);
    }
    Matrix<double> N;
    Call(r, N, x, y, z);
    return N;
}

TEST(LagrangeBases, CanonicalNodeCountsMatchRowCounts)
{
    for (const Routine& r : kRoutines)
        EXPECT_EQ(CanonicalNodes(r.dimension, r.order).size(), static_cast<std::size_t>(r.rows)) << r.name;
}

// Each function is 1 at its own node and 0 at every other node of the canonical list.
TEST(LagrangeBases, KroneckerPropertyAtCanonicalNodes)
{
    for (const Routine& r : kRoutines)
    {
        const std::vector<Bary> nodes = CanonicalNodes(r.dimension, r.order);
        const Matrix<double> N = EvaluateAt(r, nodes);
        ASSERT_EQ(N.RowCount(), static_cast<unsigned int>(r.rows)) << r.name;
        ASSERT_EQ(N.ColumnCount(), nodes.size()) << r.name;
        for (int i = 0; i < r.rows; ++i)
            for (std::size_t p = 0; p < nodes.size(); ++p)
                EXPECT_NEAR(N(i, p), i == static_cast<int>(p) ? 1.0 : 0.0, 1e-14)
                    << r.name << " row " << i << " at node " << p;
    }
}

// The basis of order n reproduces every polynomial of degree n from its nodal values, at points
// inside and outside the element; with the constant 1 that is the partition of unity.
TEST(LagrangeBases, ReproducesPolynomialsOfTheirOrderAndSumToOne)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> coordinate(-0.5, 1.5);
    for (const Routine& r : kRoutines)
    {
        std::vector<Bary> points;
        for (int p = 0; p < 40; ++p)
        {
            Bary b{};
            b[1] = coordinate(gen);
            b[2] = coordinate(gen);
            b[3] = r.dimension == 3 ? coordinate(gen) : 0.0;
            b[0] = 1.0 - b[1] - b[2] - b[3];
            points.push_back(b);
        }
        const Matrix<double> N = EvaluateAt(r, points);
        const std::vector<Bary> nodes = CanonicalNodes(r.dimension, r.order);
        // A full polynomial of degree n in x, y, z with fixed coefficients.
        const int n = r.order;
        auto f = [n](const Bary& b) {
            const double x = b[1], y = b[2], z = b[3];
            return 0.7 - 1.3 * x + 0.4 * y + 2.1 * z + (n >= 2 ? 1.1 * x * y - 0.8 * z * z + 0.5 * x * z : 0.0) +
                   (n >= 3 ? 0.9 * x * y * z - 1.7 * y * y * y + 0.3 * x * x * y : 0.0) +
                   (n >= 4 ? 1.2 * x * x * y * z - 0.6 * z * z * z * z + 0.4 * x * y * y * y : 0.0);
        };
        for (std::size_t p = 0; p < points.size(); ++p)
        {
            double sum = 0.0, interpolated = 0.0;
            for (int i = 0; i < r.rows; ++i)
            {
                sum += N(i, p);
                interpolated += f(nodes[i]) * N(i, p);
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << r.name << " point " << p;
            EXPECT_NEAR(interpolated, f(points[p]), 1e-11) << r.name << " point " << p;
        }
    }
}

// Integrated with a Gauss rule, the shape functions give the closed-form moments of the
// reference element: linear functions area/3 (volume/4); quadratic corners 0 on the triangle
// and -volume/20 on the tetrahedron, edge nodes area/3 and volume/5.
TEST(LagrangeBases, IntegralsOverTheReferenceElement)
{
    std::vector<double> x, y, z, w;
    Matrix<double> N;
    auto integrals = [&](int rows) {
        std::vector<double> s(rows, 0.0);
        for (std::size_t p = 0; p < w.size(); ++p)
            for (int i = 0; i < rows; ++i)
                s[i] += w[p] * N(i, p);
        return s;
    };
    Oxlume::GaussPoints2D_Order3(x, y, w);
    Oxlume::Lagrange2D_Ni_1st(N, x, y);
    for (double v : integrals(3))
        EXPECT_NEAR(v, 1.0 / 6.0, 1e-15);
    Oxlume::Lagrange2D_Ni_2nd(N, x, y);
    const std::vector<double> tri2 = integrals(6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(tri2[i], i < 3 ? 0.0 : 1.0 / 6.0, 1e-15) << "row " << i;

    Oxlume::GaussPoints3D_Order3(x, y, z, w);
    Oxlume::Lagrange3D_Ni_1st(N, x, y, z);
    for (double v : integrals(4))
        EXPECT_NEAR(v, 1.0 / 24.0, 1e-15);
    Oxlume::Lagrange3D_Ni_2nd(N, x, y, z);
    const std::vector<double> tet2 = integrals(10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(tet2[i], i < 4 ? -1.0 / 120.0 : 1.0 / 30.0, 1e-15) << "row " << i;
}

// Rows that are easy to mix up: the edge 2-0 of the order-2 triangle, the node of edge e2 nearer
// vertex 0 on the order-3 tetrahedron, and two face nodes of the order-4 tetrahedron.
TEST(LagrangeBases, NamedRowsSitWhereTheyBelong)
{
    struct Case
    {
        int routine;
        Bary at;
        int row;
    };
    const Case cases[] = {
        {1, {0.5, 0.0, 0.5, 0.0}, 5},                   // triangle order 2, edge (2, 0)
        {6, {2.0 / 3.0, 0.0, 1.0 / 3.0, 0.0}, 9},       // tetrahedron order 3, edge e2 near vertex 0
        {7, {0.5, 0.25, 0.25, 0.0}, 22},                // tetrahedron order 4, face (0,1,2) near vertex 0
        {7, {0.25, 0.25, 0.0, 0.5}, 27},                // tetrahedron order 4, face (0,1,3) near vertex 3
        {3, {0.25, 0.25, 0.5, 0.0}, 14},                // triangle order 4, face node near vertex 2
        {2, {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0}, 9}, // triangle order 3, centroid
        {7, {0.25, 0.25, 0.25, 0.25}, 34},              // tetrahedron order 4, interior node
    };
    for (const Case& c : cases)
    {
        const Routine& r = kRoutines[c.routine];
        const Matrix<double> N = EvaluateAt(r, {c.at});
        for (int i = 0; i < r.rows; ++i)
            EXPECT_NEAR(N(i, 0), i == c.row ? 1.0 : 0.0, 1e-14) << r.name << " row " << i;
    }
}

TEST(LagrangeBases, PointsOutsideAreNotClamped)
{
    std::vector<double> x{1.1}, y{-0.3};
    Matrix<double> N;
    Oxlume::Lagrange2D_Ni_1st(N, x, y);
    EXPECT_NEAR(N(0, 0), 0.2, 1e-15);
    EXPECT_EQ(N(1, 0), 1.1);
    EXPECT_EQ(N(2, 0), -0.3);
}

TEST(LagrangeBases, MatrixShapeHandling)
{
    std::vector<double> x{0.1, 0.2, 0.3}, y{0.2, 0.1, 0.4}, z{0.3, 0.3, 0.1};

    // Already 35 x 3: not resized (the rows stay where they are), every entry overwritten.
    Matrix<double> N(35, 3);
    for (unsigned int i = 0; i < 35; ++i)
        for (unsigned int p = 0; p < 3; ++p)
            N(i, p) = 1e6;
    const double* row0 = N[0].data();
    Oxlume::Lagrange3D_Ni_4th(N, x, y, z);
    EXPECT_EQ(N[0].data(), row0);
    Matrix<double> fresh;
    Oxlume::Lagrange3D_Ni_4th(fresh, x, y, z);
    for (unsigned int i = 0; i < 35; ++i)
        for (unsigned int p = 0; p < 3; ++p)
            EXPECT_EQ(N(i, p), fresh(i, p));

    // Any other shape ends with node count x point count.
    for (const Routine& r : kRoutines)
    {
        Matrix<double> M(7, 11);
        Call(r, M, x, y, z);
        EXPECT_EQ(M.RowCount(), static_cast<unsigned int>(r.rows)) << r.name;
        EXPECT_EQ(M.ColumnCount(), 3u) << r.name;
        EXPECT_EQ(M.Rows().size(), static_cast<std::size_t>(r.rows)) << r.name;

        // An empty point list leaves node count rows and no columns.
        std::vector<double> none;
        Call(r, M, none, none, none);
        EXPECT_EQ(M.RowCount(), static_cast<unsigned int>(r.rows)) << r.name;
        EXPECT_EQ(M.ColumnCount(), 0u) << r.name;
    }
}

// A coordinate list shorter than x is refused before anything is read or written.
TEST(LagrangeBases, ShortCoordinateListsAreRejected)
{
    std::vector<double> x{0.1, 0.2}, y{0.3}, z{0.1, 0.1};
    for (const Routine& r : kRoutines)
    {
        Matrix<double> M(2, 2);
        M(0, 0) = 42.0;
        EXPECT_THROW(Call(r, M, x, y, z), std::invalid_argument) << r.name;
        EXPECT_EQ(M.RowCount(), 2u) << r.name;
        EXPECT_EQ(M(0, 0), 42.0) << r.name;
    }
    std::vector<double> y2{0.3, 0.3}, z1{0.1};
    Matrix<double> M;
    EXPECT_THROW(Oxlume::Lagrange3D_Ni_2nd(M, x, y2, z1), std::invalid_argument);
}

} // namespace
