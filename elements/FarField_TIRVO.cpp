/*
 * Legacy three-node far-field triangle that fills caller-owned fixed-size arrays. It writes a 9 x
 * 9 matrix in which only the three diagonal 3 x 3 blocks are nonzero, a residual of nine zeros,
 * and nine equation ids. The frequency is the value stored by SetFrequency.
 */
#include "elements/FarField_TIRVO.h"

#include "elements/legacy_support.h"

namespace Oxlume {

namespace {
const char* const kName = "FarField_TIRVO";
const unsigned kNodes = 3;
// sqrt(eps0/mu0) for eps0 = 8.854e-12 F/m, mu0 = 4 pi 1e-7 H/m.
const double kLegacyAdmittance = 0.0026543905761357363;
}

FarField_TIRVO::FarField_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), mFrequency(0.0)
{
    CheckElementData(kName, kNodes, false);
}

void FarField_TIRVO::GetStiffMatrix9x9(std::complex<double> (*pMatrix)[9])
{
    double m[9];
    double const A = LegacyTriangleMass(*nodes, m);
    double const l = -A * mFrequency * kLegacyAdmittance;
    // All 81 entries are zeroed first, because the loop below writes only the diagonal blocks.
    for (unsigned r = 0; r < 9; ++r)
        for (unsigned c = 0; c < 9; ++c)
            pMatrix[r][c] = std::complex<double>(0.0, 0.0);
    // The block for component a couples only that component. For a = 1, i = 0, j = 2, row 3 column
    // 5 gets j l/12. Each diagonal entry gets j l/6, which is the linear-triangle mass values A/6
    // and A/12 scaled by l/A.
    for (unsigned a = 0; a < 3; ++a)
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = 0; j < 3; ++j)
                pMatrix[3 * a + i][3 * a + j] = std::complex<double>(0.0, i == j ? l / 6.0 : l / 12.0);
}

void FarField_TIRVO::GetResidualVector(std::complex<double>* pRightHandSide)
{
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pRightHandSide[i] = std::complex<double>(0.0, 0.0);
}

void FarField_TIRVO::GetEquationIdVector(int* pEquationIds)
{
    Vector<int> ids;
    // The ids are built in a Vector and then copied, so pEquationIds must hold nine ints.
    FillEquationIdVector(ids, kNodes);
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pEquationIds[i] = ids[i];
}

void FarField_TIRVO::SetFrequency(double frequency)
{
    mFrequency = frequency;
}

} // namespace Oxlume
