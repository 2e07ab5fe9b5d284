// The fold check of curved quadratic tetrahedra: det J of the 10-node map, judged through its
// Bernstein-Bezier coefficients and bisection, on single tetrahedra whose answer is known.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "elements/curved_fold.h"
#include "elements/curved_geometry.h"

using namespace Oxlume;

namespace {

// The unit tetrahedron with its middle nodes at the edges' midpoints (edges 0-1, 1-2, 2-0, 0-3, 1-3,
// 2-3), and a skewed one.
const double kUnit[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const double kSkew[4][3] = {{0.01, 0.02, -0.01}, {0.05, 0.01, 0.0}, {0.02, 0.06, 0.01}, {0.015, 0.025, 0.04}};
const int kEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
// The reference positions of the ten nodes.
const double kReference[10][3] = {{0, 0, 0},   {1, 0, 0},     {0, 1, 0},   {0, 0, 1},   {0.5, 0, 0},
                                  {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};

struct Tetra {
    double X[10][3];
    explicit Tetra(const double corners[4][3])
    {
        for (int i = 0; i < 4; ++i)
            std::copy(corners[i], corners[i] + 3, X[i]);
        for (int e = 0; e < 6; ++e)
            for (int c = 0; c < 3; ++c)
                X[4 + e][c] = 0.5 * (X[kEdges[e][0]][c] + X[kEdges[e][1]][c]);
    }
    // Moves the middle node `node` (4 to 9) by `by` times the length of its edge.
    Tetra& Move(int node, double x, double y, double z, double by = 1.0)
    {
        double const* p = X[kEdges[node - 4][0]];
        double const* q = X[kEdges[node - 4][1]];
        double const length = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                        (p[2] - q[2]) * (p[2] - q[2]));
        X[node][0] += by * length * x;
        X[node][1] += by * length * y;
        X[node][2] += by * length * z;
        return *this;
    }
    // Puts the middle node `node` at the fraction f of its edge from the edge's first corner.
    Tetra& Along(int node, double f)
    {
        for (int c = 0; c < 3; ++c)
            X[node][c] = (1.0 - f) * X[kEdges[node - 4][0]][c] + f * X[kEdges[node - 4][1]][c];
        return *this;
    }
    Tetra& SwapCorners12()
    {
        // The same element given with the corners 1 and 2 swapped: edges 0-1 and 2-0, 1-3 and 2-3
        // trade their middle nodes; the straight det J changes sign.
        for (int c = 0; c < 3; ++c) {
            std::swap(X[1][c], X[2][c]);
            std::swap(X[4][c], X[6][c]);
            std::swap(X[8][c], X[9][c]);
        }
        return *this;
    }
};

double JacobianAt(const double X[10][3], const double p[3])
{
    double D[10][3], A[3][3];
    CurvedTetraNaturalDerivatives(p[0], p[1], p[2], D);
    return CurvedTetraJacobian(X, D, A);
}

} // namespace

// det J in Bernstein form on a part of the reference tetrahedron is det J: the cubic rebuilt from
// the 20 coefficients agrees with det J at points inside the part, for a curved element.
TEST(CurvedFold, BernsteinCoefficientsAreTheJacobian)
{
    Tetra t(kSkew);
    t.Move(4, 0.1, -0.2, 0.05).Move(5, -0.15, 0.1, 0.2).Move(7, 0.2, 0.1, -0.1).Move(9, 0.0, -0.2, 0.1);
    const double W[4][3] = {{0.1, 0.2, 0.05}, {0.6, 0.1, 0.1}, {0.2, 0.5, 0.2}, {0.15, 0.1, 0.7}};
    double d[20];
    CurvedTetraJacobianBernstein(t.X, W, d);
    const double mus[3][4] = {{0.25, 0.25, 0.25, 0.25}, {0.7, 0.1, 0.15, 0.05}, {0.0, 0.3, 0.0, 0.7}};
    for (const auto& mu : mus) {
        double p[3] = {0, 0, 0};
        for (int m = 0; m < 4; ++m)
            for (int c = 0; c < 3; ++c)
                p[c] += mu[m] * W[m][c];
        // sum over multisets {i, j, k} of d * 3!/(multiplicities!) * mu_i mu_j mu_k
        double value = 0.0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                for (int k = j; k < 4; ++k) {
                    const int ways = (i == j && j == k) ? 1 : (i == j || j == k) ? 3 : 6;
                    value += d[SubTetraBernsteinIndex(i, j, k)] * ways * mu[i] * mu[j] * mu[k];
                }
        EXPECT_NEAR(JacobianAt(t.X, p), value, 1e-12 * std::fabs(value));
    }
    // The corner coefficients are the values at the corners, in any order of the three.
    for (int m = 0; m < 4; ++m)
        EXPECT_DOUBLE_EQ(JacobianAt(t.X, W[m]), d[SubTetraBernsteinIndex(m, m, m)]);
    EXPECT_EQ(SubTetraBernsteinIndex(0, 1, 3), SubTetraBernsteinIndex(3, 0, 1));
}

// Sound tetrahedra pass, whatever the order of their corners; folded ones are found, with where and
// how far det J falls and the middle node to move. The quarter point (the middle node of the edge
// 0-1 a quarter of the edge from corner 0) makes det J = 2 xi + eta + zeta: zero at corner 0 alone,
// positive everywhere else, a Jacobian that vanishes at a point. Nearer the corner det J turns
// negative there; a little farther from it det J is 4e-6 at the corner (kept) or 4e-7 (below a
// millionth: folded). Two middle nodes moved by a third of their edges' lengths leave det J 0.6 of the
// straight one or more at the corners, but fold the edge 0-2 about its middle: only the bisection
// finds that.
TEST(CurvedFold, FoldedTetrahedraAreFoundAndSoundOnesPass)
{
    struct Case {
        const char* Name;
        Tetra T;
        bool Folds;
        double Ratio;     // least det J over the straight det J, when it folds
        double Point[3];  // where (reference coordinates), when known exactly
        int Node;         // the middle node to move
    };
    const double nowhere[3] = {-1, -1, -1};
    auto make = [](const char* name, const Tetra& t, bool folds, double ratio, const double point[3], int node) {
        Case c = {name, t, folds, ratio, {point[0], point[1], point[2]}, node};
        return c;
    };
    const double corner0[3] = {0, 0, 0}, corner1[3] = {1, 0, 0}, middle02[3] = {0, 0.5, 0};
    const Case cases[] = {
        make("straight", Tetra(kUnit), false, 0, nowhere, -1),
        make("straight, skewed", Tetra(kSkew), false, 0, nowhere, -1),
        make("straight, corners in the other order", Tetra(kSkew).SwapCorners12(), false, 0, nowhere, -1),
        make("gently curved: every middle node moved a twentieth of its edge",
             Tetra(kSkew).Move(4, 0.6, -0.8, 0, 0.05).Move(5, 0, 0.6, 0.8, 0.05).Move(6, -0.8, 0, 0.6, 0.05)
                 .Move(7, 0.8, 0.6, 0, 0.05).Move(8, 0, -0.8, -0.6, 0.05).Move(9, -0.6, 0, -0.8, 0.05),
             false, 0, nowhere, -1),
        make("a face bulged by a tenth of its edges", Tetra(kUnit).Move(5, 0.1, 0.1, 0).Move(8, 0.1, 0, 0.1)
                                                          .Move(9, 0, 0.1, 0.1),
             false, 0, nowhere, -1),
        make("a little past the quarter point: 4e-6 at the corner", Tetra(kUnit).Along(4, 0.25 + 1e-6), false,
             0, nowhere, -1),
        make("a little past the quarter point: 4e-7 at the corner", Tetra(kUnit).Along(4, 0.25 + 1e-7), true,
             4e-7, corner0, 4),
        make("the quarter point: det J vanishes at corner 0", Tetra(kUnit).Along(4, 0.25), true, 0.0, corner0,
             4),
        make("the same, corners in the other order", Tetra(kUnit).Along(4, 0.25).SwapCorners12(), true, 0.0,
             corner0, 6),
        make("nearer the corner than the quarter point", Tetra(kUnit).Along(4, 0.2), true, -0.2, corner0, 4),
        make("the middle node 0.9 along its edge: folded at corner 1", Tetra(kUnit).Along(4, 0.9), true, -0.6,
             corner1, 4),
        make("the same, skewed", Tetra(kSkew).Along(4, 0.9), true, -0.6, corner1, 4),
        make("folded inside, sound at the corners", Tetra(kUnit).Move(4, -0.2, -0.2, -0.2).Move(6, 0.2, -0.2, 0.1),
             true, -0.08, middle02, 4),
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        CurvedTetraFold fold;
        const bool folds = FindCurvedTetraFold(k.T.X, fold);
        EXPECT_EQ(k.Folds, folds) << fold.ratio;
        if (!k.Folds || !folds) {
            EXPECT_EQ(-1, fold.middleNode);
            continue;
        }
        // The least value lies at a corner or at the middle of an edge, on the lattice.
        EXPECT_NEAR(k.Ratio, fold.ratio, 1e-12);
        EXPECT_LE(fold.ratio, kCurvedFoldRatio);
        // det J vanishes (at the quarter point) or falls below zero, or to 4e-7, far above its rounding.
        EXPECT_EQ(k.Ratio == 0.0, fold.vanishes);
        if (k.Point[0] >= 0) {
            // The point, in space too: a node of the element.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(k.Point[c], fold.point[c], 1e-12) << c;
            int node = 0;
            while (node < 10 && !(kReference[node][0] == k.Point[0] && kReference[node][1] == k.Point[1] &&
                                  kReference[node][2] == k.Point[2]))
                ++node;
            EXPECT_LT(node, 10);
            for (int c = 0; c < 3 && node < 10; ++c)
                EXPECT_NEAR(k.T.X[node][c], fold.place[c], 1e-12) << c;
        }
        EXPECT_NEAR(fold.ratio, JacobianAt(k.T.X, fold.point) / StraightTetraJacobian(k.T.X), 1e-12);
        EXPECT_EQ(k.Node, fold.middleNode);
    }
}

// The fold inside: det J at the corners alone, or in the first Bernstein coefficients, tells nothing
// (the coefficients are negative, the corners sound); det J at the middle of the edge 0-2 is the
// fold's depth.
TEST(CurvedFold, AFoldInsideIsFoundByBisection)
{
    Tetra t(kUnit);
    t.Move(4, -0.2, -0.2, -0.2).Move(6, 0.2, -0.2, 0.1);
    double d[20];
    CurvedTetraJacobianBernstein(t.X, kUnit, d);
    for (int m = 0; m < 4; ++m)
        EXPECT_GE(d[SubTetraBernsteinIndex(m, m, m)], 0.6);
    EXPECT_LT(*std::min_element(d, d + 20), 0.0);
    const double middle[3] = {0.0, 0.5, 0.0};
    EXPECT_NEAR(-0.08, JacobianAt(t.X, middle), 1e-12);
    CurvedTetraFold fold;
    ASSERT_TRUE(FindCurvedTetraFold(t.X, fold));
    EXPECT_NEAR(-0.08, fold.ratio, 1e-12);
    // With the middle node named put back on its edge's midpoint the element is sound.
    t.X[fold.middleNode][0] = 0.5 * (t.X[kEdges[fold.middleNode - 4][0]][0] + t.X[kEdges[fold.middleNode - 4][1]][0]);
    t.X[fold.middleNode][1] = 0.5 * (t.X[kEdges[fold.middleNode - 4][0]][1] + t.X[kEdges[fold.middleNode - 4][1]][1]);
    t.X[fold.middleNode][2] = 0.5 * (t.X[kEdges[fold.middleNode - 4][0]][2] + t.X[kEdges[fold.middleNode - 4][1]][2]);
    CurvedTetraFold none;
    EXPECT_FALSE(FindCurvedTetraFold(t.X, none)) << none.ratio;
}

// A sound tetrahedron whose det J dips close to zero needs deep bisection: the middle nodes of the
// edges 0-1 and 1-2 moved by 0.4325 (1, -1, -1) and 0.4325 (0, -1, -1) leave det J 0.00236667 of the
// straight one at (1/3, 2/3, 0) on the edge 1-2, its least, and above zero everywhere. Its Bernstein
// coefficients decide it only on pieces some 14 bisections deep: it is sound, not folded. Moved by
// 0.434, det J falls below zero there (-0.00456533) and it folds.
TEST(CurvedFold, ASoundTetrahedronWhoseJacobianDipsCloseToZeroPasses)
{
    auto bent = [](double by) {
        Tetra t(kUnit);
        const double shift[2][3] = {{by, -by, -by}, {0.0, -by, -by}};
        for (int m = 0; m < 2; ++m)
            for (int c = 0; c < 3; ++c)
                t.X[4 + m][c] += shift[m][c];
        return t;
    };
    const double dip[3] = {1.0 / 3.0, 2.0 / 3.0, 0.0};
    const Tetra sound = bent(0.4325);
    EXPECT_NEAR(0.00236667, JacobianAt(sound.X, dip) / StraightTetraJacobian(sound.X), 1e-8);
    // The least of det J on a lattice of 60 points per edge is the dip's.
    const int n = 60;
    double least = 1.0;
    for (int a = 0; a <= n; ++a)
        for (int b = 0; a + b <= n; ++b)
            for (int c = 0; a + b + c <= n; ++c) {
                const double p[3] = {double(a) / n, double(b) / n, double(c) / n};
                least = std::min(least, JacobianAt(sound.X, p) / StraightTetraJacobian(sound.X));
            }
    EXPECT_NEAR(0.00236667, least, 1e-8);
    CurvedTetraFold fold;
    EXPECT_FALSE(FindCurvedTetraFold(sound.X, fold)) << fold.ratio;

    const Tetra folded = bent(0.434);
    CurvedTetraFold found;
    ASSERT_TRUE(FindCurvedTetraFold(folded.X, found));
    EXPECT_NEAR(-0.00456533, found.ratio, 1e-8);
    EXPECT_FALSE(found.vanishes);
}
