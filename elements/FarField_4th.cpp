/*
 * Fourth-order far-field boundary triangle with 15 nodes. FarFieldStiffMatrix builds the matrix
 * from the nodes, the descriptor and the stored frequency; the element reads no properties.
 */
#include "elements/FarField_4th.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"FarField_4th", 15, 13, 4, false};
}

FarField_4th::FarField_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), mFrequency(0.0)
{
    CheckElementData(kClass.name, kClass.nodes, false);
}

void FarField_4th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    FarFieldStiffMatrix(*nodes, kClass, mFrequency, rLeftHandSide);
}

void FarField_4th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void FarField_4th::SetFrequency(double frequency)
{
    mFrequency = frequency;
}

} // namespace Oxlume
