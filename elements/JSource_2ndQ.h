#ifndef OXLUME_JSOURCE_2NDQ_H
#define OXLUME_JSOURCE_2NDQ_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Impressed-current source tetrahedron, curved ten-node, 10 nodes: right-hand side j omega int N_i J dV for
// the uniform current of "S" and the loop current of "cIBC" about the y axis. No matrix.
class JSource_2ndQ : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    JSource_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetResidualVector(Vector<std::complex<double> >& rRightHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;

    // Reference derivatives of the ten quadratic shape functions at the given points: each matrix
    // becomes 10 x m (row = node, column = point).
    void NaturalDerivatives3D_2ndQ(Matrix<double>& rDxi, Matrix<double>& rDeta, Matrix<double>& rDzeta,
                                   std::vector<double>& xi, std::vector<double>& eta, std::vector<double>& zeta);
    // det J of the isoparametric map through the ten nodes at the given points; detJ is resized.
    void Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                        std::vector<double>& zeta);
};

} // namespace Oxlume

#endif
