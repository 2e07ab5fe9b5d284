#ifndef OXLUME_LEGACY_SUPPORT_H
#define OXLUME_LEGACY_SUPPORT_H

// Helpers of the fixed-size first-order element classes, which write raw component-major arrays:
// index i is the x component of node i, n + i its y component and 2n + i its z component.

#include <complex>

#include "core/properties.h"
#include "elements/element.h"

namespace Oxlume {

// The nodal field (cEx, cEy, cEz) of the first n nodes in the current solution step, looked up
// through the property set with the node.
void LegacyMagnitudeVector(Properties& properties, Element::NodesArrayType const& nodes, unsigned n,
                           std::complex<double>* values);

// Area |(P2 - P0) x (P1 - P0)| / 2 of the triangle of the first three nodes and its closed-form
// mass matrix m_ij = A/6 (i = j), A/12 (i != j), row-major.
double LegacyTriangleMass(Element::NodesArrayType const& nodes, double m[9]);

} // namespace Oxlume

#endif
