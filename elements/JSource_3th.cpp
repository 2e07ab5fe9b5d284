/*
 * Twenty-node impressed-current tetrahedron. SourceResidualVector builds the right-hand side from
 * the nodes, the descriptor and the property set; no matrix is overridden.
 */
#include "elements/JSource_3th.h"

#include <cmath>

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/source_integration.h"

namespace Oxlume {

namespace {
const SourceClass kClass = {"JSource_3th", 20, 5, 3, false};
}

JSource_3th::JSource_3th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kClass.name, kClass.nodes, true);
}

void JSource_3th::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    SourceResidualVector(*nodes, kClass, *properties, rRightHandSide);
}

void JSource_3th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double JSource_3th::Calculate_Volume()
{
    // fabs makes the volume independent of node orientation, which only flips the sign of the
    // signed volume.
    return std::fabs(TetraSignedVolume(*nodes));
}

} // namespace Oxlume
