/*
 * Evaluates the isoparametric map of the quadratic tetrahedron and triangle: the reference
 * derivatives of the shape functions at a point feed the Jacobian, whose inverse turns them into
 * x, y, z derivatives. The single-point routines work on plain arrays. The point-set wrappers read
 * the node coordinates once through NodeCoordinates and then loop over the m points given by xi,
 * reading eta and zeta at the same indices, so those vectors must be at least m long.
 * DerivativesInNodes_2ndQ runs the gradient wrapper at the ten reference node positions.
 */
#include "elements/curved_geometry.h"

#include <cmath>

#include "elements/element_integration.h"

namespace Oxlume {

namespace {

// Reference positions of the ten tetrahedron nodes.
const double kTetraNodePositions[10][3] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                                           {0.5, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.0, 0.5, 0.0}, {0.0, 0.0, 0.5},
                                           {0.5, 0.0, 0.5}, {0.0, 0.5, 0.5}};

} // namespace

void CurvedTetraNaturalDerivatives(double xi, double eta, double zeta, double D[10][3])
{
    // N0 = L0 (2 L0 - 1), so each of its three derivatives is -(4 L0 - 1) = 1 - 4 L0, and c0 fills
    // the whole first row; at the origin L0 = 1 and c0 = -3.
    double const L0 = 1.0 - xi - eta - zeta;
    double const c0 = 1.0 - 4.0 * L0;
    D[0][0] = c0;                       D[0][1] = c0;                        D[0][2] = c0;
    D[1][0] = 4.0 * xi - 1.0;           D[1][1] = 0.0;                       D[1][2] = 0.0;
    D[2][0] = 0.0;                      D[2][1] = 4.0 * eta - 1.0;           D[2][2] = 0.0;
    D[3][0] = 0.0;                      D[3][1] = 0.0;                       D[3][2] = 4.0 * zeta - 1.0;
    // A middle node's function is 4 times the product of its edge's two corner coordinates, here
    // N4 = 4 L0 xi, so d/dxi = 4 L0 - 4 xi and d/deta = d/dzeta = -4 xi.
    D[4][0] = 4.0 * L0 - 4.0 * xi;      D[4][1] = -4.0 * xi;                 D[4][2] = -4.0 * xi;
    D[5][0] = 4.0 * eta;                D[5][1] = 4.0 * xi;                  D[5][2] = 0.0;
    D[6][0] = -4.0 * eta;               D[6][1] = 4.0 * L0 - 4.0 * eta;      D[6][2] = -4.0 * eta;
    D[7][0] = -4.0 * zeta;              D[7][1] = -4.0 * zeta;               D[7][2] = 4.0 * L0 - 4.0 * zeta;
    D[8][0] = 4.0 * zeta;               D[8][1] = 0.0;                       D[8][2] = 4.0 * xi;
    D[9][0] = 0.0;                      D[9][1] = 4.0 * zeta;                D[9][2] = 4.0 * eta;
}

void CurvedTriangleNaturalDerivatives(double xi, double eta, double D[6][2])
{
    // The same functions with L0 = 1 - xi - eta: 1 - 4 L0 = 4 xi + 4 eta - 3, and N3 = 4 xi L0
    // gives 4 - 8 xi - 4 eta.
    D[0][0] = 4.0 * xi + 4.0 * eta - 3.0;    D[0][1] = 4.0 * xi + 4.0 * eta - 3.0;
    D[1][0] = 4.0 * xi - 1.0;                D[1][1] = 0.0;
    D[2][0] = 0.0;                           D[2][1] = 4.0 * eta - 1.0;
    D[3][0] = 4.0 - 8.0 * xi - 4.0 * eta;    D[3][1] = -4.0 * xi;
    D[4][0] = 4.0 * eta;                     D[4][1] = 4.0 * xi;
    D[5][0] = -4.0 * eta;                    D[5][1] = 4.0 - 4.0 * xi - 8.0 * eta;
}

double CurvedTetraJacobian(double const X[10][3], double const D[10][3], double A[3][3])
{
    // Row r is the tangent dx/dxi_r. With midpoint middle nodes the map is affine, A is constant
    // and det A is six times the signed volume: 1 for the reference tetrahedron itself.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int i = 0; i < 10; ++i)
                sum += D[i][r] * X[i][c];
            A[r][c] = sum;
        }
    // Cofactor expansion down the first column; positive when the node order is right-handed.
    return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[1][0] * (A[0][1] * A[2][2] - A[0][2] * A[2][1]) +
           A[2][0] * (A[0][1] * A[1][2] - A[0][2] * A[1][1]);
}

double CurvedTetraGradients(double const X[10][3], double const D[10][3], double G[10][3])
{
    double A[3][3];
    double const det = CurvedTetraJacobian(X, D, A);
    // B = A^-1 by cofactors over the signed determinant: dN/dx_c = sum_r B[c][r] dN/dxi_r.
    double B[3][3];
    // The adjugate over det: since dN/dxi_r = sum_c A[r][c] dN/dx_c, the gradient is A^-1 times
    // the reference derivatives.
    B[0][0] = (A[1][1] * A[2][2] - A[1][2] * A[2][1]) / det;
    B[0][1] = (A[0][2] * A[2][1] - A[0][1] * A[2][2]) / det;
    B[0][2] = (A[0][1] * A[1][2] - A[0][2] * A[1][1]) / det;
    B[1][0] = (A[1][2] * A[2][0] - A[1][0] * A[2][2]) / det;
    B[1][1] = (A[0][0] * A[2][2] - A[0][2] * A[2][0]) / det;
    B[1][2] = (A[0][2] * A[1][0] - A[0][0] * A[1][2]) / det;
    B[2][0] = (A[1][0] * A[2][1] - A[1][1] * A[2][0]) / det;
    B[2][1] = (A[0][1] * A[2][0] - A[0][0] * A[2][1]) / det;
    B[2][2] = (A[0][0] * A[1][1] - A[0][1] * A[1][0]) / det;
    // G[i] is the x, y, z gradient of shape function i at this point.
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 3; ++c)
            G[i][c] = B[c][0] * D[i][0] + B[c][1] * D[i][1] + B[c][2] * D[i][2];
    return det;
}

double CurvedTriangleJacobian(double const X[6][3], double const D[6][2])
{
    double t[2][3];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int i = 0; i < 6; ++i)
                sum += D[i][r] * X[i][c];
            t[r][c] = sum;
        }
    // n = t_xi x t_eta from the two tangent rows; its length is the local area scale, so
    // orientation is lost.
    double const nx = t[0][1] * t[1][2] - t[0][2] * t[1][1];
    double const ny = t[0][2] * t[1][0] - t[0][0] * t[1][2];
    double const nz = t[0][0] * t[1][1] - t[0][1] * t[1][0];
    return std::sqrt(nx * nx + ny * ny + nz * nz);
}

void NaturalDerivatives3D_2ndQ(Matrix<double>& Dxi, Matrix<double>& Deta, Matrix<double>& Dzeta,
                               std::vector<double>& xi, std::vector<double>& eta, std::vector<double>& zeta)
{
    unsigned int const m = static_cast<unsigned int>(xi.size());
    // Resized to 10 x m before filling, so no entry of an earlier size survives.
    Dxi.Resize(10, m);
    Deta.Resize(10, m);
    Dzeta.Resize(10, m);
    double D[10][3];
    for (unsigned int k = 0; k < m; ++k) {
        CurvedTetraNaturalDerivatives(xi[k], eta[k], zeta[k], D);
        for (unsigned int i = 0; i < 10; ++i) {
            Dxi(i, k) = D[i][0];
            Deta(i, k) = D[i][1];
            Dzeta(i, k) = D[i][2];
        }
    }
}

void Calculate_detJ(Element::NodesArrayType const& nodes, std::vector<double>& detJ, std::vector<double>& xi,
                    std::vector<double>& eta, std::vector<double>& zeta)
{
    std::size_t const m = xi.size();
    detJ.resize(m);
    double X[10][3];
    // The coordinates of the first ten nodes are read once, outside the point loop.
    NodeCoordinates(nodes, 10, X);
    double D[10][3];
    double A[3][3];
    for (std::size_t k = 0; k < m; ++k) {
        CurvedTetraNaturalDerivatives(xi[k], eta[k], zeta[k], D);
        // A is scratch; only the determinant is kept.
        detJ[k] = CurvedTetraJacobian(X, D, A);
    }
}

void LagrangeDerivatives3D_2ndQ(Element::NodesArrayType const& nodes, Matrix<double>& dNdx, Matrix<double>& dNdy,
                                Matrix<double>& dNdz, std::vector<double>& xi, std::vector<double>& eta,
                                std::vector<double>& zeta)
{
    unsigned int const m = static_cast<unsigned int>(xi.size());
    dNdx.Resize(10, m);
    dNdy.Resize(10, m);
    dNdz.Resize(10, m);
    double X[10][3];
    NodeCoordinates(nodes, 10, X);
    double D[10][3];
    double G[10][3];
    for (unsigned int k = 0; k < m; ++k) {
        CurvedTetraNaturalDerivatives(xi[k], eta[k], zeta[k], D);
        // The returned det J is dropped; where it is zero the gradients come out non-finite and
        // are stored as they are.
        CurvedTetraGradients(X, D, G);
        for (unsigned int i = 0; i < 10; ++i) {
            dNdx(i, k) = G[i][0];
            dNdy(i, k) = G[i][1];
            dNdz(i, k) = G[i][2];
        }
    }
}

void DerivativesInNodes_2ndQ(Element::NodesArrayType const& nodes, Matrix<double>& dNdx, Matrix<double>& dNdy,
                             Matrix<double>& dNdz)
{
    // The reference positions in canonical order, so column j of each result belongs to node j.
    std::vector<double> xi(10), eta(10), zeta(10);
    for (int j = 0; j < 10; ++j) {
        xi[j] = kTetraNodePositions[j][0];
        eta[j] = kTetraNodePositions[j][1];
        zeta[j] = kTetraNodePositions[j][2];
    }
    LagrangeDerivatives3D_2ndQ(nodes, dNdx, dNdy, dNdz, xi, eta, zeta);
}

void Calculate_detJ(Element::NodesArrayType const& nodes, std::vector<double>& J, std::vector<double>& xi,
                    std::vector<double>& eta)
{
    std::size_t const m = xi.size();
    J.resize(m);
    double X[6][3];
    // The first six nodes as a surface triangle in 3D; this overload differs from the tetrahedron
    // one only by having no zeta.
    NodeCoordinates(nodes, 6, X);
    double D[6][2];
    for (std::size_t k = 0; k < m; ++k) {
        CurvedTriangleNaturalDerivatives(xi[k], eta[k], D);
        J[k] = CurvedTriangleJacobian(X, D);
    }
}

} // namespace Oxlume
