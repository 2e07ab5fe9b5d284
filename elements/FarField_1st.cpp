/*
 * First-order far-field boundary triangle with 3 nodes. FarFieldStiffMatrix builds the matrix from
 * the nodes, the descriptor and the frequency stored by SetFrequency; no property set is read.
 */
#include "elements/FarField_1st.h"

#include "elements/curved_geometry.h"
#include "elements/surface_integration.h"

namespace Oxlume {

namespace {
const SurfaceClass kClass = {"FarField_1st", 3, 6, 1, false};
}

FarField_1st::FarField_1st(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), mFrequency(0.0)
{
    CheckElementData(kClass.name, kClass.nodes, false);
}

void FarField_1st::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    FarFieldStiffMatrix(*nodes, kClass, mFrequency, rLeftHandSide);
}

void FarField_1st::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, kClass.nodes);
}

void FarField_1st::SetFrequency(double frequency)
{
    mFrequency = frequency;
}

} // namespace Oxlume
