/*
 * Implements the order-3 straight tetrahedron by passing order 3 and the weight peso to the shared
 * straight-tetrahedron helpers. The stiffness matrix gets a second parameter of 5. The nodal
 * magnetic field uses derivatives evaluated at the element's own nodes. The geometry enters only
 * through the four corners' barycentric gradients, which are recomputed on each call rather than
 * stored.
 */
#include "elements/VolumeElement_3th.h"

#include "elements/element_integration.h"
#include "elements/volume_element_integration.h"

namespace Oxlume {

VolumeElement_3th::VolumeElement_3th(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), peso(1.0)
{
    CheckElementData("VolumeElement_3th", NodeCount, true);
}

void VolumeElement_3th::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    StraightVolumeStiffMatrix(3, 5, *properties, *nodes, peso, rLeftHandSide,
                              "VolumeElement_3th::GetStiffMatrix");
}

void VolumeElement_3th::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, NodeCount);
}

void VolumeElement_3th::CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                                 Vector<std::complex<double> >& rHz)
{
    Matrix<double> dNdx, dNdy, dNdz;
    // The field is wanted at each node, so the derivatives are evaluated there instead of at
    // quadrature points.
    DerivativesInNodes(dNdx, dNdy, dNdz);
    NodalMagneticField(*properties, *nodes, NodeCount, dNdx, dNdy, dNdz, rHx, rHy, rHz,
                       "VolumeElement_3th::CalculateDerivatives");
}

double VolumeElement_3th::Calculate_Volume()
{
    double const v = TetraSignedVolume(*nodes);
    // Negative for one corner orientation; the absolute value gives the same volume for both.
    return v < 0.0 ? -v : v;
}

void VolumeElement_3th::Calculate_DN(double DN[3][4])
{
    TetraBarycentricGradients(*nodes, DN);
}

void VolumeElement_3th::LagrangeDerivatives3D_3th(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                   std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    double DN[3][4];
    // The gradients are constant on a straight tetrahedron, so one DN fixes the derivatives at
    // every point.
    Calculate_DN(DN);
    StraightTetraDerivatives(3, DN, dNdx, dNdy, dNdz, x, y, z);
}

void VolumeElement_3th::DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    double DN[3][4];
    Calculate_DN(DN);
    StraightTetraDerivativesInNodes(3, DN, dNdx, dNdy, dNdz);
}

double VolumeElement_3th::RtoS(double a, double b, double c)
{
    return TetraDistanceFromAxisPoint(*nodes, a, b, c);
}

} // namespace Oxlume
