#ifndef OXLUME_VOLUME_ELEMENT_INTEGRATION_H
#define OXLUME_VOLUME_ELEMENT_INTEGRATION_H

// The one integrator of the volume element family (straight orders 1 to 4 and the curved quadratic
// tetrahedron): material coefficients, the element matrix of the regularised vector Helmholtz
// operator and the nodal magnetic field.

#include <complex>

#include "core/matrix.h"
#include "core/properties.h"
#include "core/vector.h"
#include "elements/element.h"

namespace Oxlume {

// Material coefficients of one volume element, read from its property set.
struct VolumeMaterial {
    double omega;                       // angular frequency, rad/s
    std::complex<double> permittivity;  // eps0 eps' + j (eps0 eps'' + sigma / omega)
    std::complex<double> permeability;  // mu0 mu' + j mu0 mu''
    std::complex<double> reluctivity;   // 1 / permeability
};

// Reads FREQUENCY, IHL_ELECTRIC_CONDUCTIVITY, REAL/IMAG_ELECTRIC_PERMITTIVITY and
// REAL/IMAG_MAGNETIC_PERMEABILITY. A zero frequency or a zero permeability would make the
// coefficients non-finite: both raise std::invalid_argument naming the cause, with `location`
// naming the operation.
VolumeMaterial ReadVolumeMaterial(Properties& rProperties, char const* location);

// True when the divergence (regularisation) term is on: every value of the switch but 0.0 and
// -0.0, a NaN included.
inline bool RegularisationIsOn(double peso) { return !(peso == 0.0); }

// Element matrix of a straight tetrahedron whose first four nodes are the corners, with the shape
// functions of `order` integrated by the tetrahedron rule of `rulePoints` points per direction
// (order 1 is integrated in closed form). K becomes 3n x 3n, exactly symmetric. A tetrahedron of
// zero volume raises std::invalid_argument.
void StraightVolumeStiffMatrix(int order, int rulePoints, Properties& rProperties,
                               Element::NodesArrayType const& nodes, double peso,
                               Matrix<std::complex<double> >& K, char const* location);

// Element matrix of the curved quadratic tetrahedron (ten nodes, isoparametric map), integrated
// by the 27-point tetrahedron rule with the weights scaled by |det J| at each point, so both
// orientations of the node order give the same matrix. A point with det J = 0 raises
// std::invalid_argument.
void CurvedVolumeStiffMatrix(Properties& rProperties, Element::NodesArrayType const& nodes, double peso,
                             Matrix<std::complex<double> >& K, char const* location);

// Nodal magnetic field H_j = curl E(x_j) / (j omega mu) of an element of n nodes, from the nodal
// values cEx, cEy, cEz read through the property set and the shape-function derivatives at the
// nodes (dNdx(i, j) = dN_i/dx at node j). Hx, Hy and Hz leave with n entries. A zero frequency
// or permeability raises std::invalid_argument.
void NodalMagneticField(Properties& rProperties, Element::NodesArrayType const& nodes, unsigned int n,
                        Matrix<double> const& dNdx, Matrix<double> const& dNdy, Matrix<double> const& dNdz,
                        Vector<std::complex<double> >& Hx, Vector<std::complex<double> >& Hy,
                        Vector<std::complex<double> >& Hz, char const* location);

// Maps the reference point (a, b, c) affinely onto the straight tetrahedron of the first four
// nodes, P = P0 + a (P1 - P0) + b (P2 - P0) + c (P3 - P0), and returns the distance of P in the
// x-y plane from the point (20, 5).
double TetraDistanceFromAxisPoint(Element::NodesArrayType const& nodes, double a, double b, double c);

} // namespace Oxlume

#endif
