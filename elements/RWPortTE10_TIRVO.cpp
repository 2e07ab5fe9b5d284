/*
 * Assembles a first-order TE10 port on a three-node triangle with fixed-size arrays.
 * SetUpVariables fills the closed-form mass matrix m and the complex mode coefficient c from the
 * frequency, the corners, r0 and P3. The 9x9 matrix places -c m on each of the three component
 * blocks. The residual drives only port 0, with -2 c nu times the mass-weighted half-sine mode
 * along the field direction. Both the matrix and the residual call SetUpVariables themselves, so
 * neither depends on call order. Bad geometry or data are refused with std::invalid_argument
 * carrying the class name.
 */
#include "elements/RWPortTE10_TIRVO.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/variables.h"
#include "elements/legacy_support.h"
#include "elements/property_access.h"

namespace Oxlume {

namespace {
const char* const kName = "RWPortTE10_TIRVO";
const unsigned kNodes = 3;
// sqrt(eps0 mu0) for eps0 = 8.854e-12 F/m, mu0 = 4 pi 1e-7 H/m.
const double kLegacyInverseLightSpeed = 3.335605573498403e-09;
const double kMu0 = 1.2566370614359173e-06;
const double kPi = 3.141592653589793;

// r0 and the end point of one side (offset 0: P2, offset 3: P3) of the port rectangle.
struct LegacyPortData {
    double portNumber;
    double r0[3];
    double P2[3];
    double P3[3];
};

// r0 is split over two properties: its x comes from the second entry of cIBC, and its y and z from
// cIBC2o.
LegacyPortData ReadLegacyPortData(Properties& properties)
{
    Vector<double> const ibc = ReadVectorProperty(properties, COMPLEX_IBC, 2, kName);
    Vector<double> const ibc2 = ReadVectorProperty(properties, COMPLEX_IBC_2o, 2, kName);
    Vector<double> const line = ReadVectorProperty(properties, COMPLEX_NEUMANN_FLOW, 6, kName);
    LegacyPortData d;
    d.portNumber = ibc[0];
    d.r0[0] = ibc[1];
    d.r0[1] = ibc2[0];
    d.r0[2] = ibc2[1];
    for (unsigned a = 0; a < 3; ++a) {
        d.P2[a] = line[a];
        d.P3[a] = line[3 + a];
    }
    return d;
}

double Distance(double const* p, double const* q)
{
    double s = 0.0;
    for (unsigned a = 0; a < 3; ++a)
        s += (p[a] - q[a]) * (p[a] - q[a]);
    return std::sqrt(s);
}

void Refuse(std::string const& cause)
{
    throw std::invalid_argument(std::string(kName) + ": " + cause);
}
}

RWPortTE10_TIRVO::RWPortTE10_TIRVO(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
    : Element(rProperties, pNodes), m{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, c{0.0, 0.0}
{
    CheckElementData(kName, kNodes, true);
}

void RWPortTE10_TIRVO::SetUpVariables()
{
    double const omega = (*properties)(FREQUENCY);
    LegacyPortData const d = ReadLegacyPortData(*properties);
    LegacyTriangleMass(*nodes, m);
    // a is the waveguide width; every later division by a relies on the zero check that follows.
    double const a = Distance(d.P3, d.r0);
    if (a == 0.0)
        Refuse("the waveguide width |P3 - r0| is zero");
    // kc = pi / a is the TE10 cut-off wavenumber, e.g. a = 0.02 m gives kc = 157.08 rad/m.
    double const kc = kPi / a;
    double const k0 = omega * kLegacyInverseLightSpeed;
    // Below cut-off the mode is evanescent and c is real and negative; otherwise c = j beta / mu0.
    // Example: a = 0.02 m, omega = 6.283e10 rad/s gives k0 = 209.6, beta = 138.8 and c[1] =
    // 1.104e8.
    if (kc > k0) {
        c[0] = -std::sqrt(kc * kc - k0 * k0) / kMu0;
        c[1] = 0.0;
    } else {
        c[0] = 0.0;
        c[1] = std::sqrt(k0 * k0 - kc * kc) / kMu0;
    }
    // A NaN or infinite frequency or coordinate surfaces here rather than as a corrupt matrix.
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]))
        Refuse("the port data give a non-finite mode coefficient");
}

void RWPortTE10_TIRVO::GetStiffMatrix9x9(std::complex<double> (*pMatrix)[9])
{
    SetUpVariables();
    std::complex<double> const coefficient(c[0], c[1]);
    // The whole matrix is zeroed first because only the three diagonal blocks are written; the
    // field components do not couple.
    for (unsigned r = 0; r < 9; ++r)
        for (unsigned col = 0; col < 9; ++col)
            pMatrix[r][col] = std::complex<double>(0.0, 0.0);
    // Row and column 3 * b + i are component b at node i, the same component-major layout the
    // residual uses.
    for (unsigned b = 0; b < 3; ++b)
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = 0; j < 3; ++j)
                pMatrix[3 * b + i][3 * b + j] = -coefficient * m[3 * i + j];
}

void RWPortTE10_TIRVO::GetResidualVector(std::complex<double>* pRightHandSide)
{
    LegacyPortData const d = ReadLegacyPortData(*properties);
    // Checked before the port-0 test, so a NaN port number is refused rather than treated as a
    // non-zero port.
    if (!std::isfinite(d.portNumber))
        Refuse("the port number (cIBC[0]) is not a finite number");
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pRightHandSide[i] = std::complex<double>(0.0, 0.0);
    // Other ports return nine zeros before SetUpVariables runs, so their width and frequency are
    // not checked.
    if (d.portNumber != 0.0)
        return;
    // Set up here rather than rely on an earlier matrix call on the same object.
    SetUpVariables();

    double const omega = (*properties)(FREQUENCY);
    double const a = Distance(d.P3, d.r0);
    double const b = Distance(d.P2, d.r0);
    if (b == 0.0)
        Refuse("the waveguide height |P2 - r0| is zero");
    // c is exactly zero only when kc equals k0, where nu below would divide by zero.
    if (c[0] == 0.0 && c[1] == 0.0)
        Refuse("the frequency is exactly the cut-off frequency of the TE10 mode, where the mode has no "
               "finite amplitude");
    double bhat[3];
    double that[3];
    // bhat is the unit field direction and that is the unit width direction; a is non-zero because
    // SetUpVariables refused a zero width.
    for (unsigned k = 0; k < 3; ++k) {
        bhat[k] = (d.P2[k] - d.r0[k]) / b;
        that[k] = (d.P3[k] - d.r0[k]) / a;
    }
    double s[3];
    // s[j] is the half-sine mode at corner j: its projection u on the width direction gives sin(pi
    // u / a), so 0 at r0 and at P3, and 1 at u = a / 2.
    for (unsigned j = 0; j < kNodes; ++j) {
        Node const& X = *(*nodes)[j];
        double u = 0.0;
        for (unsigned k = 0; k < 3; ++k)
            u += (X[k] - d.r0[k]) * that[k];
        s[j] = std::sin((kPi / a) * u);
    }
    // f = sqrt(2 omega / (a b)) sets the mode amplitude from the frequency and the waveguide
    // cross-section.
    double const f = std::sqrt(2.0 * omega / (a * b));
    std::complex<double> nu;
    // Propagating: nu = -f / sqrt(beta / mu0), real. Evanescent: r = 1 / sqrt(2 |c[0]|), giving
    // |nu| = f / sqrt(|c[0]|) with phase rotated by -45 degrees.
    if (c[0] == 0.0) {
        nu = std::complex<double>(-f / std::sqrt(c[1]), 0.0);
    } else {
        double const r = 0.5 * std::sqrt(2.0 / (-c[0]));
        nu = -f * std::complex<double>(r, -r);
    }
    if (!std::isfinite(nu.real()) || !std::isfinite(nu.imag()))
        Refuse("the port data give a non-finite mode normalisation");
    std::complex<double> const q = std::complex<double>(c[0], c[1]) * nu;
    // ms = sum_j m_ij s_j integrates the linear interpolant of the nodal mode values against shape
    // function i.
    for (unsigned i = 0; i < kNodes; ++i) {
        double ms = 0.0;
        for (unsigned j = 0; j < kNodes; ++j)
            ms += m[3 * i + j] * s[j];
        for (unsigned k = 0; k < 3; ++k)
            pRightHandSide[kNodes * k + i] = -2.0 * q * (bhat[k] * ms);
    }
}

void RWPortTE10_TIRVO::GetMagnitudeVector(std::complex<double>* pMagnitudes)
{
    LegacyMagnitudeVector(*properties, *nodes, kNodes, pMagnitudes);
}

void RWPortTE10_TIRVO::GetEquationIdVector(int* pEquationIds)
{
    // The caller's array must hold 3 * kNodes = 9 entries; exactly that many ids are copied.
    Vector<int> ids;
    FillEquationIdVector(ids, kNodes);
    for (unsigned i = 0; i < 3 * kNodes; ++i)
        pEquationIds[i] = ids[i];
}

} // namespace Oxlume
