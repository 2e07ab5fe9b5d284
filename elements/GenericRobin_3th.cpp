/*
 * Third-order impedance boundary triangle with 10 nodes. GenericRobinStiffMatrix builds the matrix
 * from the nodes, the descriptor and the property set; no residual is overridden.
 */
#include "elements/GenericRobin_3th.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"GenericRobin_3th", 10, 11, 3, false};
}

GenericRobin_3th::GenericRobin_3th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true because the matrix reads the property set.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void GenericRobin_3th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    GenericRobinStiffMatrix(*nodes, kClass, *properties, rLeftHandSide);
}

void GenericRobin_3th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

} // namespace Oxlume
