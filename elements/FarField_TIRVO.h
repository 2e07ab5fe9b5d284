#ifndef OXLUME_FARFIELD_TIRVO_H
#define OXLUME_FARFIELD_TIRVO_H

#include <complex>

#include "elements/element.h"

namespace Oxlume {

// Legacy first-order far-field triangle with fixed-size arrays: each diagonal 3 x 3 block is
// -j omega sqrt(eps0/mu0) m_ij with the closed-form triangle mass matrix, sqrt(eps0/mu0) taken for
// eps0 = 8.854e-12 F/m. Not built by the system.
class FarField_TIRVO : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    FarField_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetStiffMatrix9x9(std::complex<double> (*pMatrix)[9]) override;
    // Nine complex zeros: the boundary has no source.
    void GetResidualVector(std::complex<double>* pRightHandSide) override;
    void GetEquationIdVector(int* pEquationIds) override;
    void SetFrequency(double frequency) override;

private:
    double mFrequency; // angular frequency, rad/s
};

} // namespace Oxlume

#endif
