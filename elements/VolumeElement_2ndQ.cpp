#include "elements/VolumeElement_2ndQ.h"

#include "elements/curved_geometry.h"
#include "elements/volume_element_integration.h"

namespace Oxlume {

VolumeElement_2ndQ::VolumeElement_2ndQ(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), peso(1.0)
{
    CheckElementData("VolumeElement_2ndQ", NodeCount, true);
}

void VolumeElement_2ndQ::GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide)
{
    CurvedVolumeStiffMatrix(*properties, *nodes, peso, rLeftHandSide, "VolumeElement_2ndQ::GetStiffMatrix");
}

void VolumeElement_2ndQ::GetEquationIdVector(Vector<int>& rEquationIds)
{
    FillEquationIdVector(rEquationIds, NodeCount);
}

void VolumeElement_2ndQ::CalculateDerivatives(Vector<std::complex<double> >& rHx,
                                              Vector<std::complex<double> >& rHy,
                                              Vector<std::complex<double> >& rHz)
{
    Matrix<double> dNdx, dNdy, dNdz;
    DerivativesInNodes(dNdx, dNdy, dNdz);
    NodalMagneticField(*properties, *nodes, NodeCount, dNdx, dNdy, dNdz, rHx, rHy, rHz,
                       "VolumeElement_2ndQ::CalculateDerivatives");
}

void VolumeElement_2ndQ::NaturalDerivatives3D_2ndQ(Matrix<double>& Dxi, Matrix<double>& Deta, Matrix<double>& Dzeta,
                                                   std::vector<double>& xi, std::vector<double>& eta,
                                                   std::vector<double>& zeta)
{
    Oxlume::NaturalDerivatives3D_2ndQ(Dxi, Deta, Dzeta, xi, eta, zeta);
}

void VolumeElement_2ndQ::Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                                        std::vector<double>& zeta)
{
    Oxlume::Calculate_detJ(*nodes, detJ, xi, eta, zeta);
}

void VolumeElement_2ndQ::LagrangeDerivatives3D_2ndQ(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                                    std::vector<double>& xi, std::vector<double>& eta,
                                                    std::vector<double>& zeta)
{
    Oxlume::LagrangeDerivatives3D_2ndQ(*nodes, dNdx, dNdy, dNdz, xi, eta, zeta);
}

void VolumeElement_2ndQ::DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    DerivativesInNodes_2ndQ(*nodes, dNdx, dNdy, dNdz);
}

} // namespace Oxlume
