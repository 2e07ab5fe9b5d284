#ifndef TIRVO_QUADRATURE_LAGRANGE_BASES_H
#define TIRVO_QUADRATURE_LAGRANGE_BASES_H

#include <vector>

#include "core/matrix.h"

namespace Oxlume
{

// Nodal Lagrange shape functions of orders 1 to 4 on the reference triangle (0,0), (1,0), (0,1)
// and the reference tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), evaluated at a list of
// points. Entry (i, p) of N is the function of node i at point p = (x[p], y[p] (, z[p])).
// N is resized to (node count, x.size()) unless it already has that shape; every entry of the
// point columns is overwritten. Points outside the element are evaluated without clamping.
// y and z must hold at least as many entries as x (std::invalid_argument otherwise).
//
// Rows follow the canonical node order of the system's elements:
//  1. the corners, vertex 0 first;
//  2. order >= 2: the order-1 nodes of each edge, from the edge's first vertex to its second,
//     edges triangle e0 = 0-1, e1 = 1-2, e2 = 2-0; tetrahedron additionally e3 = 0-3, e4 = 1-3,
//     e5 = 2-3;
//  3. order 3: one centroid node per face; order 4: three nodes per face, nearest the face's
//     first, second and third vertex; faces triangle (0,1,2), tetrahedron f0 = (0,1,2),
//     f1 = (0,1,3), f2 = (1,2,3), f3 = (0,2,3);
//  4. order 4, tetrahedron: the centroid.
void Lagrange2D_Ni_1st(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y);
void Lagrange2D_Ni_2nd(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y);
void Lagrange2D_Ni_3th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y);
void Lagrange2D_Ni_4th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y);

void Lagrange3D_Ni_1st(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
                       std::vector<double>& z);
void Lagrange3D_Ni_2nd(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
                       std::vector<double>& z);
void Lagrange3D_Ni_3th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
                       std::vector<double>& z);
void Lagrange3D_Ni_4th(Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
                       std::vector<double>& z);

} // namespace Oxlume

#endif
