/*
 * Second-order impedance boundary triangle with 6 straight-sided nodes. The matrix comes from
 * GenericRobinStiffMatrix using the nodes, the descriptor and the property set; no residual is
 * overridden.
 */
#include "elements/GenericRobin_2nd.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"GenericRobin_2nd", 6, 8, 2, false};
}

GenericRobin_2nd::GenericRobin_2nd(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true because the matrix depends on the property set.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void GenericRobin_2nd::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    GenericRobinStiffMatrix(*nodes, kClass, *properties, rLeftHandSide);
}

void GenericRobin_2nd::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

} // namespace Oxlume
