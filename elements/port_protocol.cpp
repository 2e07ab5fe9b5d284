#include "elements/port_protocol.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/variables.h"
#include "elements/property_access.h"

namespace Oxlume {

namespace {

double CheckedPortNumber(double portNumber, const char* element)
{
    if (!std::isfinite(portNumber))
        throw std::invalid_argument(std::string(element) + ": the port number (cIBC[0]) is not a finite number");
    return portNumber;
}

} // namespace

double ReadPortNumber(Properties& properties, const char* element)
{
    return CheckedPortNumber(ReadVectorProperty(properties, COMPLEX_IBC, 1, element)[0], element);
}

PortData ReadPortData(Properties& properties, unsigned lineEntries, const char* element)
{
    PortData data;
    const Vector<double> ibc = ReadVectorProperty(properties, COMPLEX_IBC, 2, element);
    const Vector<double> ibc2 = ReadVectorProperty(properties, COMPLEX_IBC_2o, 2, element);
    data.portNumber = CheckedPortNumber(ibc[0], element);
    data.r0[0] = ibc[1];
    data.r0[1] = ibc2[0];
    data.r0[2] = ibc2[1];
    data.lineData = ReadVectorProperty(properties, COMPLEX_NEUMANN_FLOW, lineEntries, element);
    data.omega = properties(FREQUENCY);
    // A time-harmonic port has no mode at zero frequency: the rectangular mode's amplitude and the
    // coaxial mode's coefficient vanish, and the port's scattering parameter would be 0/0.
    if (data.omega == 0.0)
        throw std::invalid_argument(std::string(element) +
                                    ": the angular frequency (w) of the element's property set is zero");
    if (!std::isnormal(data.omega * data.omega))
        throw std::invalid_argument(std::string(element) +
                                    ": the angular frequency (w) of the element's property set is out of range: its "
                                    "square is not a normal double (w must lie between about 1.5e-154 and 1.3e+154 "
                                    "rad/s)");
    return data;
}

bool IsHalvedPortNumber(double portNumber)
{
    return portNumber != std::trunc(portNumber);
}

void PortFace::Profiles(const PortMode& mode, std::vector<double>& e) const
{
    const unsigned m = mQuadrature.PointCount();
    e.resize(3 * m);
    for (unsigned k = 0; k < m; ++k) {
        double x[3];
        mQuadrature.Position(k, x);
        mode.Profile(x, &e[3 * k]);
        if (!std::isfinite(e[3 * k]) || !std::isfinite(e[3 * k + 1]) || !std::isfinite(e[3 * k + 2]))
            throw std::invalid_argument(std::string(mName) + ": the port mode is not finite on this face (the face "
                                                             "passes through the port's reference point)");
    }
}

void PortFace::StiffMatrix(std::complex<double> c, Matrix<std::complex<double>>& K)
{
    const double D = mQuadrature.D();
    const std::complex<double> factor(c.real() * -D, c.imag() * -D);
    FillBlockDiagonalSurfaceMass(K, mQuadrature.NodeCount(), mQuadrature.Mass(), factor);
}

void PortFace::ResidualVector(const PortMode& mode, double portNumber, Vector<std::complex<double>>& f) const
{
    const TriangleShapeTable& rule = mQuadrature.Table();
    const unsigned n = mQuadrature.NodeCount();
    f.resize(3 * n);
    if (portNumber != 0.0) {
        for (unsigned i = 0; i < 3 * n; ++i)
            f[i] = std::complex<double>(0.0, 0.0);
        return;
    }
    const std::complex<double> q = mode.C() * mode.Nu();
    const std::complex<double> scale = (-2.0 * mQuadrature.D()) * q;
    const double* w = mQuadrature.Weights();
    std::vector<double> e;
    Profiles(mode, e);
    for (unsigned i = 0; i < n; ++i) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (unsigned k = 0; k < mQuadrature.PointCount(); ++k) {
            const double wN = w[k] * rule.N(i, k);
            sum[0] += wN * e[3 * k];
            sum[1] += wN * e[3 * k + 1];
            sum[2] += wN * e[3 * k + 2];
        }
        for (unsigned a = 0; a < 3; ++a)
            f[a * n + i] = sum[a] * scale;
    }
}

std::complex<double> PortFace::Projection(const PortMode& mode, double portNumber, Properties& properties) const
{
    const TriangleShapeTable& rule = mQuadrature.Table();
    const unsigned n = mQuadrature.NodeCount();
    // Nodal field of the current solution step, read once per node.
    std::vector<std::complex<double>> E(3 * n);
    for (unsigned j = 0; j < n; ++j) {
        const Node& node = *mNodes[j];
        E[3 * j] = properties(cEx, node);
        E[3 * j + 1] = properties(cEy, node);
        E[3 * j + 2] = properties(cEz, node);
    }
    // The surface integral of e . E over the face: a straight face weighs its points by D (twice its
    // area) as its matrix and excitation do, a curved one carries its Jacobian in the weights and has
    // D = 1. Faces of every size then count by their area, and the quotient S filters out of the
    // field exactly the part that the surface inner product finds orthogonal to the mode.
    const double D = mQuadrature.D();
    const double* w = mQuadrature.Weights();
    std::vector<double> profile;
    Profiles(mode, profile);
    double re = 0.0;
    double im = 0.0;
    for (unsigned k = 0; k < mQuadrature.PointCount(); ++k) {
        const double* e = &profile[3 * k];
        std::complex<double> Ek[3] = {0.0, 0.0, 0.0};
        for (unsigned j = 0; j < n; ++j) {
            const double Nj = rule.N(j, k);
            Ek[0] += Nj * E[3 * j];
            Ek[1] += Nj * E[3 * j + 1];
            Ek[2] += Nj * E[3 * j + 2];
        }
        const std::complex<double> dot = e[0] * Ek[0] + e[1] * Ek[1] + e[2] * Ek[2];
        re += w[k] * dot.real();
        im += w[k] * dot.imag();
    }
    re *= D;
    im *= D;
    if (IsHalvedPortNumber(portNumber)) {
        re *= 0.5;
        im *= 0.5;
    }
    return std::complex<double>(re, im);
}

std::complex<double> PortFace::Normalization(const PortMode& mode, double portNumber) const
{
    const double* w = mQuadrature.Weights();
    std::vector<double> profile;
    Profiles(mode, profile);
    double sum = 0.0;
    for (unsigned k = 0; k < mQuadrature.PointCount(); ++k) {
        const double* e = &profile[3 * k];
        sum += w[k] * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    }
    // Weighed as the projection is: a face with collinear corners (D = 0) adds nothing to either.
    sum *= mQuadrature.D();
    if (IsHalvedPortNumber(portNumber))
        sum *= 0.5;
    return std::complex<double>(sum, 0.0) * mode.Nu();
}

} // namespace Oxlume
