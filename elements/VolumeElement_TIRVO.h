#ifndef OXLUME_VOLUMEELEMENT_TIRVO_H
#define OXLUME_VOLUMEELEMENT_TIRVO_H

#include <complex>

#include "elements/element.h"

namespace Oxlume {

// Legacy first-order volume tetrahedron with fixed-size arrays, in closed form:
//   K = (1/mu) int [curl(N_j e_a) . curl(N_i e_b) + div(N_j e_a) div(N_i e_b)]
//       - (omega^2 eps + j omega sigma) delta_ab int N_j N_i,
// with eps, mu and sigma read as absolute real values ("ihl-epsilon", "ihl-mu", "ihl-sigma").
// Not built by the system.
class VolumeElement_TIRVO : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    VolumeElement_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetStiffMatrix12x12(std::complex<double> (*pMatrix)[12]) override;
    // Twelve complex zeros: a volume element has no source.
    void GetResidualVector(std::complex<double>* pRightHandSide) override;
    void GetMagnitudeVector(std::complex<double>* pMagnitudes) override;
    void GetEquationIdVector(int* pEquationIds) override;

    // |det[P1 - P0, P2 - P0, P3 - P0]| / 6.
    double Calculate_Volume();
    // DN[c][k] = dN_k/dx_c of the four linear shape functions.
    void Calculate_DN(double (*DN)[4]);
};

} // namespace Oxlume

#endif
