/*
 * Legacy four-node impressed-current tetrahedron that fills caller-owned fixed-size arrays. It
 * writes a 12 x 12 zero matrix, a 12-entry right-hand side, magnitudes through
 * LegacyMagnitudeVector, and 12 equation ids. The residual reads the frequency and six current
 * values from the property set, and the volume from the nodes.
 */
#include "elements/J_Source_TIRVO.h"

#include <cmath>

#include "core/variables.h"
#include "elements/element_integration.h"
#include "elements/legacy_support.h"
#include "elements/property_access.h"

namespace Oxlume {

namespace {
const char* const kName = "J_Source_TIRVO";
const unsigned kNodes = 4;
}

J_Source_TIRVO::J_Source_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes)
{
    CheckElementData(kName, kNodes, true);
}

void J_Source_TIRVO::GetStiffMatrix12x12(std::complex<double> (*pMatrix)[12])
{
    for (unsigned r = 0; r < 12; ++r)
        for (unsigned c = 0; c < 12; ++c)
            pMatrix[r][c] = std::complex<double>(0.0, 0.0);
}

void J_Source_TIRVO::GetResidualVector(std::complex<double>* pRightHandSide)
{
    // The FREQUENCY property is used directly as omega in the coefficient below.
    double const omega = (*properties)(FREQUENCY);
    Vector<double> const S = ReadVectorProperty(*properties, SINUSOIDAL_SURFACE_CURRENT, 6, kName);
    double const V = Calculate_Volume();
    for (unsigned a = 0; a < 3; ++a) {
        // S holds a magnitude and a phase per component, so a = 1 reads S[2] and S[3].
        double const J = S[2 * a];
        double const phase = S[2 * a + 1];
        // This is j omega J e^{j phase} expanded. For example, omega 10, J 2 and phase 0 give c =
        // 20j, and with V = 0.8 each node entry of that component is 4j.
        std::complex<double> const c(-omega * J * std::sin(phase), omega * J * std::cos(phase));
        // Entries are grouped by component: component a fills indices 4a to 4a + 3.
        for (unsigned i = 0; i < kNodes; ++i)
            pRightHandSide[kNodes * a + i] = c * (V / 4.0);
    }
}

void J_Source_TIRVO::GetMagnitudeVector(std::complex<double>* pMagnitudes)
{
    LegacyMagnitudeVector(*properties, *nodes, kNodes, pMagnitudes);
}

void J_Source_TIRVO::GetEquationIdVector(int* pEquationIds)
{
    Vector<int> ids;
    // The ids are built in a Vector and copied, so pEquationIds must hold twelve ints.
    FillEquationIdVector(ids, kNodes);
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pEquationIds[i] = ids[i];
}

double J_Source_TIRVO::Calculate_Volume()
{
    return std::fabs(TetraSignedVolume(*nodes));
}

} // namespace Oxlume
