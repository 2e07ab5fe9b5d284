/*
 * Implements the order-2 straight tetrahedron through the same shared helpers as the other
 * straight orders, passing order 2 and the weight peso. The stiffness matrix gets a second
 * parameter of 3. The magnetic field is built from shape derivatives at the element's own nodes.
 * The volume and the derivatives depend only on the four corners, whose barycentric gradients are
 * recomputed on each call.
 */
#include "elements/VolumeElement_2nd.h"

#include "elements/element_integration.h"
#include "elements/volume_element_integration.h"

namespace Oxlume {

VolumeElement_2nd::VolumeElement_2nd(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), peso(1.0)
{
    CheckElementData("VolumeElement_2nd", NodeCount, true);
}

void VolumeElement_2nd::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    StraightVolumeStiffMatrix(2, 3, *properties, *nodes, peso, rLeftHandSide,
                              "VolumeElement_2nd::GetStiffMatrix");
}

void VolumeElement_2nd::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, NodeCount);
}

void VolumeElement_2nd::CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                                 Vector<std::complex<double> >& rHz)
{
    Matrix<double> dNdx, dNdy, dNdz;
    // The field is reported per node, so the derivatives are taken at the nodes rather than at
    // quadrature points.
    DerivativesInNodes(dNdx, dNdy, dNdz);
    NodalMagneticField(*properties, *nodes, NodeCount, dNdx, dNdy, dNdz, rHx, rHy, rHz,
                       "VolumeElement_2nd::CalculateDerivatives");
}

double VolumeElement_2nd::Calculate_Volume()
{
    double const v = TetraSignedVolume(*nodes);
    // The absolute value makes the volume independent of corner orientation.
    return v < 0.0 ? -v : v;
}

void VolumeElement_2nd::Calculate_DN(double DN[3][4])
{
    TetraBarycentricGradients(*nodes, DN);
}

void VolumeElement_2nd::LagrangeDerivatives3D_2nd(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                   std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    double DN[3][4];
    // On a straight tetrahedron the corner gradients fix every derivative, so the middle nodes'
    // positions do not enter.
    Calculate_DN(DN);
    StraightTetraDerivatives(2, DN, dNdx, dNdy, dNdz, x, y, z);
}

void VolumeElement_2nd::DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    double DN[3][4];
    Calculate_DN(DN);
    StraightTetraDerivativesInNodes(2, DN, dNdx, dNdy, dNdz);
}

double VolumeElement_2nd::RtoS(double a, double b, double c)
{
    return TetraDistanceFromAxisPoint(*nodes, a, b, c);
}

} // namespace Oxlume
