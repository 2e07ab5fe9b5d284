/*
 * Implements the order-4 straight tetrahedron by handing order 4 and the weight peso to the shared
 * straight-tetrahedron helpers. The stiffness matrix gets a second parameter of 6. The magnetic
 * field is computed from shape derivatives at the element's own nodes. The volume and all
 * derivatives come from the barycentric gradients of the four corners, recomputed on each call.
 */
#include "elements/VolumeElement_4th.h"

#include "elements/element_integration.h"
#include "elements/volume_element_integration.h"

namespace Oxlume {

VolumeElement_4th::VolumeElement_4th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), peso(1.0)
{
    CheckElementData("VolumeElement_4th", NodeCount, true);
}

void VolumeElement_4th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    StraightVolumeStiffMatrix(4, 6, *properties, *nodes, peso, rLeftHandSide,
                              "VolumeElement_4th::GetStiffMatrix");
}

void VolumeElement_4th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, NodeCount);
}

void VolumeElement_4th::CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                                 Vector<std::complex<double> >& rHz)
{
    Matrix<double> dNdx, dNdy, dNdz;
    // Evaluated at the nodes because the field is returned per node.
    DerivativesInNodes(dNdx, dNdy, dNdz);
    NodalMagneticField(*properties, *nodes, NodeCount, dNdx, dNdy, dNdz, rHx, rHy, rHz,
                       "VolumeElement_4th::CalculateDerivatives");
}

double VolumeElement_4th::Calculate_Volume()
{
    double const v = TetraSignedVolume(*nodes);
    // The signed volume flips with corner orientation; its absolute value does not.
    return v < 0.0 ? -v : v;
}

void VolumeElement_4th::Calculate_DN(double DN[3][4])
{
    TetraBarycentricGradients(*nodes, DN);
}

void VolumeElement_4th::LagrangeDerivatives3D_4th(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                   std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    double DN[3][4];
    // A straight tetrahedron has constant corner gradients, so the higher-order nodes need no
    // positions of their own.
    Calculate_DN(DN);
    StraightTetraDerivatives(4, DN, dNdx, dNdy, dNdz, x, y, z);
}

void VolumeElement_4th::DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    double DN[3][4];
    Calculate_DN(DN);
    StraightTetraDerivativesInNodes(4, DN, dNdx, dNdy, dNdz);
}

double VolumeElement_4th::RtoS(double a, double b, double c)
{
    return TetraDistanceFromAxisPoint(*nodes, a, b, c);
}

} // namespace Oxlume
