#ifndef TIRVO_QUADRATURE_GAUSS_JACOBI_H
#define TIRVO_QUADRATURE_GAUSS_JACOBI_H

#include <vector>

namespace Oxlume
{

// The n-point Gauss rule on [0, 1] for the weight function (1 - u)^a (a = 0: Gauss-Legendre,
// a = 1, 2: Gauss-Jacobi with exponents (a, 0)), computed in long double from the zeros of the
// Jacobi polynomial P_n^(a,0)(2u - 1). Nodes come in increasing order; the weights are positive
// and sum to 1/(a + 1). Throws std::invalid_argument for a < 0 or n < 1.
void GaussJacobiRule(int a, int n, std::vector<long double>& nodes, std::vector<long double>& weights);

// A quadrature rule held as parallel coordinate and weight lists (z stays empty on the triangle).
struct QuadratureRule
{
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;
    std::vector<double> w;
};

// The conical-product rules with n points per direction, in the point order of the
// GaussPoints2D_OrderN / GaussPoints3D_OrderN families, formed in long double and rounded once.
QuadratureRule BuildTriangleRule(int n);
QuadratureRule BuildTetrahedronRule(int n);

// Copy a rule into the caller's vectors: every resize first, then the values. Returns the
// number of points.
int CopyTriangleRule(const QuadratureRule& rule, std::vector<double>& x, std::vector<double>& y,
                     std::vector<double>& w);
int CopyTetrahedronRule(const QuadratureRule& rule, std::vector<double>& x, std::vector<double>& y,
                        std::vector<double>& z, std::vector<double>& w);

} // namespace Oxlume

#endif
