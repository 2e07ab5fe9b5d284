#ifndef OXLUME_ELEMENT_INTEGRATION_H
#define OXLUME_ELEMENT_INTEGRATION_H

// Shared numerics of the element families: node tables of the Lagrange elements, quadrature rules
// with the shape-function values and barycentric derivatives at their points (computed once per
// element class, not once per element), and the geometry of straight tetrahedra and triangles.

#include <array>
#include <vector>

#include "core/matrix.h"
#include "elements/element.h"

namespace Oxlume {

// Barycentric multi-indices of the canonical nodes of a Lagrange element of order k (1 to 4):
// node i sits at L_m = index[m] / k and its shape function is
//   N = prod_m prod_{r < index[m]} (k L_m - r) / (r + 1).
// Rows follow the canonical order (corners, edge nodes from each edge's first corner, face nodes,
// interior node), the row order of the Lagrange shape-function routines.
std::vector<std::array<int, 4> > const& TetraNodeIndices(int order);
std::vector<std::array<int, 3> > const& TriangleNodeIndices(int order);

// Partial derivatives of every shape function of the order with respect to the barycentric
// coordinates taken as independent variables, at the barycentric point L. dNdL receives n rows of
// 4 (tetrahedron) or 3 (triangle) values: dNdL[4 i + m] = dN_i/dL_m.
void TetraBarycentricPartials(int order, double const L[4], double* dNdL);
void TriangleBarycentricPartials(int order, double const L[3], double* dNdL);

// Shape functions of one order on the reference tetrahedron together with one quadrature rule,
// both independent of the element. Built once and shared read-only.
struct TetraShapeTable {
    int order;       // 1 to 4
    int nodeCount;   // n = 4, 10, 20, 35
    int pointCount;  // m = rule points
    std::vector<double> x, y, z, w;   // rule points and weights (weights sum to 1/6)
    Matrix<double> N;                 // n x m shape-function values
    std::vector<double> dNdL;         // m x n x 4: dNdL[(k n + i) 4 + c] = dN_i/dL_c at point k
    std::vector<double> nodeDNdL;     // n x n x 4: the same at the reference position of node j
    std::vector<double> nodeX, nodeY, nodeZ;  // reference positions of the nodes
    // Integrals over the reference tetrahedron (rule sums, exact for order 1):
    // gradientIntegrals[(i n + j) 16 + 4 c + d] = integral of dN_i/dL_c dN_j/dL_d,
    // massIntegrals[i n + j] = integral of N_i N_j.
    std::vector<double> gradientIntegrals;
    std::vector<double> massIntegrals;
};

// The table of shape order `order` (1 to 4) with the tetrahedron rule of `rulePoints` points per
// direction (1 to 13). Thread-safe; each table is built on first use and lives to the end.
TetraShapeTable const& GetTetraShapeTable(int order, int rulePoints);

// Shape functions of one order on the reference triangle with one quadrature rule.
struct TriangleShapeTable {
    int order;       // 1 to 4
    int nodeCount;   // n = 3, 6, 10, 15
    int pointCount;  // m
    std::vector<double> x, y, w;      // rule points and weights (weights sum to 1/2)
    Matrix<double> N;                 // n x m shape-function values
    std::vector<double> dNdL;         // m x n x 3: dNdL[(k n + i) 3 + c] = dN_i/dL_c at point k
    std::vector<double> massIntegrals;  // n x n: integral of N_i N_j over the reference triangle
};

// The table of shape order `order` (1 to 4) with the triangle rule of `rulePoints` points per
// direction (1 to 13). Thread-safe; built on first use.
TriangleShapeTable const& GetTriangleShapeTable(int order, int rulePoints);

// Fills a rule through the tetrahedron (3 coordinates) or triangle (2 coordinates) function of
// `rulePoints` points per direction and returns the number of points.
int FillTetraRule(int rulePoints, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                  std::vector<double>& w);
int FillTriangleRule(int rulePoints, std::vector<double>& x, std::vector<double>& y, std::vector<double>& w);

// Fills N with the Lagrange shape functions of the order at the given points (one row per node).
void TetraShapeValues(int order, Matrix<double>& N, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z);
void TriangleShapeValues(int order, Matrix<double>& N, std::vector<double>& x, std::vector<double>& y);

// Corner coordinates of the first `count` nodes of a node list: X[i][c] is coordinate c of node i.
void NodeCoordinates(Element::NodesArrayType const& nodes, unsigned int count, double (*X)[3]);

// Signed volume det[P1 - P0, P2 - P0, P3 - P0] / 6 of the straight tetrahedron of the first four
// nodes.
double TetraSignedVolume(Element::NodesArrayType const& nodes);

// DN[c][i] = d L_i / d x_c, the gradients of the barycentric coordinates of the straight
// tetrahedron of the first four nodes: signed cofactors divided by 6 V_s, so the values do not
// depend on the orientation of the corner order. Non-finite for a tetrahedron of zero volume.
void TetraBarycentricGradients(Element::NodesArrayType const& nodes, double DN[3][4]);

// Area of the straight triangle of the first three nodes (half the norm of the edge cross product).
double TriangleArea(Element::NodesArrayType const& nodes);

// x, y and z derivatives of the order's shape functions on a straight tetrahedron with barycentric
// gradients DN, at m reference points (m = length of x): each matrix becomes n x m. The order-1
// derivatives are constant and only the length of x is read.
void StraightTetraDerivatives(int order, double const DN[3][4], Matrix<double>& dNdx, Matrix<double>& dNdy,
                              Matrix<double>& dNdz, std::vector<double>& x, std::vector<double>& y,
                              std::vector<double>& z);

// The same at the element's own nodes: n x n matrices, row = shape function, column = node.
void StraightTetraDerivativesInNodes(int order, double const DN[3][4], Matrix<double>& dNdx,
                                     Matrix<double>& dNdy, Matrix<double>& dNdz);

} // namespace Oxlume

#endif
