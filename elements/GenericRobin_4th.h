#ifndef OXLUME_GENERICROBIN_4TH_H
#define OXLUME_GENERICROBIN_4TH_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Impedance (Robin) boundary triangle, straight, 15 nodes: adds -gamma int N_i N_j dS to each of
// the three field components, gamma = cIBC[0] + j cIBC[1] of the property set.
class GenericRobin_4th : public Element {
public:
    using Element::GetEquationIdVector;

    GenericRobin_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;
};

} // namespace Oxlume

#endif
