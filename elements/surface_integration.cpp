/*
 * Builds the quadrature of one boundary triangle and the block-diagonal surface mass matrices of
 * the far-field and impedance boundaries. FaceQuadrature fixes the effective weights and the
 * factor D when it is constructed, and it builds the curved mass lazily and keeps it. The matrix
 * builders pass its D, node count and mass, with a boundary factor, to
 * FillBlockDiagonalSurfaceMass.
 */
#include "elements/surface_integration.h"

#include "core/variables.h"
#include "elements/curved_geometry.h"
#include "elements/property_access.h"

namespace Oxlume {

FaceQuadrature::FaceQuadrature(Element::NodesArrayType const& nodes, SurfaceClass const& kind)
    : mNodes(nodes), mTable(&GetTriangleShapeTable(kind.shapeOrder, kind.rulePoints)), mCurved(kind.curved),
      mD(1.0), mWeights(nullptr)
{
    // Curved faces fold the surface Jacobian at each reference point into that point's weight and
    // keep D = 1.
    if (mCurved) {
        std::vector<double> xi = mTable->x;
        std::vector<double> eta = mTable->y;
        Calculate_detJ(nodes, mCurvedWeights, xi, eta);
        for (std::size_t k = 0; k < mCurvedWeights.size(); ++k)
            mCurvedWeights[k] = mTable->w[k] * mCurvedWeights[k];
        mWeights = mCurvedWeights.data();
    } else {
        // Straight faces keep the reference weights and scale by D: a corner triangle of area 0.5
        // gives D = 1.
        mD = 2.0 * TriangleArea(nodes);
        mWeights = mTable->w.data();
    }
}

double const* FaceQuadrature::Mass()
{
    // Straight faces share the table's reference integrals, which callers scale by D.
    if (!mCurved)
        return mTable->massIntegrals.data();
    // The curved mass is summed on the first call and reused after that. Because it is symmetric,
    // only j >= i is summed and each value is written to both halves.
    if (mCurvedMass.empty()) {
        unsigned const n = NodeCount();
        unsigned const m = PointCount();
        mCurvedMass.assign(static_cast<std::size_t>(n) * n, 0.0);
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = i; j < n; ++j) {
                double S = 0.0;
                for (unsigned k = 0; k < m; ++k)
                    S += mWeights[k] * mTable->N(i, k) * mTable->N(j, k);
                mCurvedMass[i * n + j] = S;
                mCurvedMass[j * n + i] = S;
            }
    }
    return mCurvedMass.data();
}

void FaceQuadrature::Position(std::size_t k, double* x) const
{
    if (mCurved) {
        x[0] = x[1] = x[2] = 0.0;
        for (unsigned j = 0; j < NodeCount(); ++j) {
            double const Nj = mTable->N(j, static_cast<unsigned>(k));
            Node const& X = *mNodes[j];
            x[0] += Nj * X[0];
            x[1] += Nj * X[1];
            x[2] += Nj * X[2];
        }
        return;
    }
    // Straight faces map the reference point affinely through the three corner nodes alone.
    Node const& X0 = *mNodes[0];
    Node const& X1 = *mNodes[1];
    Node const& X2 = *mNodes[2];
    double const xi = mTable->x[k];
    double const eta = mTable->y[k];
    for (int a = 0; a < 3; ++a)
        x[a] = X0[a] + xi * (X1[a] - X0[a]) + eta * (X2[a] - X0[a]);
}

void FillBlockDiagonalSurfaceMass(Matrix<std::complex<double> >& K, unsigned n, double const* S,
                                  std::complex<double> factor)
{
    unsigned const size = 3 * n;
    K.Resize(size, size);
    std::complex<double> const zero(0.0, 0.0);
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = i; j < n; ++j) {
            std::complex<double> const value = S[i * n + j] * factor;
            K(i, j) = value;
            K(n + i, n + j) = value;
            K(2 * n + i, 2 * n + j) = value;
            K(i, n + j) = zero;
            K(i, 2 * n + j) = zero;
            K(n + i, 2 * n + j) = zero;
        }
    }
    // Mirroring the whole upper triangle makes K symmetric, so the loop above writes only upper
    // halves.
    for (unsigned r = 0; r < size; ++r)
        for (unsigned c = r + 1; c < size; ++c)
            K(c, r) = K(r, c);
}

void FarFieldStiffMatrix(Element::NodesArrayType const& nodes, SurfaceClass const& kind, double omega,
                         Matrix<std::complex<double> >& K)
{
    FaceQuadrature face(nodes, kind);
    // Mass holds reference integrals on straight faces, so D goes into the factor, which gives M =
    // -j omega D Y0 S.
    double const c = (-face.D() * omega) * VACUUM_ADMITTANCE;
    FillBlockDiagonalSurfaceMass(K, face.NodeCount(), face.Mass(), std::complex<double>(0.0, c));
}

void GenericRobinStiffMatrix(Element::NodesArrayType const& nodes, SurfaceClass const& kind,
                             Properties& properties, Matrix<std::complex<double> >& K)
{
    Vector<double> const gamma = ReadVectorProperty(properties, COMPLEX_IBC, 2, kind.name);
    FaceQuadrature face(nodes, kind);
    // For example, gamma = (2, 3) on a straight face with D = 1 gives the factor -2 - 3j.
    std::complex<double> const factor(-face.D() * gamma[0], -face.D() * gamma[1]);
    FillBlockDiagonalSurfaceMass(K, face.NodeCount(), face.Mass(), factor);
}

} // namespace Oxlume
