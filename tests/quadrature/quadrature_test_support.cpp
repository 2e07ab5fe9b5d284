/*
 * Supplies the exact side of the quadrature tests. Reference one-dimensional rules are looked up
 * by weight index and size in an included table and combined in long double into triangle and
 * tetrahedron rules. Closed-form monomial integrals give the exact values, and the
 * double-precision sums give what a tested rule yields for the same monomial. The product rules
 * reverse some 1D rules and nest their loops so that the point order matches the library's.
 */
#include "quadrature_test_support.h"

#include <algorithm>

namespace quadrature_test
{
namespace
{
#include "gauss_reference_1d.inc"

// Long double holds the factorials up to 29! that degree-26 monomials on the tetrahedron need; any
// n below 2 gives 1.
long double Factorial(int n)
{
    long double f = 1.0L;
    for (int k = 2; k <= n; ++k)
        f *= k;
    return f;
}
} // namespace

Rule1D ReferenceRule(int a, int n)
{
    // Linear search on the (a, n) pair; it copies the first n entries and throws when no entry
    // matches.
    for (const GaussReference1D& r : kGaussReference1D)
        if (r.a == a && r.n == n)
            return Rule1D{std::vector<long double>(r.nodes, r.nodes + n),
                          std::vector<long double>(r.weights, r.weights + n)};
    throw std::out_of_range("no reference rule");
}

ExactRule ExactTriangleRule(int n)
{
    Rule1D g1 = ReferenceRule(1, n);
    const Rule1D g0 = ReferenceRule(0, n);
    // Reversing G(1, n) makes x fall as i grows, as in the library's rules.
    std::reverse(g1.nodes.begin(), g1.nodes.end());
    std::reverse(g1.weights.begin(), g1.weights.end());
    ExactRule r;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            r.x.push_back(g1.nodes[i]);
            // The factor 1 - x narrows the y range, keeping each point inside the triangle. i runs
            // fastest, so point i + n j has x node i.
            r.y.push_back((1 - g1.nodes[i]) * g0.nodes[j]);
            r.w.push_back(g1.weights[i] * g0.weights[j]);
        }
    return r;
}

ExactRule ExactTetrahedronRule(int n)
{
    Rule1D g2 = ReferenceRule(2, n);
    Rule1D g1 = ReferenceRule(1, n);
    const Rule1D g0 = ReferenceRule(0, n);
    // The x and y nodes are reversed but the z nodes are not, so z rises with k while x and y fall
    // with their indices.
    std::reverse(g2.nodes.begin(), g2.nodes.end());
    std::reverse(g2.weights.begin(), g2.weights.end());
    std::reverse(g1.nodes.begin(), g1.nodes.end());
    std::reverse(g1.weights.begin(), g1.weights.end());
    ExactRule r;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                r.x.push_back(g2.nodes[i]);
                r.y.push_back((1 - g2.nodes[i]) * g1.nodes[j]);
                r.z.push_back((1 - g2.nodes[i]) * (1 - g1.nodes[j]) * g0.nodes[k]);
                r.w.push_back(g2.weights[i] * g1.weights[j] * g0.weights[k]);
            }
    return r;
}

long double TriangleMonomialIntegral(int a, int b)
{
    // Example: a = b = 0 gives 1/2, the triangle's area; a = 2, b = 0 gives 2/24 = 1/12.
    return Factorial(a) * Factorial(b) / Factorial(a + b + 2);
}

long double TetrahedronMonomialIntegral(int a, int b, int c)
{
    // Example: a = b = c = 0 gives 1/6, the volume; a = 2 gives 2/120 = 1/60.
    return Factorial(a) * Factorial(b) * Factorial(c) / Factorial(a + b + c + 3);
}

double TriangleMonomialSum(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& w, int a, int b)
{
    double sum = 0.0;
    // The loop length comes from w, so x and y must be at least as long.
    for (std::size_t p = 0; p < w.size(); ++p)
        sum += w[p] * std::pow(x[p], a) * std::pow(y[p], b);
    return sum;
}

double TetrahedronMonomialSum(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& z, const std::vector<double>& w, int a, int b,
                              int c)
{
    double sum = 0.0;
    for (std::size_t p = 0; p < w.size(); ++p)
        sum += w[p] * std::pow(x[p], a) * std::pow(y[p], b) * std::pow(z[p], c);
    return sum;
}

} // namespace quadrature_test
