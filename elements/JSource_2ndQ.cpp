/*
 * Curved ten-node impressed-current tetrahedron. Its right-hand side comes from
 * SourceResidualVector with the nodes, the property set and the descriptor, whose last flag is
 * true as in the other ...Q classes. The two extra methods expose the quadratic shape derivatives
 * and the Jacobian determinant at caller-chosen points.
 */
#include "elements/JSource_2ndQ.h"

#include <cmath>

#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/source_integration.h"

namespace Oxlume {

namespace {
const SourceClass kClass = {"JSource_2ndQ", 10, 3, 2, true};
}

JSource_2ndQ::JSource_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kClass.name, kClass.nodes, true);
}

void JSource_2ndQ::GetResidualVector(Vector<std::complex<double> >& rRightHandSide)
{
    SourceResidualVector(*nodes, kClass, *properties, rRightHandSide);
}

void JSource_2ndQ::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void JSource_2ndQ::NaturalDerivatives3D_2ndQ(Matrix<double>& rDxi, Matrix<double>& rDeta, Matrix<double>& rDzeta,
                                       std::vector<double>& xi, std::vector<double>& eta,
                                       std::vector<double>& zeta)
{
    // The namespace-level function gets no nodes, so the derivatives depend only on the points.
    // Without the qualification, the call would resolve to this same member and recurse.
    Oxlume::NaturalDerivatives3D_2ndQ(rDxi, rDeta, rDzeta, xi, eta, zeta);
}

void JSource_2ndQ::Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                            std::vector<double>& zeta)
{
    // The qualification selects the namespace-level overload that takes the nodes, not this
    // member.
    Oxlume::Calculate_detJ(*nodes, detJ, xi, eta, zeta);
}

} // namespace Oxlume
