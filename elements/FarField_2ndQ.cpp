/*
 * Curved six-node far-field boundary triangle. FarFieldStiffMatrix builds the matrix from the
 * nodes, the frequency set by SetFrequency and the descriptor, whose last flag is true as in every
 * ...Q class.
 */
#include "elements/FarField_2ndQ.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"FarField_2ndQ", 6, 8, 2, true};
}

FarField_2ndQ::FarField_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), mFrequency(0.0)
{
    CheckElementData(kClass.name, kClass.nodes, false);
}

void FarField_2ndQ::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    FarFieldStiffMatrix(*nodes, kClass, mFrequency, rLeftHandSide);
}

void FarField_2ndQ::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void FarField_2ndQ::SetFrequency(double frequency)
{
    mFrequency = frequency;
}

void FarField_2ndQ::Calculate_detJ(std::vector<double>& J, std::vector<double>& xi, std::vector<double>& eta)
{
    // The qualification reaches the namespace-level function that takes the nodes; an unqualified
    // name would find this member instead, and that member does not take four arguments.
    Oxlume::Calculate_detJ(*nodes, J, xi, eta);
}

} // namespace Oxlume
