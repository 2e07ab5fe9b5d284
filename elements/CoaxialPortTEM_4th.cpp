/*
 * Coaxial TEM port triangle with 15 nodes whose methods all forward to shared port helpers. Each
 * call passes the coaxial TEM family and the class descriptor, plus the property set and the nodes
 * where the helper needs them. None of the methods shown writes element state, so after
 * construction they may be called in any order.
 */
#include "elements/CoaxialPortTEM_4th.h"

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/port_elements.h"
#include "elements/port_modes.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"CoaxialPortTEM_4th", 15, 12, 4, false};
// Selects the coaxial TEM formulas inside the same helpers that the rectangular TE10 ports call
// with their own family.
const PortFamily kFamily = PortFamily::CoaxialTEM;
}

CoaxialPortTEM_4th::CoaxialPortTEM_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true here and in the other elements that read their property set; it is false
    // only in the far-field elements.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void CoaxialPortTEM_4th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    PortElementStiffMatrix(kFamily, *properties, *nodes, kClass, rLeftHandSide);
}

void CoaxialPortTEM_4th::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    PortElementResidualVector(kFamily, *properties, *nodes, kClass, rRightHandSide);
}

void CoaxialPortTEM_4th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double CoaxialPortTEM_4th::getPortNumber()
{
    return ReadPortNumber(*properties, kClass.name);
}

std::complex<double> CoaxialPortTEM_4th::getProjection()
{
    return PortElementProjection(kFamily, *properties, *nodes, kClass);
}

std::complex<double> CoaxialPortTEM_4th::getNormalization()
{
    return PortElementNormalization(kFamily, *properties, *nodes, kClass);
}

void CoaxialPortTEM_4th::Calculate_r0(double* r0)
{
    // Port data is read again on each call and its three components are copied out, so r0 must
    // hold at least three doubles.
    const PortData data = ReadFamilyPortData(kFamily, *properties, kClass.name);
    r0[0] = data.r0[0];
    r0[1] = data.r0[1];
    r0[2] = data.r0[2];
}

double CoaxialPortTEM_4th::CalculateArea()
{
    return TriangleArea(*nodes);
}

std::complex<double> CoaxialPortTEM_4th::CalculateKMuCoef()
{
    return PortElementCoefficient(kFamily, *properties, kClass.name);
}

std::complex<double> CoaxialPortTEM_4th::CalculateNormalizationCoef()
{
    return PortElementNormalizationCoefficient(kFamily, *properties, kClass.name);
}

} // namespace Oxlume
