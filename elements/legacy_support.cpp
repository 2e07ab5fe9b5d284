/*
 * Fills raw arrays for first-order element classes: the nodal field components of each node and
 * the closed-form mass matrix of a linear triangle.
 */
#include "elements/legacy_support.h"

#include "core/variables.h"
#include "elements/element_integration.h"

namespace Oxlume {

void LegacyMagnitudeVector(Properties& properties, Element::NodesArrayType const& nodes, unsigned n,
                           std::complex<double>* values)
{
    for (unsigned i = 0; i < n; ++i) {
        Node const& node = *nodes[i];
        // values must hold 3 n entries: the x block, then y, then z.
        values[i] = properties(cEx, node);
        values[n + i] = properties(cEy, node);
        values[2 * n + i] = properties(cEz, node);
    }
}

double LegacyTriangleMass(Element::NodesArrayType const& nodes, double m[9])
{
    double const A = TriangleArea(nodes);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            m[3 * i + j] = (i == j) ? A / 6.0 : A / 12.0;
    return A;
}

} // namespace Oxlume
