#ifndef OXLUME_MODELER_PORT_CHECK_SUPPORT_H
#define OXLUME_MODELER_PORT_CHECK_SUPPORT_H

// What the checks of a port's faces (modeler_port_checks.cpp) and of a complete port's plane
// (modeler_port_planes.cpp) share: the allowance for rounding, the texts that name a face, and the
// check of a coaxial port's corners against its radii.

#include <string>
#include <vector>

#include "modeler/modeler.h"

namespace Oxlume
{
namespace PortChecks
{

double const kSqrt3 = 1.7320508075688772;

// How far rounding may move one coordinate of a point of a port: 1e-4 of the port's size, or 5e-6
// of the largest coordinate (in magnitude) of the points compared, whichever is larger. Six
// significant digits leave at most 5e-6 of a coordinate's magnitude, and single precision 6e-8 of
// it, anywhere in space; six decimals (in metres, as C's "%f" and many mesh writers give them)
// leave 5e-7 m, at most 1e-4 of a port 5 mm across or larger. Near the origin the allowance across
// a port's plane, 12 times this, is 1.2e-3 of the port's size: a face a quarter of an element off
// the plane is refused on ports of up to 200 elements across.
double RoundingOfCoordinates(double portSize, double largestCoordinate);

double LargestCoordinate(double const* p, double largest);

double Distance(double const* p, double const* q);

typedef Modeler::PortFaceRecord Face;

// "the corner 5 of the port face (1, 2, 5)"
std::string CornerText(Face const& face, int corner);

// "RWP at line 3 of guide-2.dat"
std::string FaceStatement(Modeler const& modeler, Face const& face);

std::string FoundWhen(bool complete, bool withProjections);

extern char const* const kRectangleData;

// The radii of a coaxial port enter its mode only through b/a, so they may be given in any unit:
// the corners of the port's faces must lie between s a and s b from r0 for one scale s (metres per
// unit of the radii), with corners at both ends. The corner farthest from r0, relative to the outer
// radius b of its data, sets s; a corner nearer r0 than s a is refused, and, when the port is
// `complete`, so is a port none of whose corners reaches s a. That refuses an r0 off the line's axis
// (its corners come nearer than s a on one side), an r0 far from the port's plane and radii whose
// ratio the corners do not span (no corner on the inner radius). One face alone shows only corners
// nearer than s a at the scale of its own farthest corner: its corners spanning a larger ratio than
// b/a. The distance of a corner moves by the rounding of both points along it, s a by that of the
// farthest corner's distance times a/b and by the rounding of the radii: (2 sqrt(3) + 1) (1 + a/b)
// times the rounding of one coordinate. The port's size is that of its corners, when it is complete,
// and twice the farthest corner's distance from r0 for one face.
void CheckCoaxialScale(Modeler const& modeler, std::vector<Face const*> const& faces, bool complete,
                       bool withProjections);

} // namespace PortChecks
} // namespace Oxlume

#endif
