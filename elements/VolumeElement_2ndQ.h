#ifndef OXLUME_VOLUME_ELEMENT_2NDQ_H
#define OXLUME_VOLUME_ELEMENT_2NDQ_H

#include <complex>
#include <vector>

#include "core/matrix.h"
#include "core/vector.h"
#include "elements/element.h"

namespace Oxlume {

// Curved quadratic tetrahedron: the operator of VolumeElement_2nd on the isoparametric map through
// all ten nodes (corners, then the middle nodes of the edges 0-1, 1-2, 2-0, 0-3, 1-3, 2-3, which
// may lie off the straight edges). The weights are scaled by |det J| at each point, so both
// orientations of the node order give the same matrix.
class VolumeElement_2ndQ final : public Element {
public:
    static const unsigned int NodeCount = 10;

    // Raises std::invalid_argument when the property set is empty or the node list holds fewer
    // than 10 nodes.
    VolumeElement_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    using Element::GetEquationIdVector;

    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;
    // H = curl E / (j omega mu) at the ten nodes, E interpolated on the curved map and derived through
    // its Jacobian at each node (DerivativesInNodes). Raises std::invalid_argument, naming the node,
    // where det J vanishes at a node.
    void CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                              Vector<std::complex<double> >& rHz) override;
    void SetPeso(double value) override { peso = value; }

    // Reference derivatives of the ten shape functions at m points: 10 x m matrices.
    void NaturalDerivatives3D_2ndQ(Matrix<double>& Dxi, Matrix<double>& Deta, Matrix<double>& Dzeta,
                                   std::vector<double>& xi, std::vector<double>& eta, std::vector<double>& zeta);
    // det J of the map at m points (signed: negative for a negatively oriented node order).
    void Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                        std::vector<double>& zeta);
    // x, y, z derivatives of the ten shape functions at m points: 10 x m matrices.
    void LagrangeDerivatives3D_2ndQ(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                    std::vector<double>& xi, std::vector<double>& eta, std::vector<double>& zeta);
    // The same at the ten nodes: 10 x 10, row = shape function, column = node.
    void DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz);

private:
    double peso;
};

} // namespace Oxlume

#endif
