#ifndef OXLUME_SURFACE_INTEGRATION_H
#define OXLUME_SURFACE_INTEGRATION_H

// Integration over one boundary triangle, shared by the far-field, impedance and port families:
// the effective weights of a straight or curved face and the block-diagonal surface mass matrix
// diag(M, M, M), M_ij = factor * sum_k w_k N_i N_j, that all three families add to the system.

#include <complex>
#include <cstddef>
#include <vector>

#include "core/matrix.h"
#include "core/properties.h"
#include "core/vector.h"
#include "elements/element.h"
#include "elements/element_integration.h"

namespace Oxlume {

// What distinguishes the classes of a surface family: node count, rule, straight or curved.
struct SurfaceClass {
    const char* name;   // class name, for messages
    unsigned nodes;     // n
    int rulePoints;     // points per direction of the triangle rule
    int shapeOrder;     // Lagrange order of the field
    bool curved;        // isoparametric six-node geometry
};

// The geometry of one face as the integrals see it. Straight faces: the plain reference weights
// w_k and the factor D = |(P2 - P0) x (P1 - P0)| (twice the area of the corner triangle; edge and
// interior nodes never move the face). Curved faces: the weights w_k J_k, J_k the surface Jacobian
// of the map through the six nodes, and D = 1.
class FaceQuadrature {
public:
    FaceQuadrature(Element::NodesArrayType const& nodes, SurfaceClass const& kind);

    TriangleShapeTable const& Table() const { return *mTable; }
    unsigned NodeCount() const { return static_cast<unsigned>(mTable->nodeCount); }
    unsigned PointCount() const { return static_cast<unsigned>(mTable->pointCount); }
    double const* Weights() const { return mWeights; }
    double D() const { return mD; }

    // S_ij = sum_k w_k N(i,k) N(j,k) with the effective weights, n x n row-major.
    double const* Mass();

    // Position of point k: X0 + xi_k (X1 - X0) + eta_k (X2 - X0) on straight faces,
    // sum_j N(j,k) X_j over the six nodes on curved ones.
    void Position(std::size_t k, double* x) const;

private:
    Element::NodesArrayType const& mNodes;
    TriangleShapeTable const* mTable;
    bool mCurved;
    double mD;
    double const* mWeights;
    std::vector<double> mCurvedWeights;
    std::vector<double> mCurvedMass;
};

// Writes the 3n x 3n matrix diag(M, M, M) with M_ij = S_ij * factor. The matrix is resized to
// 3n x 3n when it is not that shape already; the upper triangles of the three diagonal blocks are
// written, the upper triangles of the coupling blocks zeroed, and the whole upper triangle
// mirrored below the diagonal.
void FillBlockDiagonalSurfaceMass(Matrix<std::complex<double> >& K, unsigned n, double const* S,
                                  std::complex<double> factor);

// Far-field (first-order absorbing) boundary matrix: diag(M, M, M) with
// M_ij = -j omega sqrt(eps0/mu0) int N_i N_j dS. Reads no property set.
void FarFieldStiffMatrix(Element::NodesArrayType const& nodes, SurfaceClass const& kind, double omega,
                         Matrix<std::complex<double> >& K);

// Impedance (Robin) boundary matrix: diag(M, M, M) with M_ij = -gamma int N_i N_j dS,
// gamma = cIBC[0] + j cIBC[1]; cIBC must hold both entries.
void GenericRobinStiffMatrix(Element::NodesArrayType const& nodes, SurfaceClass const& kind,
                             Properties& properties, Matrix<std::complex<double> >& K);

} // namespace Oxlume

#endif
