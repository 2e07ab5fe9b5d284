/*
 * Assembles a first-order tetrahedron in closed form into a fixed 12x12 complex matrix from the
 * barycentric gradients g and the volume V. The residual is always zero, so the element
 * contributes only to the left-hand side. Rows and columns are component-major: index 4a + j is
 * component a at node j.
 */
#include "elements/VolumeElement_TIRVO.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/variables.h"
#include "elements/element_integration.h"
#include "elements/legacy_support.h"

namespace Oxlume {

namespace {
const char* const kName = "VolumeElement_TIRVO";
const unsigned kNodes = 4;
}

VolumeElement_TIRVO::VolumeElement_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kName, kNodes, true);
}

void VolumeElement_TIRVO::GetStiffMatrix12x12(std::complex<double> (*pMatrix)[12])
{
    double const omega = (*properties)(FREQUENCY);
    double const sigma = (*properties)(IHL_ELECTRIC_CONDUCTIVITY);
    double const epsilon = (*properties)(IHL_ELECTRICAL_PERMITTIVITY);
    double const mu = (*properties)(IHL_MAGNETIC_PERMEABILITY);
    // A zero mu would make nu = V / mu infinite.
    if (mu == 0.0)
        throw std::invalid_argument(std::string(kName) + ": the permeability \"ihl-mu\" is zero");
    double const V = Calculate_Volume();
    if (V == 0.0)
        throw std::invalid_argument(std::string(kName) + ": the tetrahedron has zero volume");
    double g[3][4];
    Calculate_DN(g);
    // The gradients are constant, so each stiffness integral is V times a product of gradients;
    // dividing by mu gives nu.
    double const nu = V / mu;
    // Real part omega^2 eps V, imaginary part omega sigma V; a lossy material makes the matrix
    // complex, and the term is subtracted from the stiffness.
    std::complex<double> const mass(omega * omega * epsilon * V, omega * sigma * V);
    for (unsigned a = 0; a < 3; ++a) {
        for (unsigned b = 0; b < 3; ++b) {
            for (unsigned j = 0; j < kNodes; ++j) {
                for (unsigned i = 0; i < kNodes; ++i) {
                    std::complex<double> value;
                    // For a = b the curl-curl and grad-div corrections cancel, leaving the
                    // gradient dot product; for a != b they add to the antisymmetric difference
                    // below.
                    if (a == b) {
                        double const dot = g[0][j] * g[0][i] + g[1][j] * g[1][i] + g[2][j] * g[2][i];
                        // The exact linear-tetrahedron mass fractions are V/10 on the diagonal and
                        // V/20 off it; V is already inside mass, e.g. V = 1e-6 gives weights 1e-7
                        // and 5e-8.
                        value = nu * dot - mass * (i == j ? 1.0 / 10.0 : 1.0 / 20.0);
                    } else {
                        value = nu * (g[a][j] * g[b][i] - g[b][j] * g[a][i]);
                    }
                    pMatrix[kNodes * a + j][kNodes * b + i] = value;
                }
            }
        }
    }
}

void VolumeElement_TIRVO::GetResidualVector(std::complex<double>* pRightHandSide)
{
    // No source term: all 3 * kNodes = 12 entries are set to zero.
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pRightHandSide[i] = std::complex<double>(0.0, 0.0);
}

void VolumeElement_TIRVO::GetMagnitudeVector(std::complex<double>* pMagnitudes)
{
    LegacyMagnitudeVector(*properties, *nodes, kNodes, pMagnitudes);
}

void VolumeElement_TIRVO::GetEquationIdVector(int* pEquationIds)
{
    Vector<int> ids;
    // The caller's array must hold 12 entries; exactly 3 * kNodes ids are copied.
    FillEquationIdVector(ids, kNodes);
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pEquationIds[i] = ids[i];
}

double VolumeElement_TIRVO::Calculate_Volume()
{
    // The absolute value keeps V positive for either corner orientation, so mass and nu keep their
    // sign.
    return std::fabs(TetraSignedVolume(*nodes));
}

void VolumeElement_TIRVO::Calculate_DN(double (*DN)[4])
{
    TetraBarycentricGradients(*nodes, DN);
}

} // namespace Oxlume
