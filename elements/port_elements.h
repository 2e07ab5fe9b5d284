#ifndef TIRVO_ELEMENTS_PORT_ELEMENTS_H
#define TIRVO_ELEMENTS_PORT_ELEMENTS_H

// The port protocol as the port element classes call it: each operation reads the port data of
// the element's property set again, builds the family's mode and applies the shared protocol to
// the face. The classes of both families differ only in their SurfaceClass and PortFamily.

#include <complex>

#include "core/matrix.h"
#include "core/properties.h"
#include "core/vector.h"
#include "elements/element.h"
#include "elements/port_protocol.h"
#include "elements/surface_integration.h"

namespace Oxlume {

enum class PortFamily { RectangularTE10, CoaxialTEM };

// Port data with the family's line data, checked.
PortData ReadFamilyPortData(PortFamily family, Properties& properties, const char* element);

void PortElementStiffMatrix(PortFamily family, Properties& properties, Element::NodesArrayType const& nodes,
                            const SurfaceClass& kind, Matrix<std::complex<double>>& K);

void PortElementResidualVector(PortFamily family, Properties& properties, Element::NodesArrayType const& nodes,
                               const SurfaceClass& kind, Vector<std::complex<double>>& f);

std::complex<double> PortElementProjection(PortFamily family, Properties& properties,
                                           Element::NodesArrayType const& nodes, const SurfaceClass& kind);

std::complex<double> PortElementNormalization(PortFamily family, Properties& properties,
                                              Element::NodesArrayType const& nodes, const SurfaceClass& kind);

// The mode coefficient c and normalisation coefficient nu of the family for the element's data.
std::complex<double> PortElementCoefficient(PortFamily family, Properties& properties, const char* element);
std::complex<double> PortElementNormalizationCoefficient(PortFamily family, Properties& properties,
                                                         const char* element);

} // namespace Oxlume

#endif
