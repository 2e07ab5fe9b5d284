/*
 * Third-order far-field boundary triangle with 10 nodes. The matrix comes from FarFieldStiffMatrix
 * with the nodes, the descriptor and the frequency stored by SetFrequency; no property set is
 * read.
 */
#include "elements/FarField_3th.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"FarField_3th", 10, 11, 3, false};
}

FarField_3th::FarField_3th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), mFrequency(0.0)
{
    CheckElementData(kClass.name, kClass.nodes, false);
}

void FarField_3th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    FarFieldStiffMatrix(*nodes, kClass, mFrequency, rLeftHandSide);
}

void FarField_3th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void FarField_3th::SetFrequency(double frequency)
{
    mFrequency = frequency;
}

} // namespace Oxlume
