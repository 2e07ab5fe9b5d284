/*
 * Builds the two port modes: a rectangular TE10 mode, whose axes come from line-data points
 * relative to r0, and a coaxial TEM mode, whose radii and material come from the line data. Each
 * constructor checks its data, computes the propagation coefficient C and the normalisation Nu and
 * rejects non-finite values. It then stores what Profile needs to evaluate the transverse field
 * shape at a point.
 */
#include "elements/port_modes.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "elements/element.h"

namespace Oxlume {

namespace {

// lineData[offset] to lineData[offset + 2] is a point; offset 3 is the width corner and offset 0
// the height corner of the rectangular port.
double DistanceFromR0(const PortData& data, unsigned offset)
{
    double sum = 0.0;
    for (unsigned a = 0; a < 3; ++a) {
        const double d = data.lineData[offset + a] - data.r0[a];
        sum += d * d;
    }
    return std::sqrt(sum);
}

void DirectionFromR0(const PortData& data, unsigned offset, double length, double* out)
{
    // length must be non-zero; the rectangular constructor rejects zero width and height before it
    // calls this.
    const double inverse = 1.0 / length;
    for (unsigned a = 0; a < 3; ++a)
        out[a] = (data.lineData[offset + a] - data.r0[a]) * inverse;
}

bool IsFinite(std::complex<double> z)
{
    return std::isfinite(z.real()) && std::isfinite(z.imag());
}

std::complex<double> CheckedCoefficient(std::complex<double> c, const char* element)
{
    if (!IsFinite(c))
        throw std::invalid_argument(std::string(element) + ": the port data give a non-finite mode coefficient");
    return c;
}

std::complex<double> CheckedNormalization(std::complex<double> nu, const char* element)
{
    if (!IsFinite(nu))
        throw std::invalid_argument(std::string(element) + ": the port data give a non-finite mode normalisation");
    return nu;
}

// Rectangular port data, checked before the mode is formed.
struct RectangularGeometry {
    double a;
    double b;
    double omega;
};

RectangularGeometry CheckedRectangularGeometry(const PortData& data, const char* element)
{
    RectangularGeometry g;
    g.a = RectangularPortWidth(data);
    g.b = RectangularPortHeight(data);
    g.omega = data.omega;
    if (g.a == 0.0)
        throw std::invalid_argument(std::string(element) + ": the waveguide width |P3 - r0| is zero");
    if (g.b == 0.0)
        throw std::invalid_argument(std::string(element) + ": the waveguide height |P2 - r0| is zero");
    // A zero coefficient means k0 equals kc exactly, where the normalisation would divide by zero.
    if (RectangularTE10Coefficient(g.omega, g.a) == std::complex<double>(0.0, 0.0))
        throw std::invalid_argument(std::string(element) + ": the frequency is exactly the cut-off frequency of the "
                                                           "TE10 mode, where the mode has no finite amplitude");
    return g;
}

} // namespace

double RectangularPortWidth(const PortData& data)
{
    return DistanceFromR0(data, 3);
}

double RectangularPortHeight(const PortData& data)
{
    return DistanceFromR0(data, 0);
}

void RectangularPortWidthDirection(const PortData& data, double* t)
{
    DirectionFromR0(data, 3, RectangularPortWidth(data), t);
}

void RectangularPortFieldDirection(const PortData& data, double* b)
{
    DirectionFromR0(data, 0, RectangularPortHeight(data), b);
}

std::complex<double> RectangularTE10Coefficient(double omega, double a)
{
    // kc = pi / a is the TE10 cut-off wavenumber and k0 = omega / c0 the free-space one. Below
    // cut-off (kc > k0) the result is real and negative, above it purely imaginary; kc = 2, k0 = 1
    // gives -sqrt(3) / mu0. At kc = k0 it is exactly zero.
    const double kc = PI_CONSTANT / a;
    const double k0 = omega * INVERSE_LIGHT_SPEED;
    if (kc > k0)
        return std::complex<double>(-std::sqrt(kc * kc - k0 * k0) / VACUUM_PERMEABILITY, 0.0);
    return std::complex<double>(0.0, std::sqrt(k0 * k0 - kc * kc) / VACUUM_PERMEABILITY);
}

std::complex<double> RectangularTE10Normalization(double omega, double a, double b)
{
    const std::complex<double> c = RectangularTE10Coefficient(omega, a);
    std::complex<double> m;
    // A non-zero real part occurs only below cut-off, where it is negative, so -c.real() is
    // positive; c = -2 gives r = 0.5 and m = 0.5 - 0.5i.
    if (c.real() != 0.0) {
        const double r = 0.5 * std::sqrt(2.0 / (-c.real()));
        m = std::complex<double>(r, -r);
    } else {
        m = std::complex<double>(1.0 / std::sqrt(c.imag()), 0.0);
    }
    const double f = std::sqrt((omega + omega) / (b * a));
    return std::complex<double>(m.real() * (-f), m.imag() * (-f));
}

RectangularTE10Mode::RectangularTE10Mode(const PortData& data, const char* element)
{
    const RectangularGeometry g = CheckedRectangularGeometry(data, element);
    mC = CheckedCoefficient(RectangularTE10Coefficient(g.omega, g.a), element);
    mNu = CheckedNormalization(RectangularTE10Normalization(g.omega, g.a, g.b), element);
    for (unsigned a = 0; a < 3; ++a)
        mR0[a] = data.r0[a];
    DirectionFromR0(data, 3, g.a, mT);
    DirectionFromR0(data, 0, g.b, mB);
    // Stored so that Profile needs no division per point.
    mPiOverA = PI_CONSTANT / g.a;
}

void RectangularTE10Mode::Profile(const double* x, double* e) const
{
    double u = 0.0;
    // u is the distance of x from r0 along the width direction, so the sine vanishes at u = 0 and
    // u = a and peaks at a / 2; the field points along the height direction.
    for (unsigned a = 0; a < 3; ++a)
        u += (x[a] - mR0[a]) * mT[a];
    const double s = std::sin(u * mPiOverA);
    for (unsigned a = 0; a < 3; ++a)
        e[a] = s * mB[a];
}

std::complex<double> CoaxialTEMCoefficient(double omega, double epsilonR, double muR)
{
    const double quotient = (VACUUM_PERMITTIVITY * epsilonR) / (VACUUM_PERMEABILITY * muR);
    // Purely imaginary, omega sqrt(epsilon / mu) of the filling in the imaginary part.
    return std::complex<double>(0.0, omega * std::sqrt(quotient));
}

std::complex<double> CoaxialTEMNormalization(double a, double b, double epsilonR, double muR)
{
    const double Z = std::sqrt((VACUUM_PERMEABILITY * muR) / (VACUUM_PERMITTIVITY * epsilonR));
    // Z is the wave impedance of the filling; ln(b / a) is positive because the constructor
    // requires b > a.
    return std::complex<double>(std::sqrt(Z / (std::log(b / a) * TWO_PI_CONSTANT)), 0.0);
}

CoaxialTEMMode::CoaxialTEMMode(const PortData& data, const char* element)
{
    const double a = data.lineData[0];
    const double b = data.lineData[1];
    const double epsilonR = data.lineData[2];
    const double muR = data.lineData[3];
    // The negated comparisons also reject NaN entries.
    if (!(a > 0.0 && b > a))
        throw std::invalid_argument(std::string(element) +
                                    ": the coaxial radii need 0 < a < b (cNF[0] = a, cNF[1] = b)");
    if (!(epsilonR > 0.0))
        throw std::invalid_argument(std::string(element) +
                                    ": the relative permittivity of the line (cNF[2]) must be positive");
    if (!(muR > 0.0))
        throw std::invalid_argument(std::string(element) +
                                    ": the relative permeability of the line (cNF[3]) must be positive");
    mC = CheckedCoefficient(CoaxialTEMCoefficient(data.omega, epsilonR, muR), element);
    mNu = CheckedNormalization(CoaxialTEMNormalization(a, b, epsilonR, muR), element);
    for (unsigned k = 0; k < 3; ++k)
        mR0[k] = data.r0[k];
}

void CoaxialTEMMode::Profile(const double* x, double* e) const
{
    const double d[3] = {x[0] - mR0[0], x[1] - mR0[1], x[2] - mR0[2]};
    // d / |d|^2 has magnitude 1 / r and points radially away from r0, the field shape of a coaxial
    // TEM mode.
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (unsigned a = 0; a < 3; ++a)
        e[a] = d[a] / r2;
}

} // namespace Oxlume
