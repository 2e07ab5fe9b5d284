/*
 * Second-order far-field boundary triangle with 6 straight-sided nodes. The matrix comes from
 * FarFieldStiffMatrix with the nodes, the descriptor and the stored frequency; the property set is
 * not needed.
 */
#include "elements/FarField_2nd.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"FarField_2nd", 6, 8, 2, false};
}

FarField_2nd::FarField_2nd(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), mFrequency(0.0)
{
    CheckElementData(kClass.name, kClass.nodes, false);
}

void FarField_2nd::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    FarFieldStiffMatrix(*nodes, kClass, mFrequency, rLeftHandSide);
}

void FarField_2nd::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void FarField_2nd::SetFrequency(double frequency)
{
    mFrequency = frequency;
}

} // namespace Oxlume
