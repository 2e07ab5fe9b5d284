/*
 * Computes Gauss-Jacobi nodes and weights in long double and combines them into
 * collapsed-coordinate product rules for the triangle and tetrahedron. GaussJacobiRule finds the n
 * zeros of P_n^(a,0) by scanning a grid for sign changes, bisecting and polishing with Newton,
 * then turns each zero into a node and weight on [0, 1]. The Build functions call it once per
 * direction, with a falling from one less than the dimension to 0, so each (1 - u)^a weight
 * absorbs the Jacobian of the collapse. Each product is rounded to double only once.
 */
#include "quadrature/GaussJacobi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Oxlume
{
namespace
{

// P_n^(a,0)(t) and P_{n-1}^(a,0)(t) by the three-term recurrence.
void Jacobi(int a, int n, long double t, long double& p, long double& pPrev)
{
    if (n == 0)
    {
        p = 1.0L;
        pPrev = 0.0L;
        return;
    }
    pPrev = 1.0L;
    // P_1^(a,0)(t) = ((a + 2)t + a)/2; for a = 0 this is t, for a = 1 it is (3t + 1)/2, with its
    // zero at t = -1/3.
    p = ((a + 2) * t + a) / 2.0L;
    for (int k = 2; k <= n; ++k)
    {
        // Recurrence coefficients for beta = 0: c0 P_k = c1 P_{k-1} - c2 P_{k-2}, where c1 carries
        // both the t term and the constant a*a term.
        const long double c0 = 2.0L * k * (k + a) * (2 * k + a - 2);
        const long double c1 = (2 * k + a - 1) * ((2.0L * k + a) * (2 * k + a - 2) * t + a * a);
        const long double c2 = 2.0L * (k + a - 1) * (k - 1) * (2 * k + a);
        const long double next = (c1 * p - c2 * pPrev) / c0;
        pPrev = p;
        p = next;
    }
}

// Derivative of P_n^(a,0) at t in (-1, 1), including the term in P_n(t), which matters at a
// zero that is exact only to rounding.
long double JacobiDerivative(int a, int n, long double t, long double p, long double pPrev)
{
    // Divides by 1 - t*t, so only interior points may be passed; for a = 1, n = 1 at t = -1/3 the
    // numerator is 4 and the denominator 3 * 8/9, giving a slope of 3/2.
    return (n * (a - (2 * n + a) * t) * p + 2.0L * n * (n + a) * pPrev) /
           ((2 * n + a) * (1.0L - t * t));
}

long double JacobiValue(int a, int n, long double t)
{
    long double p, pPrev;
    Jacobi(a, n, t, p, pPrev);
    return p;
}

} // namespace

void GaussJacobiRule(int a, int n, std::vector<long double>& nodes, std::vector<long double>& weights)
{
    if (a < 0)
        throw std::invalid_argument("GaussJacobiRule: negative weight exponent");
    if (n < 1)
        throw std::invalid_argument("GaussJacobiRule: a rule needs at least one point");

    // Brackets: sign changes of P_n on a grid that is dense near both ends, where the zeros crowd.
    const int gridSize = 40 * n;
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> grid(gridSize);
    std::vector<long double> values(gridSize);
    for (int m = 0; m < gridSize; ++m)
    {
        grid[m] = -std::cos(pi * (m + 0.5L) / gridSize);
        values[m] = JacobiValue(a, n, grid[m]);
    }

    std::vector<long double> zeros;
    zeros.reserve(n);
    for (int m = 0; m + 1 < gridSize; ++m)
    {
        if ((values[m] > 0) == (values[m + 1] > 0))
            continue;
        long double lo = grid[m];
        long double hi = grid[m + 1];
        const bool loPositive = values[m] > 0;
        // 32 halvings shrink the bracket by a factor of about 4e9 before Newton takes over.
        for (int it = 0; it < 32; ++it)
        {
            const long double mid = (lo + hi) / 2;
            if ((JacobiValue(a, n, mid) > 0) == loPositive)
                lo = mid;
            else
                hi = mid;
        }
        // Newton's iteration until the correction no longer shrinks.
        long double t = (lo + hi) / 2;
        long double lastStep = std::numeric_limits<long double>::infinity();
        for (int it = 0; it < 100; ++it)
        {
            long double p, pPrev;
            Jacobi(a, n, t, p, pPrev);
            const long double step = p / JacobiDerivative(a, n, t, p, pPrev);
            // Stops once a step fails to shrink, which also stops on a NaN step; at most 100
            // iterations run.
            if (!(std::fabs(step) < lastStep))
                break;
            t -= step;
            lastStep = std::fabs(step);
            if (step == 0)
                break;
        }
        zeros.push_back(t);
    }
    if (static_cast<int>(zeros.size()) != n)
        throw std::logic_error("GaussJacobiRule: the zeros of the Jacobi polynomial were not all found");

    nodes.resize(n);
    weights.resize(n);
    for (int i = 0; i < n; ++i)
    {
        const long double t = zeros[i];
        long double p, pPrev;
        Jacobi(a, n, t, p, pPrev);
        const long double d = JacobiDerivative(a, n, t, p, pPrev);
        nodes[i] = (1.0L + t) / 2.0L;
        // Weight for (1 - u)^a on [0, 1]; for a = 1, n = 1: t = -1/3 and d = 3/2, so
        // 1/((8/9)(9/4)) = 1/2, the integral of 1 - u.
        weights[i] = 1.0L / ((1.0L - t * t) * d * d);
    }
}

QuadratureRule BuildTriangleRule(int n)
{
    std::vector<long double> u, a, v, b;
    GaussJacobiRule(1, n, u, a);
    GaussJacobiRule(0, n, v, b);
    std::reverse(u.begin(), u.end()); // x falls with the fast index
    std::reverse(a.begin(), a.end());

    QuadratureRule rule;
    const std::size_t count = static_cast<std::size_t>(n) * n;
    rule.x.reserve(count);
    rule.y.reserve(count);
    rule.w.reserve(count);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            rule.x.push_back(static_cast<double>(u[i]));
            // y = (1 - u)v keeps every point inside the triangle, and the a = 1 weight supplies
            // the (1 - u) Jacobian, so w is a plain product; the point index is j*n + i.
            rule.y.push_back(static_cast<double>((1.0L - u[i]) * v[j]));
            rule.w.push_back(static_cast<double>(a[i] * b[j]));
        }
    return rule;
}

QuadratureRule BuildTetrahedronRule(int n)
{
    std::vector<long double> u, a, v, b, s, c;
    GaussJacobiRule(2, n, u, a);
    GaussJacobiRule(1, n, v, b);
    GaussJacobiRule(0, n, s, c);
    std::reverse(u.begin(), u.end()); // x falls with i
    std::reverse(a.begin(), a.end());
    std::reverse(v.begin(), v.end()); // y falls with j
    std::reverse(b.begin(), b.end());

    QuadratureRule rule;
    const std::size_t count = static_cast<std::size_t>(n) * n * n;
    rule.x.reserve(count);
    rule.y.reserve(count);
    rule.z.reserve(count);
    rule.w.reserve(count);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                rule.x.push_back(static_cast<double>(u[i]));
                rule.y.push_back(static_cast<double>((1.0L - u[i]) * v[j]));
                // z = (1 - u)(1 - v)s; the a = 2 and a = 1 weights supply the Jacobian (1 - u)^2
                // (1 - v), and s is not reversed, so z rises with the slowest index k.
                rule.z.push_back(static_cast<double>((1.0L - u[i]) * (1.0L - v[j]) * s[k]));
                rule.w.push_back(static_cast<double>(a[i] * b[j] * c[k]));
            }
    return rule;
}

int CopyTriangleRule(const QuadratureRule& rule, std::vector<double>& x, std::vector<double>& y,
                     std::vector<double>& w)
{
    // The count comes from w; every output is resized to it before copying, so the copies stay in
    // bounds, and a longer caller vector is shrunk.
    const std::size_t count = rule.w.size();
    x.resize(count);
    y.resize(count);
    w.resize(count);
    std::copy(rule.x.begin(), rule.x.end(), x.begin());
    std::copy(rule.y.begin(), rule.y.end(), y.begin());
    std::copy(rule.w.begin(), rule.w.end(), w.begin());
    return static_cast<int>(count);
}

int CopyTetrahedronRule(const QuadratureRule& rule, std::vector<double>& x, std::vector<double>& y,
                        std::vector<double>& z, std::vector<double>& w)
{
    const std::size_t count = rule.w.size();
    x.resize(count);
    y.resize(count);
    z.resize(count);
    w.resize(count);
    std::copy(rule.x.begin(), rule.x.end(), x.begin());
    std::copy(rule.y.begin(), rule.y.end(), y.begin());
    std::copy(rule.z.begin(), rule.z.end(), z.begin());
    std::copy(rule.w.begin(), rule.w.end(), w.begin());
    return static_cast<int>(count);
}

} // namespace Oxlume
