#ifndef OXLUME_RWPORTTE10_TIRVO_H
#define OXLUME_RWPORTTE10_TIRVO_H

#include <complex>

#include "elements/element.h"

namespace Oxlume {

// Legacy first-order rectangular-waveguide TE10 port triangle with fixed-size arrays and the
// closed-form triangle mass matrix; the right-hand side interpolates the mode linearly between its
// nodal values. 1/c is taken for eps0 = 8.854e-12 F/m. Not built by the system.
class RWPortTE10_TIRVO : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    RWPortTE10_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    // Each diagonal block is -c m_ij.
    void GetStiffMatrix9x9(std::complex<double> (*pMatrix)[9]) override;
    // -2 c nu bhat_a sum_j m_ij s_j on the port numbered 0, nine zeros on every other port.
    void GetResidualVector(std::complex<double>* pRightHandSide) override;
    void GetMagnitudeVector(std::complex<double>* pMagnitudes) override;
    void GetEquationIdVector(int* pEquationIds) override;

    // Computes and stores the triangle mass matrix m and the mode coefficient c from the frequency,
    // the corners, r0 and P3.
    void SetUpVariables();

private:
    double m[9];     // closed-form triangle mass matrix, row-major
    double c[2];     // mode coefficient: real part, imaginary part
};

} // namespace Oxlume

#endif
