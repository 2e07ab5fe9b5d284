// Port faces checked against their port's data, their port's plane and the mesh's boundary (the
// plane of a complete port in modeler_port_planes.cpp).
//
// A port's mode is defined on the port's cross-section, which its data describe: the rectangle r0,
// P2, P3 of a rectangular port, the annulus between the two radii about r0 of a coaxial one. Data
// that describe no such cross-section, or a face with a corner outside it, would give a mode the
// guide does not carry, and a wrong S without a sign. What one face shows is refused as the face
// comes: sides r0-P2 and r0-P3 that are not perpendicular, a corner outside the rectangle, corners
// that span a larger ratio of distances from r0 than the radii of a coaxial port. The rest needs
// the whole port, all faces of one port number whatever their property ids, and is checked when the
// port is complete (at the solve for the port faces, when the scattering parameters are formed for
// the projection faces), so that the answer depends neither on the order of the faces nor on the
// size of the first one: the faces lie in one plane (a curved face's middle nodes too), a
// rectangle's sides lie in it, and a coaxial port's corners run from the inner radius to the outer
// one at one scale of the radii (which may be given in any unit, as only b/a enters the mode). All
// checks allow what rounding of the coordinates leaves (RoundingOfCoordinates). A port or
// projection face that is a wall face too is refused as it comes: the wall fixes the field that the
// port's mode drives and measures.

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "elements/port_modes.h"
#include "modeler/port_check_support.h"

namespace Oxlume
{

namespace PortChecks
{

// How far rounding may move one coordinate of a point of a port: 1e-4 of the port's size, or 5e-6
// of the largest coordinate (in magnitude) of the points compared, whichever is larger. Six
// significant digits leave at most 5e-6 of a coordinate's magnitude, and single precision 6e-8 of
// it, anywhere in space; six decimals (in metres, as C's "%f" and many mesh writers give them)
// leave 5e-7 m, at most 1e-4 of a port 5 mm across or larger. Near the origin the allowance across
// a port's plane, 12 times this, is 1.2e-3 of the port's size: a face a quarter of an element off
// the plane is refused on ports of up to 200 elements across.
double RoundingOfCoordinates(double portSize, double largestCoordinate)
{
    return std::max(1e-4 * portSize, 5e-6 * largestCoordinate);
}

double LargestCoordinate(double const* p, double largest)
{
    for (int d = 0; d < 3; ++d)
        largest = std::max(largest, std::fabs(p[d]));
    return largest;
}

double Distance(double const* p, double const* q)
{
    double const dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// "the corner 5 of the port face (1, 2, 5)"
std::string CornerText(Face const& face, int corner)
{
    std::ostringstream text;
    text << "the corner " << face.corners[corner] << " of the port face (";
    Modeler::WriteCorners(text, face.corners, 3);
    text << ")";
    return text.str();
}

// "RWP at line 3 of guide-2.dat"
std::string FaceStatement(Modeler const& modeler, Face const& face)
{
    return modeler.StatementText(face.keyword, face.place);
}

std::string FoundWhen(bool complete, bool withProjections)
{
    if (!complete)
        return "";
    return withProjections ? " (found when the scattering parameters are formed, when the port is complete)"
                           : " (found at the solve, when the port is complete)";
}

char const* const kRectangleData = "the port data (r0 in COMPLEX_IBC[1] and COMPLEX_IBC_2o, P2 and P3 in "
                                   "COMPLEX_NEUMANN_FLOW) give the guide's cross-section";

char const* const kAnnulusData =
    "the port data (r0 in COMPLEX_IBC[1] and COMPLEX_IBC_2o, the radii in COMPLEX_NEUMANN_FLOW, in any one unit) "
    "give the annulus between the conductors, which the port's faces cover from the inner radius to the outer one: "
    "r0 on the line's axis in the port's plane, and the radii in the ratio of the conductors'; the port's mode holds "
    "only there";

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
                       bool withProjections)
{
    Face const* outerFace = nullptr;
    int outerCorner = 0;
    double scale = 0.0, farthest = 0.0, largest = 0.0, centre[3] = {0.0, 0.0, 0.0};
    std::size_t count = 0;
    for (Face const* face : faces)
    {
        if (!face->coaxial)
            continue;
        ++count;
        if (!complete)
            largest = LargestCoordinate(face->r0, largest);
        for (int c = 0; c < 3; ++c)
        {
            double const r = Distance(face->position[c], face->r0);
            largest = LargestCoordinate(face->position[c], largest);
            farthest = std::max(farthest, r);
            for (int d = 0; d < 3; ++d)
                centre[d] += face->position[c][d];
            if (r / face->line[1] > scale)
            {
                scale = r / face->line[1];
                outerFace = face;
                outerCorner = c;
            }
        }
    }
    if (!outerFace)
        return;
    double size = 2.0 * farthest;
    if (complete)
    {
        double radius = 0.0;
        for (int d = 0; d < 3; ++d)
            centre[d] /= 3.0 * static_cast<double>(count);
        for (Face const* face : faces)
            if (face->coaxial)
                for (int c = 0; c < 3; ++c)
                    radius = std::max(radius, Distance(face->position[c], centre));
        size = 2.0 * radius;
    }
    double const rounding = RoundingOfCoordinates(size, largest);

    // The corner farthest inside the inner radius at the scale s, measured in its allowance.
    Face const* innerFace = nullptr;
    int innerCorner = 0;
    double lowest = 0.0;
    for (Face const* face : faces)
        if (face->coaxial)
            for (int c = 0; c < 3; ++c)
            {
                double const factor = (2.0 * kSqrt3 + 1.0) * (1.0 + face->line[0] / face->line[1]);
                double const measure =
                    (Distance(face->position[c], face->r0) - scale * face->line[0]) / (factor * rounding);
                if (!innerFace || measure < lowest)
                {
                    lowest = measure;
                    innerFace = face;
                    innerCorner = c;
                }
            }
    bool const inside = lowest < -1.0;
    if (!inside && !(complete && lowest > 1.0))
        return;

    Face const& inner = *innerFace;
    double const a = inner.line[0], b = outerFace->line[1];
    double const r = Distance(inner.position[innerCorner], inner.r0);
    double const factor = (2.0 * kSqrt3 + 1.0) * (1.0 + a / inner.line[1]);
    std::ostringstream rounded;
    rounded << "more than the " << factor * rounding << " m that rounding of the coordinates allows here (" << factor
            << " times the larger of 1e-4 of the port's size, " << size << " m, and 5e-6 of the largest coordinate, "
            << largest << " m)";
    std::ostringstream message;
    message << FaceStatement(modeler, inner) << ": ";
    if (inside)
        message << CornerText(inner, innerCorner) << " lies " << r
                << " m from the centre r0 of the coaxial line of property id " << inner.propertyId << ", "
                << scale * a - r << " m inside its inner radius at the scale of the "
                << (complete ? "port's" : "face's") << " corners, " << rounded.str() << ": ";
    else
        message << "no corner of the " << count << " faces of port " << inner.portNumber
                << " lies on the inner radius of the coaxial line of property id " << inner.propertyId
                << " at the scale of the port's corners: the nearest to it, " << CornerText(inner, innerCorner)
                << ", lies " << r << " m from r0, " << r - scale * a << " m beyond it, " << rounded.str() << "; ";
    if (inside && outerFace == &inner)
        message << "its corner " << inner.corners[outerCorner];
    else
    {
        message << "the " << (complete ? "port's" : "face's") << " farthest corner from r0, "
                << CornerText(*outerFace, outerCorner);
        if (outerFace->propertyId != inner.propertyId)
            message << " with property id " << outerFace->propertyId;
        if (outerFace != &inner)
            message << " given by " << FaceStatement(modeler, *outerFace);
        message << ",";
    }
    message << " lies " << Distance(outerFace->position[outerCorner], outerFace->r0)
            << " m from r0, which puts the outer radius b = " << b << " (COMPLEX_NEUMANN_FLOW[1]) there, " << scale
            << " m per unit of the radii, and the inner radius a = " << a << " (COMPLEX_NEUMANN_FLOW[0]) at "
            << scale * a << " m; ";
    if (!inside)
        message << "the corners span a smaller ratio of distances from r0 than b/a = " << inner.line[1] / a << "; ";
    message << kAnnulusData << FoundWhen(complete, withProjections);
    throw std::invalid_argument(message.str());
}

} // namespace PortChecks

using namespace PortChecks;

namespace
{

// The statement of the wall face over the corners, in either turning sense and of any kind, among
// `walls` (keyed as RecordWallFace keys them: the smallest id first); null when there is none.
Modeler::StatementPlace const* WallOfFace(Modeler::WallFaceMap const& walls, int const* corners, int& kind,
                                         Modeler::ElementKey* foundKey = nullptr)
{
    if (walls.empty())
        return nullptr;
    int first = 0;
    if (corners[1] < corners[first])
        first = 1;
    if (corners[2] < corners[first])
        first = 2;
    Modeler::ElementKey key;
    key.corners[0] = corners[first];
    key.corners[3] = 0;
    key.data = 0.0;
    for (int sense = 0; sense < 2; ++sense)
    {
        key.corners[1] = corners[(first + (sense ? 2 : 1)) % 3];
        key.corners[2] = corners[(first + (sense ? 1 : 2)) % 3];
        for (kind = 0; kind < 4; ++kind)
        {
            key.kind = Modeler::WallElementKinds[kind];
            Modeler::WallFaceMap::const_iterator found = walls.find(key);
            if (found != walls.end())
            {
                if (foundKey)
                    *foundKey = key;
                return &found->second;
            }
        }
    }
    return nullptr;
}

} // namespace

void Modeler::CheckPortFaceIsNoWall(PortFaceRecord const& face, bool projection) const
{
    // A wall fixes the field on its face, which a port's mode drives and measures: the port then
    // feeds in and takes out the wrong wave, and S is wrong without a sign. The walls are those in
    // force and, for a port face, those given since the build start, which the solve refuses
    // anyway; a projection measures the solution, whose walls are those in force but those a build
    // start applied after its solve.
    int kind = 0;
    ElementKey key;
    StatementPlace const* wall = WallOfFace(appliedWallFaces, face.corners, kind, &key);
    if (wall && projection && solved.wallFacesSinceSolve.count(key) > 0)
        wall = nullptr;
    if (!wall && !projection)
        wall = WallOfFace(wallFaces, face.corners, kind);
    if (!wall)
        return;
    std::ostringstream message;
    message << StatementText(face.keyword, face.place) << ": the port " << (projection ? "projection " : "")
            << "face (";
    WriteCorners(message, face.corners, 3);
    message << ") with property id " << face.propertyId << " is a " << WallKeywords[kind] << " face too, given by "
            << StatementText(WallKeywords[kind], *wall)
            << "; a port is an open cross-section of the guide, where the wave enters and leaves the mesh, and a "
               "wall on it fixes the field that the port's mode "
            << (projection ? "measures" : "drives and absorbs") << ", so S would be wrong: give the face as a port "
            << "face or as a wall face, not both";
    throw std::invalid_argument(message.str());
}

void Modeler::RecordPortFace(unsigned propertyId, Properties& properties, int const* corners,
                             std::vector<boost::shared_ptr<Node> > const& nodes, bool coaxial, bool projection,
                             char const* keyword, Vector<std::complex<double> > const* excitation)
{
    PortFaceRecord face;
    for (int c = 0; c < 3; ++c)
    {
        face.corners[c] = corners[c];
        for (int d = 0; d < 3; ++d)
            face.position[c][d] = (*nodes[static_cast<std::size_t>(c)])[d];
    }
    // A curved element's face bends through its edges' middle nodes (nodes 3, 4 and 5, of the edges
    // 0-1, 1-2 and 2-0); its port's plane is checked at them too.
    face.curved = curvedElements && nodes.size() >= 6;
    for (int m = 0; m < 3; ++m)
    {
        face.middles[m] = face.curved ? nodes[static_cast<std::size_t>(3 + m)]->Id : 0;
        for (int d = 0; d < 3; ++d)
            face.middlePosition[m][d] = face.curved ? (*nodes[static_cast<std::size_t>(3 + m)])[d] : 0.0;
    }
    face.place = currentStatement;
    face.keyword = keyword;
    face.propertyId = propertyId;
    face.coaxial = coaxial;
    face.excites = false;
    CheckPortFaceIsNoWall(face, projection);
    if (excitation)
        for (std::size_t i = 0; i < excitation->size(); ++i)
            if ((*excitation)[i] != 0.0)
                face.excites = true;

    PortData const data = ReadPortData(properties, coaxial ? COAXIAL_PORT_LINE_ENTRIES : RECTANGULAR_PORT_LINE_ENTRIES,
                                       keyword);
    face.portNumber = data.portNumber;
    for (int d = 0; d < 3; ++d)
        face.r0[d] = data.r0[d];
    for (unsigned k = 0; k < 6; ++k)
        face.line[k] = k < data.lineData.size() ? data.lineData[k] : 0.0;
    if (coaxial)
    {
        CheckCoaxialScale(*this, std::vector<PortFaceRecord const*>(1, &face), false, false);
        CheckPortNumberAndCutOff(propertyId, data, coaxial, keyword);
        (projection ? projectionFaces : portFaces)[propertyId].push_back(face);
        return;
    }

    // The rectangle: u from r0 along P3 - r0 within the width a, v along P2 - r0 within the height
    // b, as the mode measures them; the sides r0-P2 and r0-P3 perpendicular.
    double const a = RectangularPortWidth(data), b = RectangularPortHeight(data);
    double t[3], h[3];
    RectangularPortWidthDirection(data, t);
    RectangularPortFieldDirection(data, h);
    double largest = LargestCoordinate(&data.lineData[0], LargestCoordinate(&data.lineData[3], 0.0));
    largest = LargestCoordinate(data.r0, largest);
    for (int c = 0; c < 3; ++c)
        largest = LargestCoordinate(face.position[c], largest);
    double const size = std::sqrt(a * a + b * b);
    double const rounding = RoundingOfCoordinates(size, largest);
    std::ostringstream message;
    message << StatementName(keyword) << ": ";
    double cosine = 0.0;
    for (int d = 0; d < 3; ++d)
        cosine += t[d] * h[d];
    // P2 - r0 along t moves by the rounding of P2 and r0, and by the turn of t that the rounding of
    // P3 and r0 gives, times b; at least the allowance of the port's plane.
    double const factorSides = std::max(12.0, 2.0 * kSqrt3 * (1.0 + b / a));
    if (std::fabs(cosine * b) > factorSides * rounding)
    {
        message << "the sides r0-P2 and r0-P3 of the port's rectangle given by the data of property id " << propertyId
                << " are not perpendicular: P2 - r0 runs " << cosine * b << " m along P3 - r0 (the height b = |P2 - r0| "
                << "is " << b << " m, the width a = |P3 - r0| " << a << " m), more than the " << factorSides * rounding
                << " m that rounding of the coordinates allows here (" << factorSides
                << " times the larger of 1e-4 of the port's size, " << size << " m, and 5e-6 of the largest coordinate, "
                << largest << " m); " << kRectangleData
                << ", a rectangle with r0 at one corner and P2 and P3 at the far ends of its two sides from r0; the "
                   "port's mode holds only there";
        throw std::invalid_argument(message.str());
    }
    for (int c = 0; c < 3; ++c)
    {
        double const* x = face.position[c];
        double u = 0.0, v = 0.0;
        for (int d = 0; d < 3; ++d)
        {
            u += (x[d] - data.r0[d]) * t[d];
            v += (x[d] - data.r0[d]) * h[d];
        }
        // u moves by the rounding of the corner and of r0 along t, by that of the side a, and by
        // the turn of t that the rounding of P3 and r0 gives, times the corner's distance from r0
        // (at most the port's size); v alike.
        double const factorU = 2.0 * kSqrt3 * (2.0 + size / a), factorV = 2.0 * kSqrt3 * (2.0 + size / b);
        double outside = 0.0, factor = 0.0;
        std::ostringstream beyond;
        if (u < -factorU * rounding || u > a + factorU * rounding)
        {
            outside = u < 0.0 ? -u : u - a;
            factor = factorU;
            beyond << outside << " m beyond its side through " << (u < 0.0 ? "r0 and P2" : "P3")
                   << " (the corner lies " << u << " m from r0 along P3 - r0, and the width a = |P3 - r0| is " << a
                   << " m)";
        }
        else if (v < -factorV * rounding || v > b + factorV * rounding)
        {
            outside = v < 0.0 ? -v : v - b;
            factor = factorV;
            beyond << outside << " m beyond its side through " << (v < 0.0 ? "r0 and P3" : "P2")
                   << " (the corner lies " << v << " m from r0 along P2 - r0, and the height b = |P2 - r0| is " << b
                   << " m)";
        }
        if (outside == 0.0)
            continue;
        message << CornerText(face, c) << " lies outside the port's rectangle given by the data of property id "
                << propertyId << ": " << beyond.str() << ", more than the " << factor * rounding
                << " m that rounding of the coordinates allows here (" << factor
                << " times the larger of 1e-4 of the port's size, " << size << " m, and 5e-6 of the largest coordinate, "
                << largest << " m); " << kRectangleData << ", which the port's faces cover; the port's mode holds only "
                << "there";
        throw std::invalid_argument(message.str());
    }
    CheckPortNumberAndCutOff(propertyId, data, coaxial, keyword);
    (projection ? projectionFaces : portFaces)[propertyId].push_back(face);
}

void Modeler::CheckPortFaces()
{
    CheckCompletePorts(false);
    for (std::map<unsigned, std::vector<PortFaceRecord> >::const_iterator port = portFaces.begin();
         port != portFaces.end(); ++port)
    {
        // A port face inside the mesh absorbs the wave where it passes through the volume.
        if (interiorPortFacesWarned.count(port->first))
            continue;
        std::size_t inside = 0;
        PortFaceRecord const* first = nullptr;
        for (PortFaceRecord const& face : port->second)
            if (MeshTetrahedraWithFace(face.corners) > 1)
            {
                ++inside;
                if (!first)
                    first = &face;
            }
        if (!first)
            continue;
        interiorPortFacesWarned.insert(port->first);
        std::cerr << "Warning! The port face (";
        WriteCorners(std::cerr, first->corners, 3);
        std::cerr << ") with property id " << port->first << " given by "
                  << StatementText(first->keyword, first->place) << " lies inside the mesh: two tetrahedra "
                  << "of the build share it (" << inside << " of the port's " << port->second.size()
                  << " faces do). A port is a face on the boundary of the mesh, where the guide leaves it; inside, "
                     "its faces absorb the wave that passes through them and S is wrong."
                  << std::endl;
    }
}

} // namespace Oxlume
