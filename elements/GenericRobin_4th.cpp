/*
 * Fourth-order impedance boundary triangle with 15 nodes. Its matrix comes from
 * GenericRobinStiffMatrix with the nodes, the descriptor and the property set; no residual is
 * overridden.
 */
#include "elements/GenericRobin_4th.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"GenericRobin_4th", 15, 13, 4, false};
}

GenericRobin_4th::GenericRobin_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true because the property set supplies the matrix coefficient.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void GenericRobin_4th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    GenericRobinStiffMatrix(*nodes, kClass, *properties, rLeftHandSide);
}

void GenericRobin_4th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

} // namespace Oxlume
