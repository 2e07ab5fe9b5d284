#ifndef OXLUME_RWPORTTE10_3TH_H
#define OXLUME_RWPORTTE10_3TH_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Rectangular-waveguide TE10 port triangle, straight, 10 nodes. Port data: cIBC = [port number,
// r0.x], cIBC2o = [r0.y, r0.z], cNF = [P2, P3]; the mode points along r0 -> P2 and varies as a
// half sine across r0 -> P3.
class RWPortTE10_3th : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    RWPortTE10_3th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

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
    // Width a = |P3 - r0| and height b = |P2 - r0| of the waveguide.
    double CalculateWidth();
    double CalculateHeight();
    // Unit width direction (P3 - r0)/a and unit field direction (P2 - r0)/b.
    void Calculate_t(double* t);
    void Calculate_b(double* b);
    // Mode coefficient c and normalisation coefficient nu of the TE10 mode.
    std::complex<double> CalculateBetaMuCoef();
    std::complex<double> CalculateN10();
};

} // namespace Oxlume

#endif
