/*
 * Carries out each port operation by reading the family's port data, building a fresh mode and
 * delegating to a PortFace made from the nodes and surface class. Nothing is cached between calls,
 * so each operation repeats the data read and mode construction, and any check that throws there
 * surfaces from every entry point that builds a mode.
 */
#include "elements/port_elements.h"

#include <memory>

#include "elements/port_modes.h"

namespace Oxlume {

namespace {

// Any family other than RectangularTE10 gets the coaxial TEM mode; both constructors throw
// std::invalid_argument on data they reject.
std::unique_ptr<PortMode> MakeMode(PortFamily family, const PortData& data, const char* element)
{
    if (family == PortFamily::RectangularTE10)
        return std::unique_ptr<PortMode>(new RectangularTE10Mode(data, element));
    return std::unique_ptr<PortMode>(new CoaxialTEMMode(data, element));
}

} // namespace

PortData ReadFamilyPortData(PortFamily family, Properties& properties, const char* element)
{
    // The family decides how many line-data entries are read with the port data.
    const unsigned entries =
        family == PortFamily::RectangularTE10 ? RECTANGULAR_PORT_LINE_ENTRIES : COAXIAL_PORT_LINE_ENTRIES;
    return ReadPortData(properties, entries, element);
}

void PortElementStiffMatrix(PortFamily family, Properties& properties, Element::NodesArrayType const& nodes,
                            const SurfaceClass& kind, Matrix<std::complex<double>>& K)
{
    const PortData data = ReadFamilyPortData(family, properties, kind.name);
    const std::unique_ptr<PortMode> mode = MakeMode(family, data, kind.name);
    // The stiffness term uses only the mode coefficient C, not the mode profile.
    PortFace(nodes, kind).StiffMatrix(mode->C(), K);
}

void PortElementResidualVector(PortFamily family, Properties& properties, Element::NodesArrayType const& nodes,
                               const SurfaceClass& kind, Vector<std::complex<double>>& f)
{
    const PortData data = ReadFamilyPortData(family, properties, kind.name);
    if (data.portNumber != 0.0) {
        // Only the port numbered 0 is excited; the others need no mode.
        f.assign(3 * kind.nodes, std::complex<double>(0.0, 0.0));
        return;
    }
    const std::unique_ptr<PortMode> mode = MakeMode(family, data, kind.name);
    PortFace(nodes, kind).ResidualVector(*mode, data.portNumber, f);
}

std::complex<double> PortElementProjection(PortFamily family, Properties& properties,
                                           Element::NodesArrayType const& nodes, const SurfaceClass& kind)
{
    const PortData data = ReadFamilyPortData(family, properties, kind.name);
    const std::unique_ptr<PortMode> mode = MakeMode(family, data, kind.name);
    // Unlike the other face operations, the projection also receives the property set.
    return PortFace(nodes, kind).Projection(*mode, data.portNumber, properties);
}

std::complex<double> PortElementNormalization(PortFamily family, Properties& properties,
                                              Element::NodesArrayType const& nodes, const SurfaceClass& kind)
{
    const PortData data = ReadFamilyPortData(family, properties, kind.name);
    const std::unique_ptr<PortMode> mode = MakeMode(family, data, kind.name);
    return PortFace(nodes, kind).Normalization(*mode, data.portNumber);
}

std::complex<double> PortElementCoefficient(PortFamily family, Properties& properties, const char* element)
{
    const PortData data = ReadFamilyPortData(family, properties, element);
    // The mode object is temporary; only its coefficient leaves this call.
    return MakeMode(family, data, element)->C();
}

std::complex<double> PortElementNormalizationCoefficient(PortFamily family, Properties& properties, const char* element)
{
    const PortData data = ReadFamilyPortData(family, properties, element);
    return MakeMode(family, data, element)->Nu();
}

} // namespace Oxlume
