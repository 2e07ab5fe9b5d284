/*
 * First-order rectangular-waveguide TE10 port triangle with 3 nodes. Every method forwards to
 * shared port helpers with the rectangular TE10 family and the class descriptor. Matrix, residual,
 * projection and normalization use the nodes and the property set. r0, width, height, the t and b
 * directions and the two coefficients come from the family's port data in the properties. None of
 * the methods shown writes element state, so they may be called in any order after construction.
 */
#include "elements/RWPortTE10_1st.h"

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/port_elements.h"
#include "elements/port_modes.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"RWPortTE10_1st", 3, 10, 1, false};
// Selects the rectangular TE10 formulas inside the helpers that the coaxial port also calls with
// its own family.
const PortFamily kFamily = PortFamily::RectangularTE10;
}

RWPortTE10_1st::RWPortTE10_1st(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true because the port data is read from the property set.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void RWPortTE10_1st::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    PortElementStiffMatrix(kFamily, *properties, *nodes, kClass, rLeftHandSide);
}

void RWPortTE10_1st::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    PortElementResidualVector(kFamily, *properties, *nodes, kClass, rRightHandSide);
}

void RWPortTE10_1st::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double RWPortTE10_1st::getPortNumber()
{
    return ReadPortNumber(*properties, kClass.name);
}

std::complex<double> RWPortTE10_1st::getProjection()
{
    return PortElementProjection(kFamily, *properties, *nodes, kClass);
}

std::complex<double> RWPortTE10_1st::getNormalization()
{
    return PortElementNormalization(kFamily, *properties, *nodes, kClass);
}

void RWPortTE10_1st::Calculate_r0(double* r0)
{
    // Port data is read again on each call, and r0 must hold at least three doubles.
    const PortData data = ReadFamilyPortData(kFamily, *properties, kClass.name);
    r0[0] = data.r0[0];
    r0[1] = data.r0[1];
    r0[2] = data.r0[2];
}

double RWPortTE10_1st::CalculateArea()
{
    return TriangleArea(*nodes);
}

double RWPortTE10_1st::CalculateWidth()
{
    // Width, height, t and b each read the port data afresh and pass it to a rectangular-port
    // helper; nothing is cached between calls.
    return RectangularPortWidth(ReadFamilyPortData(kFamily, *properties, kClass.name));
}

double RWPortTE10_1st::CalculateHeight()
{
    return RectangularPortHeight(ReadFamilyPortData(kFamily, *properties, kClass.name));
}

void RWPortTE10_1st::Calculate_t(double* t)
{
    // The helper writes the direction into the caller's t; the caller owns that buffer.
    RectangularPortWidthDirection(ReadFamilyPortData(kFamily, *properties, kClass.name), t);
}

void RWPortTE10_1st::Calculate_b(double* b)
{
    RectangularPortFieldDirection(ReadFamilyPortData(kFamily, *properties, kClass.name), b);
}

std::complex<double> RWPortTE10_1st::CalculateBetaMuCoef()
{
    // The coefficient depends only on the family and the property set, not on the nodes.
    return PortElementCoefficient(kFamily, *properties, kClass.name);
}

std::complex<double> RWPortTE10_1st::CalculateN10()
{
    return PortElementNormalizationCoefficient(kFamily, *properties, kClass.name);
}

} // namespace Oxlume
