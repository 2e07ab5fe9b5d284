#ifndef OXLUME_SOURCE_INTEGRATION_H
#define OXLUME_SOURCE_INTEGRATION_H

// Right-hand side of the impressed-current source tetrahedra, shared by every order:
//   f_i^a = j omega int N_i J_a dV,
// J being the uniform current of SINUSOIDAL_SURFACE_CURRENT [Jx, phase x, Jy, phase y, Jz, phase z]
// plus the loop current I0 e^{j phi0} (-z, 0, x)/sqrt(x^2 + z^2) about the global y axis given by
// COMPLEX_IBC [I0, phi0]; a node within the rounding of the tetrahedron's size of the axis
// (core/lengths.h) carries none of it. The uniform part is integrated exactly by the rule; the loop current
// enters through its nodal values, with the element mass matrix.

#include <complex>

#include "core/properties.h"
#include "core/vector.h"
#include "elements/element.h"

namespace Oxlume {

struct SourceClass {
    const char* name;  // class name, for messages
    unsigned nodes;    // n
    int rulePoints;    // points per direction of the tetrahedron rule
    int shapeOrder;    // Lagrange order
    bool curved;       // isoparametric ten-node geometry, weights w_k |det J_k|
};

void SourceResidualVector(Element::NodesArrayType const& nodes, SourceClass const& kind, Properties& properties,
                          Vector<std::complex<double> >& f);

} // namespace Oxlume

#endif
