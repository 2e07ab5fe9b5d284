#ifndef TIRVO_ELEMENTS_PORT_PROTOCOL_H
#define TIRVO_ELEMENTS_PORT_PROTOCOL_H

// The protocol shared by the rectangular-waveguide and coaxial port elements. A port family
// supplies a mode: its profile e(x) (a real vector field over the face), its coefficient c and its
// normalisation coefficient nu. With them every port face gives
//   matrix          K = diag(M, M, M),       M_ij = -c * int N_i N_j dS,
//   right-hand side f[a n + i] = -2 c nu int N_i e_a dS      (port 0 only, zeros elsewhere),
//   projection      P  = sum_k w_k e(x_k) . E_k              (no conjugation),
//   normalisation   Nn = nu * sum_k w_k |e(x_k)|^2.
// Straight faces integrate the matrix and the right-hand side with the factor D (twice the area)
// but the projection and the normalisation with the plain reference weights; curved faces use
// w_k J_k throughout. A port number with a fractional part halves P and Nn alike, which leaves the
// port's scattering parameter unchanged.

#include <complex>
#include <vector>

#include "core/matrix.h"
#include "core/properties.h"
#include "core/vector.h"
#include "elements/element.h"
#include "elements/surface_integration.h"

namespace Oxlume {

// Port data read from the property set: port number, reference point r0, angular frequency and
// the family's line data (COMPLEX_NEUMANN_FLOW).
struct PortData {
    double portNumber = 0.0;
    double r0[3] = {0.0, 0.0, 0.0};
    double omega = 0.0;
    Vector<double> lineData;
};

// Reads the port number (finite), r0, the frequency and `lineEntries` entries of the line data.
// Missing or short vectors, a non-finite port number and a zero frequency raise
// std::invalid_argument.
PortData ReadPortData(Properties& properties, unsigned lineEntries, const char* element);

// Reads the port number alone (COMPLEX_IBC[0]), which must be finite.
double ReadPortNumber(Properties& properties, const char* element);

// True when the port number has a fractional part; the projection and normalisation of such a
// port are halved. Compares p with its truncation, so no out-of-range conversion takes place.
bool IsHalvedPortNumber(double portNumber);

// The mode of one port family at one frequency.
class PortMode {
public:
    virtual ~PortMode() {}

    std::complex<double> C() const { return mC; }
    std::complex<double> Nu() const { return mNu; }

    // e(x) at the point x (three components).
    virtual void Profile(const double* x, double* e) const = 0;

protected:
    std::complex<double> mC;
    std::complex<double> mNu;
};

// One port face: node list, class geometry and quadrature.
class PortFace {
public:
    PortFace(Element::NodesArrayType const& nodes, SurfaceClass const& kind)
        : mNodes(nodes), mQuadrature(nodes, kind), mName(kind.name)
    {
    }

    // K = diag(M, M, M) with M_ij = -D c sum_k w_k N_i N_j.
    void StiffMatrix(std::complex<double> c, Matrix<std::complex<double>>& K);

    // The excitation of the port numbered 0; 3n zeros for any other port number.
    void ResidualVector(const PortMode& mode, double portNumber, Vector<std::complex<double>>& f) const;

    // Projection of the field that the nodes hold (looked up through the property set): the surface
    // integral of e . E over the face, D sum_k w_k (e . E)(x_k) (the curved class: D = 1 and w_k J_k).
    std::complex<double> Projection(const PortMode& mode, double portNumber, Properties& properties) const;

    // nu times the surface integral of |e|^2 over the face, weighed as the projection is.
    std::complex<double> Normalization(const PortMode& mode, double portNumber) const;

private:
    // e(x_k) at every quadrature point, three entries per point. A profile that is not finite at
    // some point (a coaxial face through its own axis) is refused.
    void Profiles(const PortMode& mode, std::vector<double>& e) const;

    Element::NodesArrayType const& mNodes;
    FaceQuadrature mQuadrature;
    const char* mName;
};

} // namespace Oxlume

#endif
