#ifndef TIRVO_ELEMENTS_PORT_MODES_H
#define TIRVO_ELEMENTS_PORT_MODES_H

// The modes of the two port families: the TE10 mode of a rectangular waveguide and the TEM mode of
// a coaxial line. Each mode is built from the port data of one face and checks that it is finite:
// data that would make c or nu infinite or NaN (a zero side of the waveguide, a frequency exactly
// at cut-off, b <= a, a non-positive filling) is refused with std::invalid_argument.

#include <complex>

#include "elements/port_protocol.h"

namespace Oxlume {

// Rectangular waveguide TE10. Line data: P2 = cNF[0..2] (end of the side along the field), P3 =
// cNF[3..5] (end of the side across which the field varies as a half sine).
//   a = |P3 - r0|, b = |P2 - r0|, t = (P3 - r0)/a, bhat = (P2 - r0)/b,
//   e(x) = sin(pi/a * (x - r0).t) bhat,
//   c = -sqrt(kc^2 - k0^2)/mu0 below cut-off (kc = pi/a > k0 = omega/c0), j sqrt(k0^2 - kc^2)/mu0
//   above, nu = -sqrt(2 omega/(a b)) / sqrt(-j c) (principal root).
const unsigned RECTANGULAR_PORT_LINE_ENTRIES = 6;

double RectangularPortWidth(const PortData& data);  // a
double RectangularPortHeight(const PortData& data); // b
void RectangularPortWidthDirection(const PortData& data, double* t);
void RectangularPortFieldDirection(const PortData& data, double* b);
std::complex<double> RectangularTE10Coefficient(double omega, double a);
std::complex<double> RectangularTE10Normalization(double omega, double a, double b);

class RectangularTE10Mode : public PortMode {
public:
    RectangularTE10Mode(const PortData& data, const char* element);
    void Profile(const double* x, double* e) const override;

private:
    double mR0[3];
    double mT[3];
    double mB[3];
    double mPiOverA;
};

// Coaxial TEM. Line data: a = cNF[0], b = cNF[1] (inner and outer radius), epsilon_r = cNF[2],
// mu_r = cNF[3].
//   e(x) = (x - r0)/|x - r0|^2,
//   c = j omega sqrt(eps0 eps_r/(mu0 mu_r)),
//   nu = sqrt(Z/(2 pi ln(b/a))), Z = sqrt(mu0 mu_r/(eps0 eps_r)).
const unsigned COAXIAL_PORT_LINE_ENTRIES = 4;

std::complex<double> CoaxialTEMCoefficient(double omega, double epsilonR, double muR);
std::complex<double> CoaxialTEMNormalization(double a, double b, double epsilonR, double muR);

class CoaxialTEMMode : public PortMode {
public:
    CoaxialTEMMode(const PortData& data, const char* element);
    void Profile(const double* x, double* e) const override;

private:
    double mR0[3];
};

} // namespace Oxlume

#endif
