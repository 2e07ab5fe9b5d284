#ifndef OXLUME_FARFIELD_2NDQ_H
#define OXLUME_FARFIELD_2NDQ_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Far-field (first-order absorbing) boundary triangle, curved six-node, 6 nodes: adds
// -j omega sqrt(eps0/mu0) int N_i N_j dS to each of the three field components. Reads no
// property set; the frequency comes from SetFrequency.
class FarField_2ndQ : public Element {
public:
    using Element::GetEquationIdVector;

    FarField_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;
    void SetFrequency(double frequency) override;

    // Surface Jacobian |dx/dxi x dx/deta| of the curved six-node face at the given points; J is
    // resized to the number of points.
    void Calculate_detJ(std::vector<double>& J, std::vector<double>& xi, std::vector<double>& eta);

private:
    double mFrequency; // angular frequency, rad/s
};

} // namespace Oxlume

#endif
