/*
 * Coaxial TEM port element whose every operation passes the same class description and coaxial TEM
 * port family to shared port helpers, together with its properties and nodes. The matrix,
 * residual, projection, normalisation, port number, reference point and coefficients all come from
 * those helpers, so they change together for every element that uses them.
 */
#include "elements/CoaxialPortTEM_2ndQ.h"

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/port_elements.h"
#include "elements/port_modes.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
// Read by every method below: its name labels the checks and port-data reads, and its node count
// sizes the equation ids.
const SurfaceClass kClass = {"CoaxialPortTEM_2ndQ", 6, 12, 2, true};
const PortFamily kFamily = PortFamily::CoaxialTEM;
}

CoaxialPortTEM_2ndQ::CoaxialPortTEM_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The element data is checked when the element is built, before any other method reads the
    // nodes.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void CoaxialPortTEM_2ndQ::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    PortElementStiffMatrix(kFamily, *properties, *nodes, kClass, rLeftHandSide);
}

void CoaxialPortTEM_2ndQ::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    PortElementResidualVector(kFamily, *properties, *nodes, kClass, rRightHandSide);
}

void CoaxialPortTEM_2ndQ::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double CoaxialPortTEM_2ndQ::getPortNumber()
{
    return ReadPortNumber(*properties, kClass.name);
}

std::complex<double> CoaxialPortTEM_2ndQ::getProjection()
{
    return PortElementProjection(kFamily, *properties, *nodes, kClass);
}

std::complex<double> CoaxialPortTEM_2ndQ::getNormalization()
{
    return PortElementNormalization(kFamily, *properties, *nodes, kClass);
}

void CoaxialPortTEM_2ndQ::Calculate_r0(double* r0)
{
    // The caller's array must hold three values.
    const PortData data = ReadFamilyPortData(kFamily, *properties, kClass.name);
    r0[0] = data.r0[0];
    r0[1] = data.r0[1];
    r0[2] = data.r0[2];
}

void CoaxialPortTEM_2ndQ::Calculate_detJ(std::vector<double>& J, std::vector<double>& xi, std::vector<double>& eta)
{
    // The namespace qualification makes this call the free function and not this member, which
    // would call itself.
    Oxlume::Calculate_detJ(*nodes, J, xi, eta);
}

std::complex<double> CoaxialPortTEM_2ndQ::CalculateKMuCoef()
{
    return PortElementCoefficient(kFamily, *properties, kClass.name);
}

std::complex<double> CoaxialPortTEM_2ndQ::CalculateNormalizationCoef()
{
    return PortElementNormalizationCoefficient(kFamily, *properties, kClass.name);
}

} // namespace Oxlume
