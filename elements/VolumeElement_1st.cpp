/*
 * Implements the order-1 straight tetrahedron by forwarding to shared straight-tetrahedron helpers
 * with order 1 and the weight peso. The magnetic field uses shape derivatives taken at the
 * element's own nodes. The stiffness matrix gets a second parameter of 3. The volume, barycentric
 * gradients and derivatives are all recomputed from the four corners on each call; nothing is
 * cached between calls.
 */
#include "elements/VolumeElement_1st.h"

#include "elements/element_integration.h"
#include "elements/volume_element_integration.h"

namespace Oxlume {

VolumeElement_1st::VolumeElement_1st(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), peso(1.0)
{
    CheckElementData("VolumeElement_1st", NodeCount, true);
}

void VolumeElement_1st::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    StraightVolumeStiffMatrix(1, 3, *properties, *nodes, peso, rLeftHandSide,
                              "VolumeElement_1st::GetStiffMatrix");
}

void VolumeElement_1st::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, NodeCount);
}

void VolumeElement_1st::CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                                 Vector<std::complex<double> >& rHz)
{
    Matrix<double> dNdx, dNdy, dNdz;
    // Derivatives are taken at the nodes, not at quadrature points, because the field is reported
    // per node.
    DerivativesInNodes(dNdx, dNdy, dNdz);
    NodalMagneticField(*properties, *nodes, NodeCount, dNdx, dNdy, dNdz, rHx, rHy, rHz,
                       "VolumeElement_1st::CalculateDerivatives");
}

double VolumeElement_1st::Calculate_Volume()
{
    double const v = TetraSignedVolume(*nodes);
    // The sign depends on the corner order; taking its absolute value makes both orientations give
    // the same volume.
    return v < 0.0 ? -v : v;
}

void VolumeElement_1st::Calculate_DN(double DN[3][4])
{
    TetraBarycentricGradients(*nodes, DN);
}

void VolumeElement_1st::LagrangeDerivatives3D_1st(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                   std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    double DN[3][4];
    // On straight edges the barycentric gradients are constant, so one DN serves every evaluation
    // point.
    Calculate_DN(DN);
    StraightTetraDerivatives(1, DN, dNdx, dNdy, dNdz, x, y, z);
}

void VolumeElement_1st::DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    double DN[3][4];
    Calculate_DN(DN);
    StraightTetraDerivativesInNodes(1, DN, dNdx, dNdy, dNdz);
}

double VolumeElement_1st::RtoS(double a, double b, double c)
{
    return TetraDistanceFromAxisPoint(*nodes, a, b, c);
}

} // namespace Oxlume
