#include "elements/curved_fold.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "elements/curved_geometry.h"
#include "quadrature/LagrangeBases.h"

namespace Oxlume {

namespace {

// The corners of the edges of the middle nodes 4 to 9.
int const kEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// Bisections after which a piece is too small to hide a fold: 48 of them along the longest edges
// shrink a piece about 2^16 times, where the Bernstein coefficients lie within about 1e-9 of the
// values (their distance falls with the square of the size), far below kCurvedFoldRatio. A piece
// still undecided there has det J within that distance of the limit, and counts as folded.
int const kDeepestBisection = 48;

// Points per edge of the lattice on which a folded element's least ratio is measured.
int const kLatticeSteps = 24;

double Det3(double const a[3], double const b[3], double const c[3])
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

double JacobianAt(double const X[10][3], double const p[3])
{
    double D[10][3];
    double A[3][3];
    CurvedTetraNaturalDerivatives(p[0], p[1], p[2], D);
    return CurvedTetraJacobian(X, D, A);
}

// The least det J / straight det J on the lattice of kLatticeSteps points per edge, and where.
double LeastLatticeRatio(double const X[10][3], double straight, double point[3])
{
    double least = 0.0;
    bool first = true;
    int const n = kLatticeSteps;
    for (int a = 0; a <= n; ++a)
        for (int b = 0; a + b <= n; ++b)
            for (int c = 0; a + b + c <= n; ++c)
            {
                double const p[3] = {static_cast<double>(a) / n, static_cast<double>(b) / n,
                                     static_cast<double>(c) / n};
                double const ratio = JacobianAt(X, p) / straight;
                if (first || ratio < least)
                {
                    least = ratio;
                    std::copy(p, p + 3, point);
                    first = false;
                }
            }
    return least;
}

// The point of the curved tetrahedron at the reference point p (quadratic Lagrange interpolation).
void PlaceAt(double const X[10][3], double const p[3], double x[3])
{
    std::vector<double> xi(1, p[0]), eta(1, p[1]), zeta(1, p[2]);
    Matrix<double> N;
    Lagrange3D_Ni_2nd(N, xi, eta, zeta);
    for (int c = 0; c < 3; ++c)
    {
        x[c] = 0.0;
        for (int i = 0; i < 10; ++i)
            x[c] += N(i, 0) * X[i][c];
    }
}

struct Piece
{
    double W[4][3];
    int depth;
};

} // namespace

int SubTetraBernsteinIndex(int i, int j, int k)
{
    // Sorted i <= j <= k, numbered in lexicographic order: 20 multisets of three of four corners.
    int s[3] = {i, j, k};
    std::sort(s, s + 3);
    static int const first[4] = {0, 10, 16, 19}; // index of (i, i, i) for each smallest corner i
    int const a = s[0], b = s[1], c = s[2];
    // Within a block of smallest corner a: the pairs (b, c) with a <= b <= c <= 3, in order.
    int index = first[a];
    for (int bb = a; bb < b; ++bb)
        index += 4 - bb;
    return index + (c - b);
}

void CurvedTetraJacobianBernstein(double const X[10][3], double const W[4][3], double d[20])
{
    // The Jacobian is affine in the reference point, so on the piece it is sum_m mu_m A_m with mu
    // the piece's barycentric coordinates and A_m its value at corner m; det J, linear in each row,
    // is sum over (i, j, k) of mu_i mu_j mu_k det(row 0 of A_i, row 1 of A_j, row 2 of A_k). The
    // Bernstein coefficient of a multiset is the mean of the determinants of its orderings.
    double A[4][3][3];
    for (int m = 0; m < 4; ++m)
    {
        double D[10][3];
        CurvedTetraNaturalDerivatives(W[m][0], W[m][1], W[m][2], D);
        CurvedTetraJacobian(X, D, A[m]);
    }
    double sum[20] = {0.0};
    int count[20] = {0};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
            {
                int const index = SubTetraBernsteinIndex(i, j, k);
                sum[index] += Det3(A[i][0], A[j][1], A[k][2]);
                ++count[index];
            }
    for (int g = 0; g < 20; ++g)
        d[g] = sum[g] / count[g];
}

double StraightTetraJacobian(double const X[10][3])
{
    double a[3], b[3], c[3];
    for (int e = 0; e < 3; ++e)
    {
        a[e] = X[1][e] - X[0][e];
        b[e] = X[2][e] - X[0][e];
        c[e] = X[3][e] - X[0][e];
    }
    return Det3(a, b, c);
}

bool FindCurvedTetraFold(double const X[10][3], CurvedTetraFold& fold)
{
    double const straight = StraightTetraJacobian(X);
    double longest = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
        {
            double const e[3] = {X[j][0] - X[i][0], X[j][1] - X[i][1], X[j][2] - X[i][2]};
            longest = std::max(longest, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
        }
    // Flat corners (six times the flat volume of the volume statements' shape check): no sign to keep.
    if (!std::isfinite(straight) || !(std::fabs(straight) > 6e-12 * longest * longest * longest))
        return false;

    std::vector<Piece> pieces(1);
    double const unit[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::copy(&unit[0][0], &unit[0][0] + 12, &pieces[0].W[0][0]);
    pieces[0].depth = 0;
    bool folds = false;
    double witness[3] = {0.0, 0.0, 0.0};
    double witnessRatio = 0.0;
    while (!pieces.empty() && !folds)
    {
        Piece const piece = pieces.back();
        pieces.pop_back();
        double d[20];
        CurvedTetraJacobianBernstein(X, piece.W, d);
        double least = d[0] / straight;
        for (int g = 1; g < 20; ++g)
            least = std::min(least, d[g] / straight);
        if (least > kCurvedFoldRatio)
            continue; // positive all over the piece
        int lowest = 0;
        double lowestRatio = d[SubTetraBernsteinIndex(0, 0, 0)] / straight;
        for (int m = 1; m < 4; ++m)
        {
            double const ratio = d[SubTetraBernsteinIndex(m, m, m)] / straight;
            if (ratio < lowestRatio)
            {
                lowest = m;
                lowestRatio = ratio;
            }
        }
        // A not-a-number (a node at infinity) is no proof of soundness either.
        if (!(lowestRatio > kCurvedFoldRatio) || piece.depth >= kDeepestBisection)
        {
            folds = true;
            std::copy(piece.W[lowest], piece.W[lowest] + 3, witness);
            witnessRatio = lowestRatio;
            break;
        }
        // Bisect the longest edge of the piece.
        int ea = 0, eb = 1;
        double edge = -1.0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
            {
                double const e[3] = {piece.W[j][0] - piece.W[i][0], piece.W[j][1] - piece.W[i][1],
                                     piece.W[j][2] - piece.W[i][2]};
                double const length = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
                if (length > edge)
                {
                    edge = length;
                    ea = i;
                    eb = j;
                }
            }
        Piece halves[2] = {piece, piece};
        for (int c = 0; c < 3; ++c)
        {
            double const middle = 0.5 * (piece.W[ea][c] + piece.W[eb][c]);
            halves[0].W[eb][c] = middle;
            halves[1].W[ea][c] = middle;
        }
        halves[0].depth = halves[1].depth = piece.depth + 1;
        pieces.push_back(halves[0]);
        pieces.push_back(halves[1]);
    }
    if (!folds)
        return false;

    double point[3];
    double least = LeastLatticeRatio(X, straight, point);
    fold.ratio = witnessRatio;
    std::copy(witness, witness + 3, fold.point);
    if (least < witnessRatio)
    {
        fold.ratio = least;
        std::copy(point, point + 3, fold.point);
    }
    PlaceAt(X, fold.point, fold.place);
    // Each entry of J sums ten products of a derivative of a shape function (at most 4 in size) and a
    // coordinate, rounded within some 40 units of the last place of the largest coordinate; det J
    // sums six products of three entries, each entry at most a few times the longest edge. Its
    // rounding is so within some 500 units of the last place of longest^2 times the larger of the
    // longest edge and the largest coordinate, well below 1024 of them.
    double largest = longest;
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::fabs(X[i][c]));
    double const rounding =
        1024.0 * std::numeric_limits<double>::epsilon() * longest * longest * largest / std::fabs(straight);
    fold.vanishes = std::fabs(fold.ratio) <= rounding;
    // The node whose displacement from its edge's midpoint folds the element most: each middle node
    // in turn put back on its edge's midpoint, the one that leaves the highest least ratio.
    double best = 0.0;
    for (int e = 0; e < 6; ++e)
    {
        double Y[10][3];
        std::copy(&X[0][0], &X[0][0] + 30, &Y[0][0]);
        for (int c = 0; c < 3; ++c)
            Y[4 + e][c] = 0.5 * (X[kEdges[e][0]][c] + X[kEdges[e][1]][c]);
        double const ratio = LeastLatticeRatio(Y, straight, point);
        if (fold.middleNode < 0 || ratio > best)
        {
            best = ratio;
            fold.middleNode = 4 + e;
        }
    }
    return true;
}

} // namespace Oxlume
