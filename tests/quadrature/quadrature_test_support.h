#ifndef TIRVO_TESTS_QUADRATURE_SUPPORT_H
#define TIRVO_TESTS_QUADRATURE_SUPPORT_H

#include "quadrature/GaussIntegrationTables.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace quadrature_test
{

using TriangleRuleFn = int (*)(std::vector<double>&, std::vector<double>&, std::vector<double>&);
using TetrahedronRuleFn = int (*)(std::vector<double>&, std::vector<double>&, std::vector<double>&,
                                  std::vector<double>&);

inline TriangleRuleFn TriangleMember(int n)
{
    static const TriangleRuleFn members[] = {
        Oxlume::GaussPoints2D_Order1,  Oxlume::GaussPoints2D_Order2,  Oxlume::GaussPoints2D_Order3,
        Oxlume::GaussPoints2D_Order4,  Oxlume::GaussPoints2D_Order5,  Oxlume::GaussPoints2D_Order6,
        Oxlume::GaussPoints2D_Order7,  Oxlume::GaussPoints2D_Order8,  Oxlume::GaussPoints2D_Order9,
        Oxlume::GaussPoints2D_Order10, Oxlume::GaussPoints2D_Order11, Oxlume::GaussPoints2D_Order12,
        Oxlume::GaussPoints2D_Order13};
    return members[n - 1];
}

inline TetrahedronRuleFn TetrahedronMember(int n)
{
    static const TetrahedronRuleFn members[] = {
        Oxlume::GaussPoints3D_Order1,  Oxlume::GaussPoints3D_Order2,  Oxlume::GaussPoints3D_Order3,
        Oxlume::GaussPoints3D_Order4,  Oxlume::GaussPoints3D_Order5,  Oxlume::GaussPoints3D_Order6,
        Oxlume::GaussPoints3D_Order7,  Oxlume::GaussPoints3D_Order8,  Oxlume::GaussPoints3D_Order9,
        Oxlume::GaussPoints3D_Order10, Oxlume::GaussPoints3D_Order11, Oxlume::GaussPoints3D_Order12,
        Oxlume::GaussPoints3D_Order13};
    return members[n - 1];
}

// One-dimensional rule G(a, n) on [0, 1] from the 60-digit reference values.
struct Rule1D
{
    std::vector<long double> nodes;   // increasing
    std::vector<long double> weights;
};

Rule1D ReferenceRule(int a, int n);

// Exact rule values formed in long double from the reference 1D rules, in the library's order.
struct ExactRule
{
    std::vector<long double> x, y, z, w;
};
ExactRule ExactTriangleRule(int n);
ExactRule ExactTetrahedronRule(int n);

// Exact integrals of x^a y^b over the reference triangle and x^a y^b z^c over the reference
// tetrahedron: a! b! / (a+b+2)! and a! b! c! / (a+b+c+3)!.
long double TriangleMonomialIntegral(int a, int b);
long double TetrahedronMonomialIntegral(int a, int b, int c);

// Sums in point order, in double, of w * x^a * y^b (* z^c).
double TriangleMonomialSum(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& w, int a, int b);
double TetrahedronMonomialSum(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& z, const std::vector<double>& w, int a, int b,
                              int c);

inline double RelativeError(double value, long double exact)
{
    return static_cast<double>(std::fabs((static_cast<long double>(value) - exact) / exact));
}

} // namespace quadrature_test

#endif
