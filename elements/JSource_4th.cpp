/*
 * Thirty-five-node impressed-current tetrahedron. Only the residual is overridden:
 * SourceResidualVector fills it from the nodes, the descriptor and the property set.
 */
#include "elements/JSource_4th.h"

#include <cmath>

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/source_integration.h"

namespace Oxlume {

namespace {
const SourceClass kClass = {"JSource_4th", 35, 6, 4, false};
}

JSource_4th::JSource_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kClass.name, kClass.nodes, true);
}

void JSource_4th::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    SourceResidualVector(*nodes, kClass, *properties, rRightHandSide);
}

void JSource_4th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double JSource_4th::Calculate_Volume()
{
    // fabs discards the orientation sign of the signed volume, so the returned volume is never
    // negative.
    return std::fabs(TetraSignedVolume(*nodes));
}

} // namespace Oxlume
