/*
 * Implements the curved ten-node quadratic tetrahedron. The stiffness matrix comes from the
 * curved-volume helper with the weight peso. The reference derivatives, det J and physical
 * derivatives forward to free functions of the same names, which also receive the node list. For
 * the magnetic field, physical shape derivatives are taken at the ten nodes and any non-finite
 * value is refused before the nodal field helper runs. Unlike the straight elements, the
 * derivatives vary over the element and are never reduced to constant barycentric gradients.
 */
#include "elements/VolumeElement_2ndQ.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/exceptions.h"
#include "core/oxlume_string.h"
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
    // One location string serves both the thrown exception and the field helper's own reports.
    static char const* const location = "VolumeElement_2ndQ::CalculateDerivatives";
    // The derivatives of the curved map's own geometry at each node: H is the curl of the E the
    // element interpolates, as the solve took it.
    Matrix<double> dNdx, dNdy, dNdz;
    DerivativesInNodes(dNdx, dNdy, dNdz);
    // A node where the Jacobian vanishes has no derivatives (they come out infinite or NaN).
    for (unsigned int j = 0; j < NodeCount; ++j)
        for (unsigned int i = 0; i < NodeCount; ++i)
            if (!std::isfinite(dNdx(i, j)) || !std::isfinite(dNdy(i, j)) || !std::isfinite(dNdz(i, j)))
                throw Exception(String(location),
                                std::invalid_argument("the curved tetrahedron has a zero Jacobian determinant at "
                                                      "its node " + std::to_string((*nodes)[j]->Id) +
                                                      ", where the curl of E is not defined"),
                                "");
    NodalMagneticField(*properties, *nodes, NodeCount, dNdx, dNdy, dNdz, rHx, rHy, rHz, location);
}

void VolumeElement_2ndQ::NaturalDerivatives3D_2ndQ(Matrix<double>& Dxi, Matrix<double>& Deta, Matrix<double>& Dzeta,
                                                   std::vector<double>& xi, std::vector<double>& eta,
                                                   std::vector<double>& zeta)
{
    // The Oxlume:: qualification reaches the free function; unqualified, the call would find this
    // member and recurse.
    Oxlume::NaturalDerivatives3D_2ndQ(Dxi, Deta, Dzeta, xi, eta, zeta);
}

void VolumeElement_2ndQ::Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                                        std::vector<double>& zeta)
{
    // Forwards with the node list, so det J reflects the actual node positions, including off-edge
    // middle nodes.
    Oxlume::Calculate_detJ(*nodes, detJ, xi, eta, zeta);
}

void VolumeElement_2ndQ::LagrangeDerivatives3D_2ndQ(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz,
                                                    std::vector<double>& xi, std::vector<double>& eta,
                                                    std::vector<double>& zeta)
{
    // The free function derives the physical derivatives through the Jacobian of the curved map at
    // each point.
    Oxlume::LagrangeDerivatives3D_2ndQ(*nodes, dNdx, dNdy, dNdz, xi, eta, zeta);
}

void VolumeElement_2ndQ::DerivativesInNodes(Matrix<double>& dNdx, Matrix<double>& dNdy, Matrix<double>& dNdz)
{
    DerivativesInNodes_2ndQ(*nodes, dNdx, dNdy, dNdz);
}

} // namespace Oxlume
