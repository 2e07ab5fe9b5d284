#ifndef OXLUME_GENERICROBIN_2NDQ_H
#define OXLUME_GENERICROBIN_2NDQ_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Impedance (Robin) boundary triangle, curved six-node, 6 nodes: adds -gamma int N_i N_j dS to each of
// the three field components, gamma = cIBC[0] + j cIBC[1] of the property set.
class GenericRobin_2ndQ : public Element {
public:
    using Element::GetEquationIdVector;

    GenericRobin_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;

    // Surface Jacobian |dx/dxi x dx/deta| of the curved six-node face at the given points; J is
    // resized to the number of points.
    void Calculate_detJ(std::vector<double>& J, std::vector<double>& xi, std::vector<double>& eta);
};

} // namespace Oxlume

#endif
