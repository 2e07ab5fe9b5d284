#ifndef OXLUME_CURVED_GEOMETRY_H
#define OXLUME_CURVED_GEOMETRY_H

// Isoparametric geometry of the curved quadratic elements: the 10-node tetrahedron and the 6-node
// triangle, whose positions are interpolated through all their nodes with the quadratic Lagrange
// shape functions. Written once for every curved element class.
//
// Reference tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1) with coordinates (xi, eta, zeta) and
// L0 = 1 - xi - eta - zeta; nodes in canonical order: the corners, then the middle nodes of the
// edges 0-1, 1-2, 2-0, 0-3, 1-3, 2-3. Reference triangle (0,0), (1,0), (0,1): the corners, then
// the middle nodes of the edges 0-1, 1-2, 2-0.
//
// Point sets are given as coordinate vectors of equal length; m is the length of the first one.

#include <vector>

#include "core/matrix.h"
#include "elements/element.h"

namespace Oxlume {

// Reference derivatives of the ten quadratic tetrahedron shape functions at one point:
// D[i][r] = dN_i / d(xi, eta, zeta)_r.
void CurvedTetraNaturalDerivatives(double xi, double eta, double zeta, double D[10][3]);

// Reference derivatives of the six quadratic triangle shape functions at one point:
// D[i][r] = dN_i / d(xi, eta)_r.
void CurvedTriangleNaturalDerivatives(double xi, double eta, double D[6][2]);

// Jacobian of the tetrahedron map at one point from the node coordinates X (10 x 3) and the
// reference derivatives D: A[r][c] = d x_c / d xi_r. Returns det A.
double CurvedTetraJacobian(double const X[10][3], double const D[10][3], double A[3][3]);

// At one point: det J and the x, y, z derivatives G[i][c] = dN_i/dx_c of the ten shape
// functions, through the inverse of the Jacobian (cofactors over the signed determinant, so the
// derivatives do not depend on the orientation of the node order). Non-finite where det J = 0.
double CurvedTetraGradients(double const X[10][3], double const D[10][3], double G[10][3]);

// Surface Jacobian |t_xi x t_eta| of the 6-node triangle with node coordinates X (6 x 3) at one
// point, from the reference derivatives D. Never negative.
double CurvedTriangleJacobian(double const X[6][3], double const D[6][2]);

// Reference derivatives at m points: each matrix becomes 10 x m (row = node, column = point).
void NaturalDerivatives3D_2ndQ(Matrix<double>& Dxi, Matrix<double>& Deta, Matrix<double>& Dzeta,
                               std::vector<double>& xi, std::vector<double>& eta, std::vector<double>& zeta);

// det J of the tetrahedron of the first ten nodes at m points; detJ is resized to m.
void Calculate_detJ(Element::NodesArrayType const& nodes, std::vector<double>& detJ, std::vector<double>& xi,
                    std::vector<double>& eta, std::vector<double>& zeta);

// x, y, z derivatives of the ten shape functions at m points: each matrix becomes 10 x m.
void LagrangeDerivatives3D_2ndQ(Element::NodesArrayType const& nodes, Matrix<double>& dNdx, Matrix<double>& dNdy,
                                Matrix<double>& dNdz, std::vector<double>& xi, std::vector<double>& eta,
                                std::vector<double>& zeta);

// The same at the ten reference node positions, in node order: 10 x 10 matrices, row = shape
// function, column = node.
void DerivativesInNodes_2ndQ(Element::NodesArrayType const& nodes, Matrix<double>& dNdx, Matrix<double>& dNdy,
                             Matrix<double>& dNdz);

// Surface Jacobian of the 6-node triangle of the first six nodes at m points; J is resized to m.
// For a flat face with midpoint edge nodes it is twice the face area at every point.
void Calculate_detJ(Element::NodesArrayType const& nodes, std::vector<double>& J, std::vector<double>& xi,
                    std::vector<double>& eta);

} // namespace Oxlume

#endif
