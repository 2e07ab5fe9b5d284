#ifndef OXLUME_FARFIELD_3TH_H
#define OXLUME_FARFIELD_3TH_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Far-field (first-order absorbing) boundary triangle, straight, 10 nodes: adds
// -j omega sqrt(eps0/mu0) int N_i N_j dS to each of the three field components. Reads no
// property set; the frequency comes from SetFrequency.
class FarField_3th : public Element {
public:
    using Element::GetEquationIdVector;

    FarField_3th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;
    void SetFrequency(double frequency) override;

private:
    double mFrequency; // angular frequency, rad/s
};

} // namespace Oxlume

#endif
