#ifndef OXLUME_COAXIALPORTTEM_2ND_H
#define OXLUME_COAXIALPORTTEM_2ND_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Coaxial TEM port triangle, straight, 6 nodes. Port data: cIBC = [port number, r0.x],
// cIBC2o = [r0.y, r0.z] (r0 on the line's axis), cNF = [a, b, eps_r, mu_r].
class CoaxialPortTEM_2nd : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    CoaxialPortTEM_2nd(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    // diag(M, M, M), M_ij = -c int N_i N_j dS; the same for every port number.
    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    // -2 c nu int N_i e dS on the port numbered 0, zeros on every other port.
    void GetResidualVector(Vector<std::complex<double> >& rRightHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;
    double getPortNumber() override;
    std::complex<double> getProjection() override;
    std::complex<double> getNormalization() override;

    // The port's reference point r0 = (cIBC[1], cIBC2o[0], cIBC2o[1]).
    void Calculate_r0(double* r0);
    // Area of the triangle of the first three nodes.
    double CalculateArea();
    // Mode coefficient c = j omega sqrt(eps0 eps_r/(mu0 mu_r)) and normalisation coefficient
    // nu = sqrt(Z/(2 pi ln(b/a))) of the TEM mode.
    std::complex<double> CalculateKMuCoef();
    std::complex<double> CalculateNormalizationCoef();
};

} // namespace Oxlume

#endif
