#ifndef OXLUME_JSOURCE_4TH_H
#define OXLUME_JSOURCE_4TH_H

#include <complex>
#include <vector>

#include "elements/element.h"

namespace Oxlume {

// Impressed-current source tetrahedron, straight, 35 nodes: right-hand side j omega int N_i J dV for
// the uniform current of "S" and the loop current of "cIBC" about the y axis. No matrix.
class JSource_4th : public Element {
public:
    using Element::GetEquationIdVector;
    using Element::GetResidualVector;

    JSource_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes);

    void GetResidualVector(Vector<std::complex<double> >& rRightHandSide) override;
    void GetEquationIdVector(Vector<int>& rEquationIds) override;

    // Volume |det[P1 - P0, P2 - P0, P3 - P0]| / 6 of the corner tetrahedron.
    double Calculate_Volume();
};

} // namespace Oxlume

#endif
