/*
 * Ten-node impressed-current tetrahedron with straight edges. Only the residual is overridden:
 * SourceResidualVector fills it from the nodes, the descriptor and the property set.
 */
#include "elements/JSource_2nd.h"

#include <cmath>

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/source_integration.h"

namespace Oxlume {

namespace {
const SourceClass kClass = {"JSource_2nd", 10, 3, 2, false};
}

JSource_2nd::JSource_2nd(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kClass.name, kClass.nodes, true);
}

void JSource_2nd::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    SourceResidualVector(*nodes, kClass, *properties, rRightHandSide);
}

void JSource_2nd::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double JSource_2nd::Calculate_Volume()
{
    // fabs keeps the result positive whatever the node orientation, since that orientation sets
    // the sign of the signed volume.
    return std::fabs(TetraSignedVolume(*nodes));
}

} // namespace Oxlume
