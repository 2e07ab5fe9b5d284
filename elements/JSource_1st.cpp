/*
 * Four-node impressed-current tetrahedron that contributes only a right-hand side.
 * SourceResidualVector builds it from the nodes, the descriptor and the property set; no matrix is
 * overridden here.
 */
#include "elements/JSource_1st.h"

#include <cmath>

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/source_integration.h"

namespace Oxlume {

namespace {
const SourceClass kClass = {"JSource_1st", 4, 4, 1, false};
}

JSource_1st::JSource_1st(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kClass.name, kClass.nodes, true);
}

void JSource_1st::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    SourceResidualVector(*nodes, kClass, *properties, rRightHandSide);
}

void JSource_1st::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

double JSource_1st::Calculate_Volume()
{
    // fabs removes the sign of the signed volume, so a reversed node order still gives a positive
    // volume.
    return std::fabs(TetraSignedVolume(*nodes));
}

} // namespace Oxlume
