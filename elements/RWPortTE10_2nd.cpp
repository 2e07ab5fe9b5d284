/*
 * Second-order rectangular-waveguide TE10 port triangle with 6 nodes. All methods forward to
 * shared port helpers with the rectangular TE10 family and the descriptor. Matrix, residual,
 * projection and normalization also use the nodes and the properties. r0, width, height, the t and
 * b directions and both coefficients come from the family's port data read from the properties. No
 * method shown writes element state, so the call order after construction does not matter.
 */
#include "elements/RWPortTE10_2nd.h"

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/port_elements.h"
#include "elements/port_modes.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"RWPortTE10_2nd", 6, 12, 2, false};
// Selects the rectangular TE10 formulas within the shared port helpers, which the coaxial port
// calls with its own family.
const PortFamily kFamily = PortFamily::RectangularTE10;
}

RWPortTE10_2nd::RWPortTE10_2nd(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true because the port data lives in the property set.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void RWPortTE10_2nd::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    PortElementStiffMatrix(kFamily, *properties, *nodes, kClass, rLeftHandSide);
}

void RWPortTE10_2nd::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    PortElementResidualVector(kFamily, *properties, *nodes, kClass, rRightHandSide);
}

void RWPortTE10_2nd::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double RWPortTE10_2nd::getPortNumber()
{
    return ReadPortNumber(*properties, kClass.name);
}

std::complex<double> RWPortTE10_2nd::getProjection()
{
    return PortElementProjection(kFamily, *properties, *nodes, kClass);
}

std::complex<double> RWPortTE10_2nd::getNormalization()
{
    return PortElementNormalization(kFamily, *properties, *nodes, kClass);
}

void RWPortTE10_2nd::Calculate_r0(double* r0)
{
    // The port data is re-read on every call, and the three copied components need room for three
    // doubles in r0.
    const PortData data = ReadFamilyPortData(kFamily, *properties, kClass.name);
    r0[0] = data.r0[0];
    r0[1] = data.r0[1];
    r0[2] = data.r0[2];
}

double RWPortTE10_2nd::CalculateArea()
{
    return TriangleArea(*nodes);
}

double RWPortTE10_2nd::CalculateWidth()
{
    // Width, height, t and b each re-read the port data and hand it to a rectangular-port helper;
    // none of them caches it.
    return RectangularPortWidth(ReadFamilyPortData(kFamily, *properties, kClass.name));
}

double RWPortTE10_2nd::CalculateHeight()
{
    return RectangularPortHeight(ReadFamilyPortData(kFamily, *properties, kClass.name));
}

void RWPortTE10_2nd::Calculate_t(double* t)
{
    RectangularPortWidthDirection(ReadFamilyPortData(kFamily, *properties, kClass.name), t);
}

void RWPortTE10_2nd::Calculate_b(double* b)
{
    // The helper fills the caller-owned b buffer with the field direction.
    RectangularPortFieldDirection(ReadFamilyPortData(kFamily, *properties, kClass.name), b);
}

std::complex<double> RWPortTE10_2nd::CalculateBetaMuCoef()
{
    // The coefficient comes from the family and the properties alone; the node geometry is not
    // used.
    return PortElementCoefficient(kFamily, *properties, kClass.name);
}

std::complex<double> RWPortTE10_2nd::CalculateN10()
{
    return PortElementNormalizationCoefficient(kFamily, *properties, kClass.name);
}

} // namespace Oxlume
