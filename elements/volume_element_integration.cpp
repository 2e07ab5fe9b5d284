#include "elements/volume_element_integration.h"

#include <cmath>
#include <stdexcept>

#include "core/exceptions.h"
#include "core/oxlume_string.h"
#include "core/variables.h"
#include "elements/curved_geometry.h"
#include "elements/element_integration.h"

namespace Oxlume {

namespace {

[[noreturn]] void RaiseInvalid(char const* location, char const* cause)
{
    throw Exception(String(location), std::invalid_argument(cause), "");
}

// The element matrices hold omega^2: a frequency whose square underflows below the normal doubles
// (or overflows) loses the mass term and gives a system that only looks solvable.
char const* const kFrequencyOutOfRange =
    "the angular frequency (w) of the element's property set is out of range: its square is not a normal double "
    "(w must lie between about 1.5e-154 and 1.3e+154 rad/s)";

// Builds the 3n x 3n matrix of the weak form
//   K(a i, b j) = nu [delta_ab grad N_i . grad N_j - d_b N_i d_a N_j + s d_a N_i d_b N_j]
//                 - delta_ab omega^2 eps_c M_ij
// from the integrals A[a][b] = int d_a N_i d_b N_j and M = int N_i N_j, which `pair` gives for
// every node pair i <= j. Each value is written to its position and to the mirror position, so
// the result is exactly symmetric.
template <class PairIntegrals>
void BuildVolumeMatrix(unsigned int n, VolumeMaterial const& material, bool divergence, PairIntegrals const& pair,
                       Matrix<std::complex<double> >& K)
{
    unsigned int const size = 3 * n;
    K.Resize(size, size);
    std::complex<double> const nu = material.reluctivity;
    std::complex<double> const mass = (material.omega * material.omega) * material.permittivity;
    double const s = divergence ? 1.0 : 0.0;
    for (unsigned int i = 0; i < n; ++i) {
        for (unsigned int j = i; j < n; ++j) {
            double A[3][3];
            double M;
            pair(i, j, A, M);
            if (i == j) {
                // The integrals of one node with itself are symmetric; keep them exactly so.
                A[1][0] = A[0][1];
                A[2][0] = A[0][2];
                A[2][1] = A[1][2];
            }
            double const trace = A[0][0] + A[1][1] + A[2][2];
            for (unsigned int a = 0; a < 3; ++a) {
                for (unsigned int b = (i == j ? a : 0); b < 3; ++b) {
                    double stiffness = s * A[a][b] - A[b][a];
                    std::complex<double> value;
                    if (a == b)
                        value = nu * (stiffness + trace) - mass * M;
                    else
                        value = nu * stiffness;
                    unsigned int const p = a * n + i;
                    unsigned int const q = b * n + j;
                    K[p][q] = value;
                    K[q][p] = value;
                }
            }
        }
    }
}

} // namespace

VolumeMaterial ReadVolumeMaterial(Properties& rProperties, char const* location)
{
    double const omega = rProperties(FREQUENCY);
    double const sigma = rProperties(IHL_ELECTRIC_CONDUCTIVITY);
    double const epsReal = rProperties(REAL_ELECTRIC_PERMITTIVITY);
    double const epsImag = rProperties(IMAG_ELECTRIC_PERMITTIVITY);
    double const muReal = rProperties(REAL_MAGNETIC_PERMEABILITY);
    double const muImag = rProperties(IMAG_MAGNETIC_PERMEABILITY);
    if (omega == 0.0)
        RaiseInvalid(location, "the angular frequency (w) of the element's property set is zero");
    if (!std::isnormal(omega * omega))
        RaiseInvalid(location, kFrequencyOutOfRange);
    if (muReal == 0.0 && muImag == 0.0)
        RaiseInvalid(location, "the magnetic permeability (mu_real, mu_imag) of the element's property set is zero");
    VolumeMaterial material;
    material.omega = omega;
    material.permittivity = std::complex<double>(epsReal * VACUUM_PERMITTIVITY,
                                                 VACUUM_PERMITTIVITY * epsImag + sigma / omega);
    material.permeability =
        std::complex<double>(VACUUM_PERMEABILITY * muReal, VACUUM_PERMEABILITY * muImag);
    material.reluctivity = 1.0 / material.permeability;
    return material;
}

void StraightVolumeStiffMatrix(int order, int rulePoints, Properties& rProperties,
                               Element::NodesArrayType const& nodes, double peso,
                               Matrix<std::complex<double> >& K, char const* location)
{
    VolumeMaterial const material = ReadVolumeMaterial(rProperties, location);
    TetraShapeTable const& table = GetTetraShapeTable(order, rulePoints);
    double const signedVolume = TetraSignedVolume(nodes);
    if (signedVolume == 0.0 || !std::isfinite(signedVolume))
        RaiseInvalid(location, "the tetrahedron has zero volume");
    double DN[3][4];
    TetraBarycentricGradients(nodes, DN);
    double const sixV = 6.0 * std::fabs(signedVolume);
    unsigned int const n = static_cast<unsigned int>(table.nodeCount);
    double const* gradients = table.gradientIntegrals.data();
    double const* masses = table.massIntegrals.data();

    // On a straight tetrahedron grad N_i = sum_c dN_i/dL_c grad L_c with constant grad L_c, so
    // int d_a N_i d_b N_j = 6V sum_cd DN[a][c] DN[b][d] int_ref dN_i/dL_c dN_j/dL_d: the
    // element-independent reference integrals are contracted with the barycentric gradients.
    auto pair = [&](unsigned int i, unsigned int j, double A[3][3], double& M) {
        double const* R = gradients + (static_cast<std::size_t>(i) * n + j) * 16;
        double T[4][3];
        for (int c = 0; c < 4; ++c)
            for (int b = 0; b < 3; ++b)
                T[c][b] = R[4 * c] * DN[b][0] + R[4 * c + 1] * DN[b][1] + R[4 * c + 2] * DN[b][2] +
                          R[4 * c + 3] * DN[b][3];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                A[a][b] = sixV * (DN[a][0] * T[0][b] + DN[a][1] * T[1][b] + DN[a][2] * T[2][b] +
                                  DN[a][3] * T[3][b]);
        M = sixV * masses[static_cast<std::size_t>(i) * n + j];
    };
    BuildVolumeMatrix(n, material, RegularisationIsOn(peso), pair, K);
}

void CurvedVolumeStiffMatrix(Properties& rProperties, Element::NodesArrayType const& nodes, double peso,
                             Matrix<std::complex<double> >& K, char const* location)
{
    VolumeMaterial const material = ReadVolumeMaterial(rProperties, location);
    // The 3-point-per-direction rule: 27 points, exact to degree 5.
    const int rulePoints = 3;
    const unsigned int m = 27;
    TetraShapeTable const& table = GetTetraShapeTable(2, rulePoints);
    double X[10][3];
    NodeCoordinates(nodes, 10, X);

    // Per point: the x, y, z derivatives through the inverse Jacobian and the weight w |det J|.
    // The reference derivatives at the rule's points do not depend on the element.
    struct PointDerivatives {
        double D[10][3];
    };
    static const std::vector<PointDerivatives> naturalDerivatives = [] {
        TetraShapeTable const& t = GetTetraShapeTable(2, 3);  // the same rule as above
        std::vector<PointDerivatives> values(static_cast<std::size_t>(t.pointCount));
        for (int k = 0; k < t.pointCount; ++k)
            CurvedTetraNaturalDerivatives(t.x[k], t.y[k], t.z[k], values[k].D);
        return values;
    }();
    double G[m][10][3];
    double weight[m];
    for (unsigned int k = 0; k < m; ++k) {
        double const det = CurvedTetraGradients(X, naturalDerivatives[k].D, G[k]);
        if (det == 0.0 || !std::isfinite(det))
            RaiseInvalid(location, "the curved tetrahedron has a zero Jacobian determinant");
        weight[k] = table.w[k] * std::fabs(det);
    }
    Matrix<double> const& N = table.N;
    auto pair = [&](unsigned int i, unsigned int j, double A[3][3], double& M) {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                A[a][b] = 0.0;
        M = 0.0;
        for (unsigned int k = 0; k < m; ++k) {
            double const wk = weight[k];
            double const* gi = G[k][i];
            double const* gj = G[k][j];
            for (int a = 0; a < 3; ++a) {
                double const wa = wk * gi[a];
                A[a][0] += wa * gj[0];
                A[a][1] += wa * gj[1];
                A[a][2] += wa * gj[2];
            }
            M += wk * N(i, k) * N(j, k);
        }
    };
    BuildVolumeMatrix(10, material, RegularisationIsOn(peso), pair, K);
}

void NodalMagneticField(Properties& rProperties, Element::NodesArrayType const& nodes, unsigned int n,
                        Matrix<double> const& dNdx, Matrix<double> const& dNdy, Matrix<double> const& dNdz,
                        Vector<std::complex<double> >& Hx, Vector<std::complex<double> >& Hy,
                        Vector<std::complex<double> >& Hz, char const* location)
{
    double const omega = rProperties(FREQUENCY);
    double const muReal = rProperties(REAL_MAGNETIC_PERMEABILITY);
    double const muImag = rProperties(IMAG_MAGNETIC_PERMEABILITY);
    if (omega == 0.0)
        RaiseInvalid(location, "the angular frequency (w) of the element's property set is zero");
    if (!std::isnormal(omega * omega))
        RaiseInvalid(location, kFrequencyOutOfRange);
    if (muReal == 0.0 && muImag == 0.0)
        RaiseInvalid(location, "the magnetic permeability (mu_real, mu_imag) of the element's property set is zero");
    std::complex<double> const mu(VACUUM_PERMEABILITY * muReal, VACUUM_PERMEABILITY * muImag);
    std::complex<double> const factor = 1.0 / (std::complex<double>(0.0, omega) * mu);

    std::vector<std::complex<double> > E(3 * static_cast<std::size_t>(n));
    for (unsigned int i = 0; i < n; ++i) {
        Node& node = *nodes[i];
        E[3 * i] = rProperties(cEx, node);
        E[3 * i + 1] = rProperties(cEy, node);
        E[3 * i + 2] = rProperties(cEz, node);
    }
    Hx.resize(n);
    Hy.resize(n);
    Hz.resize(n);
    for (unsigned int j = 0; j < n; ++j) {
        std::complex<double> hx(0.0, 0.0), hy(0.0, 0.0), hz(0.0, 0.0);
        for (unsigned int k = 0; k < n; ++k) {
            double const dx = dNdx(k, j);
            double const dy = dNdy(k, j);
            double const dz = dNdz(k, j);
            std::complex<double> const& ex = E[3 * k];
            std::complex<double> const& ey = E[3 * k + 1];
            std::complex<double> const& ez = E[3 * k + 2];
            hx += ez * dy - ey * dz;
            hy += ex * dz - ez * dx;
            hz += ey * dx - ex * dy;
        }
        Hx[j] = hx * factor;
        Hy[j] = hy * factor;
        Hz[j] = hz * factor;
    }
}

double TetraDistanceFromAxisPoint(Element::NodesArrayType const& nodes, double a, double b, double c)
{
    double P[4][3];
    NodeCoordinates(nodes, 4, P);
    double const x = P[0][0] + a * (P[1][0] - P[0][0]) + b * (P[2][0] - P[0][0]) + c * (P[3][0] - P[0][0]);
    double const y = P[0][1] + a * (P[1][1] - P[0][1]) + b * (P[2][1] - P[0][1]) + c * (P[3][1] - P[0][1]);
    return std::sqrt((x - 20.0) * (x - 20.0) + (y - 5.0) * (y - 5.0));
}

} // namespace Oxlume
