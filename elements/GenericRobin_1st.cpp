/*
 * First-order impedance boundary triangle with 3 nodes. GenericRobinStiffMatrix builds its matrix
 * from the nodes, the descriptor and the property set; no residual is overridden here.
 */
#include "elements/GenericRobin_1st.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"GenericRobin_1st", 3, 6, 1, false};
}

GenericRobin_1st::GenericRobin_1st(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    // The flag is true because the matrix reads the property set.
    CheckElementData(kClass.name, kClass.nodes, true);
}

void GenericRobin_1st::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    GenericRobinStiffMatrix(*nodes, kClass, *properties, rLeftHandSide);
}

void GenericRobin_1st::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

} // namespace Oxlume
