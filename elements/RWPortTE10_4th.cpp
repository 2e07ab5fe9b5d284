/*
 * Builds a rectangular-waveguide TE10 port triangle by forwarding every method to the shared port
 * helpers, always with the same class descriptor kClass and the rectangular TE10 port family. The
 * matrix, residual, projection and normalisation receive the properties, nodes and descriptor. The
 * port geometry and mode coefficients are read again from the properties on each call. No method
 * here depends on an earlier call having run.
 */
#include "elements/RWPortTE10_4th.h"

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/port_elements.h"
#include "elements/port_modes.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"RWPortTE10_4th", 15, 12, 4, false};
const PortFamily kFamily = PortFamily::RectangularTE10;
}

RWPortTE10_4th::RWPortTE10_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // Checked once here against the class's node count; the methods below do no node-count check
    // of their own.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void RWPortTE10_4th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    PortElementStiffMatrix(kFamily, *properties, *nodes, kClass, rLeftHandSide);
}

void RWPortTE10_4th::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    PortElementResidualVector(kFamily, *properties, *nodes, kClass, rRightHandSide);
}

void RWPortTE10_4th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double RWPortTE10_4th::getPortNumber()
{
    // The port number is returned as a double, read from the properties under this class's name.
    return ReadPortNumber(*properties, kClass.name);
}

std::complex<double> RWPortTE10_4th::getProjection()
{
    return PortElementProjection(kFamily, *properties, *nodes, kClass);
}

std::complex<double> RWPortTE10_4th::getNormalization()
{
    return PortElementNormalization(kFamily, *properties, *nodes, kClass);
}

void RWPortTE10_4th::Calculate_r0(double* r0)
{
    const PortData data = ReadFamilyPortData(kFamily, *properties, kClass.name);
    r0[0] = data.r0[0];
    r0[1] = data.r0[1];
    r0[2] = data.r0[2];
}

double RWPortTE10_4th::CalculateArea()
{
    // The area uses the nodes directly, while width, height and directions below use only the port
    // data.
    return TriangleArea(*nodes);
}

double RWPortTE10_4th::CalculateWidth()
{
    // CalculateWidth, CalculateHeight, Calculate_t and Calculate_b each read the port data anew,
    // so calling all four reads the properties four times.
    return RectangularPortWidth(ReadFamilyPortData(kFamily, *properties, kClass.name));
}

double RWPortTE10_4th::CalculateHeight()
{
    return RectangularPortHeight(ReadFamilyPortData(kFamily, *properties, kClass.name));
}

void RWPortTE10_4th::Calculate_t(double* t)
{
    RectangularPortWidthDirection(ReadFamilyPortData(kFamily, *properties, kClass.name), t);
}

void RWPortTE10_4th::Calculate_b(double* b)
{
    RectangularPortFieldDirection(ReadFamilyPortData(kFamily, *properties, kClass.name), b);
}

std::complex<double> RWPortTE10_4th::CalculateBetaMuCoef()
{
    // The mode coefficient takes no node argument: it depends only on the properties and the port
    // family.
    return PortElementCoefficient(kFamily, *properties, kClass.name);
}

std::complex<double> RWPortTE10_4th::CalculateN10()
{
    return PortElementNormalizationCoefficient(kFamily, *properties, kClass.name);
}

} // namespace Oxlume
