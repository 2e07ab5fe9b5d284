/*
 * Curved six-node impedance boundary triangle. GenericRobinStiffMatrix gets the nodes, the
 * property set and the descriptor, whose last flag is true as in the other ...Q classes.
 */
#include "elements/GenericRobin_2ndQ.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"GenericRobin_2ndQ", 6, 8, 2, true};
}

GenericRobin_2ndQ::GenericRobin_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kClass.name, kClass.nodes, true);
}

void GenericRobin_2ndQ::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    GenericRobinStiffMatrix(*nodes, kClass, *properties, rLeftHandSide);
}

void GenericRobin_2ndQ::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void GenericRobin_2ndQ::Calculate_detJ(std::vector<double>& J, std::vector<double>& xi, std::vector<double>& eta)
{
    // The qualification calls the namespace-level function that takes the nodes; an unqualified
    // name would find this three-argument member.
    Oxlume::Calculate_detJ(*nodes, J, xi, eta);
}

} // namespace Oxlume
