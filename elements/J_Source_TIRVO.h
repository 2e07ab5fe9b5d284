#ifndef OXLUME_J_SOURCE_TIRVO_H
#define OXLUME_J_SOURCE_TIRVO_H

#include <complex>

#include "elements/element.h"

namespace Oxlume {

// Legacy first-order impressed-current tetrahedron with fixed-size arrays: entry i, 4 + i, 8 + i
// of the right-hand side is j omega J_a e^{j phi_a} V/4 for the uniform current of "S" (no loop
// current). Not built by the system.
class J_Source_TIRVO : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    J_Source_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    // A 12 x 12 zero matrix: the source adds nothing to the system matrix.
    void GetStiffMatrix12x12(std::complex<double> (*pMatrix)[12]) override;
    void GetResidualVector(std::complex<double>* pRightHandSide) override;
    void GetMagnitudeVector(std::complex<double>* pMagnitudes) override;
    void GetEquationIdVector(int* pEquationIds) override;

    // |det[P1 - P0, P2 - P0, P3 - P0]| / 6.
    double Calculate_Volume();
};

} // namespace Oxlume

#endif
