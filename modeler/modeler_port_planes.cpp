// The plane of a complete port: all faces of one port number, whatever their property ids, lie in
// one plane, curved faces with their middle nodes, and a rectangular port's sides lie in it (see
// modeler_port_checks.cpp for the checks of each face as it comes).

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "modeler/port_check_support.h"

namespace Oxlume
{

using namespace PortChecks;

namespace
{

// The unit eigenvector of the smallest eigenvalue of the symmetric 3 x 3 matrix a, by cyclic
// Jacobi rotations: the normal of the plane fitted to points whose scatter matrix a is.
void SmallestEigenvector(double a[3][3], double* normal)
{
    double v[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int sweep = 0; sweep < 50; ++sweep)
    {
        double const off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        double const diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (!(off > 1e-36 * diagonal))
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                if (a[p][q] == 0.0)
                    continue;
                // The rotation in the plane (p, q) that clears a[p][q].
                double const theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                double const t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                double const c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k)
                {
                    double const kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    double const pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
                for (int k = 0; k < 3; ++k)
                {
                    double const kp = v[k][p], kq = v[k][q];
                    v[k][p] = c * kp - s * kq;
                    v[k][q] = s * kp + c * kq;
                }
            }
    }
    int smallest = 0;
    for (int k = 1; k < 3; ++k)
        if (a[k][k] < a[smallest][smallest])
            smallest = k;
    for (int d = 0; d < 3; ++d)
        normal[d] = v[d][smallest];
}

// The least-squares plane through the corners of faces: through their centroid, normal to the
// direction of their least scatter; the farthest corner from the centroid, the largest coordinate
// (in magnitude) of the corners, and their covariance (their scatter matrix over their count).
struct Plane
{
    double centre[3];
    double normal[3];
    double radius;
    double largest;
    double covariance[3][3];
};

Plane FitPlane(std::vector<Face const*> const& faces)
{
    Plane plane = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 0.0, {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}};
    for (Face const* face : faces)
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 3; ++d)
                plane.centre[d] += face->position[c][d];
    double const count = 3.0 * static_cast<double>(faces.size());
    for (int d = 0; d < 3; ++d)
        plane.centre[d] /= count;
    double scatter[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    for (Face const* face : faces)
        for (int c = 0; c < 3; ++c)
        {
            double const* x = face->position[c];
            double const r[3] = {x[0] - plane.centre[0], x[1] - plane.centre[1], x[2] - plane.centre[2]};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    scatter[i][j] += r[i] * r[j];
            plane.radius = std::max(plane.radius, Distance(x, plane.centre));
            plane.largest = LargestCoordinate(x, plane.largest);
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            plane.covariance[i][j] = scatter[i][j] / count;
    SmallestEigenvector(scatter, plane.normal);
    return plane;
}

double Across(Plane const& plane, double const* x)
{
    double distance = 0.0;
    for (int d = 0; d < 3; ++d)
        distance += (x[d] - plane.centre[d]) * plane.normal[d];
    return distance;
}

// How far the plane fitted to rounded corners may move across itself at x, in the rounding of one
// corner across it: the plane's height at x is a sum of the corners' heights with the weights
// 1/n + p.S^-1 q_i (p and q_i the offsets of x and of the corners from their centroid along the
// plane, S the corners' scatter along it), whose magnitudes add up to at most 1 + m, with m =
// sqrt(p.C^-1 p) and C = S/n the covariance of the corners along the plane. m is about 1.4 at the
// corners of a rectangle, and grows with the distance from the corners most where they spread
// least: beyond a narrow strip of faces its tilt moves the plane the most. Infinite when the
// corners lie on one line.
double LeverArm(Plane const& plane, double const* x)
{
    // The covariance with the normal's direction made as large as the rest: the inverse of the
    // covariance along the plane on the offsets along the plane.
    double m[3][3];
    double const trace = plane.covariance[0][0] + plane.covariance[1][1] + plane.covariance[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = plane.covariance[i][j] + trace * plane.normal[i] * plane.normal[j];
    double p[3];
    double const across = Across(plane, x);
    for (int d = 0; d < 3; ++d)
        p[d] = x[d] - plane.centre[d] - across * plane.normal[d];
    // m^-1 p by the adjugate of m, which is symmetric.
    double adjugate[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            int const i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            adjugate[j][i] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
    double const determinant = m[0][0] * adjugate[0][0] + m[0][1] * adjugate[1][0] + m[0][2] * adjugate[2][0];
    double form = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            form += p[i] * adjugate[i][j] * p[j];
    if (!(determinant > 0.0))
        return form > 0.0 ? HUGE_VAL : 0.0;
    return std::sqrt(std::max(0.0, form / determinant));
}

// The allowance, in the rounding of one coordinate, of a point at x across a plane fitted to other
// corners: sqrt(3) for the point's own rounding across it and sqrt(3) (1 + m) for the plane's
// (LeverArm), at least the 12 that the corners of the plane itself are allowed.
double AllowanceFactorAt(Plane const& plane, double const* x)
{
    return std::max(12.0, kSqrt3 * (2.0 + LeverArm(plane, x)));
}

// The faces of each port number, in the order of their property ids: the port faces of the build,
// and with them the projection faces when `withProjections`; only the port numbers that the
// projection faces use then.
std::map<double, std::vector<Face const*> > PortsByNumber(
    std::map<unsigned, std::vector<Face> > const& portFaces,
    std::map<unsigned, std::vector<Face> > const& projectionFaces, bool withProjections)
{
    std::map<double, std::vector<Face const*> > ports;
    if (withProjections)
        for (std::map<unsigned, std::vector<Face> >::const_iterator id = projectionFaces.begin();
             id != projectionFaces.end(); ++id)
            for (Face const& face : id->second)
                ports[face.portNumber];
    for (int set = 0; set < (withProjections ? 2 : 1); ++set)
        for (std::map<unsigned, std::vector<Face> >::const_iterator id = (set ? projectionFaces : portFaces).begin();
             id != (set ? projectionFaces : portFaces).end(); ++id)
            for (Face const& face : id->second)
                if (!withProjections || ports.count(face.portNumber))
                    ports[face.portNumber].push_back(&face);
    return ports;
}

// Refuses faces whose corners spread across `plane`, fitted to them, by more than rounding allows:
// the faces of one property id of a port or, `wholePort`, all faces of the port, of several
// property ids. Rounding moves each corner across the plane by at most sqrt(3) times the rounding
// of one coordinate, and tilts the fitted plane: over a port meshed in even triangles the spread of
// the corners across it grows by at most about 6 sqrt(3) times that rounding. The allowance is 12
// times it.
void CheckSpread(Modeler const& modeler, std::vector<Face const*> const& faces, Plane const& plane, double portNumber,
                 bool wholePort, bool withProjections)
{
    double high = 0.0, low = 0.0;
    Face const* highFace = faces[0];
    Face const* lowFace = faces[0];
    int highCorner = 0, lowCorner = 0;
    for (Face const* face : faces)
        for (int c = 0; c < 3; ++c)
        {
            double const distance = Across(plane, face->position[c]);
            if (distance > high)
            {
                high = distance;
                highFace = face;
                highCorner = c;
            }
            if (distance < low)
            {
                low = distance;
                lowFace = face;
                lowCorner = c;
            }
        }
    double const rounding = RoundingOfCoordinates(2.0 * plane.radius, plane.largest);
    double const allowance = 12.0 * rounding;
    double const spread = high - low;
    if (!(spread > allowance))
        return;
    // Named first, the face farther from the plane: the one off it when the others agree.
    bool const highOff = high >= -low;
    Face const& off = highOff ? *highFace : *lowFace;
    Face const& other = highOff ? *lowFace : *highFace;
    int const offCorner = highOff ? highCorner : lowCorner;
    int const otherCorner = highOff ? lowCorner : highCorner;
    std::ostringstream message;
    message << FaceStatement(modeler, off);
    if (&off == &other)
        message << ": the corners " << off.corners[offCorner] << " and " << off.corners[otherCorner]
                << " of the port face (";
    else
        message << ": the corner " << off.corners[offCorner] << " of the port face (";
    Modeler::WriteCorners(message, off.corners, 3);
    message << ") with property id " << off.propertyId;
    if (&off != &other)
    {
        message << " and " << CornerText(other, otherCorner);
        if (wholePort)
            message << " with property id " << other.propertyId;
        message << " given by " << FaceStatement(modeler, other);
    }
    message << " lie " << spread << " m apart across the plane fitted to the ";
    if (wholePort)
        message << faces.size() << " faces of port " << portNumber << ", of all its property ids";
    else
        message << "port's " << faces.size() << " faces";
    message << " (" << (highOff ? high : -low) << " m and " << (highOff ? -low : high)
            << " m off it on either side), more than the " << allowance
            << " m that rounding of the coordinates allows (12 times the larger of 1e-4 of the port's size, "
            << 2.0 * plane.radius << " m, and 5e-6 of its largest coordinate, " << plane.largest << " m); the faces of "
            << (wholePort ? "one port number form one port, in one plane, whatever their property ids"
                          : "one port lie in one plane")
            << ", so " << (&off == &other ? "this face is" : "one of these two faces is") << " off it, most likely "
            << (&off == &other ? "at the corner " + std::to_string(off.corners[offCorner]) : std::string("the first"))
            << ", farther from the plane" << FoundWhen(true, withProjections);
    throw std::invalid_argument(message.str());
}

// Refuses a curved face (curved elements, "QE") whose middle node lies off `plane`, fitted to the
// corners of the faces, by more than rounding allows there: the face bends through its middle nodes,
// and its integrals and the tetrahedra behind it with it, away from the cross-section where the
// port's mode holds. The plane stays that of the corners, so that the ports of straight faces, and
// the checks of the corners, keep their planes. The node is allowed what a corner of another
// property id is (AllowanceFactorAt), in a rounding that takes the node's own coordinates with the
// corners'. The middle node farthest off, in its allowance, is named.
void CheckMiddleNodes(Modeler const& modeler, std::vector<Face const*> const& faces, Plane const& plane,
                      double portNumber, bool wholePort, bool withProjections)
{
    Face const* offFace = nullptr;
    int offMiddle = 0;
    double worst = 1.0, distance = 0.0, factor = 12.0, rounding = 0.0, largest = 0.0;
    for (Face const* face : faces)
        if (face->curved)
            for (int m = 0; m < 3; ++m)
            {
                double const* x = face->middlePosition[m];
                double const nodeLargest = LargestCoordinate(x, plane.largest);
                double const nodeRounding = RoundingOfCoordinates(2.0 * plane.radius, nodeLargest);
                double const nodeFactor = AllowanceFactorAt(plane, x);
                double const across = std::fabs(Across(plane, x));
                if (across / (nodeFactor * nodeRounding) > worst)
                {
                    worst = across / (nodeFactor * nodeRounding);
                    offFace = face;
                    offMiddle = m;
                    distance = across;
                    factor = nodeFactor;
                    rounding = nodeRounding;
                    largest = nodeLargest;
                }
            }
    if (!offFace)
        return;
    Face const& off = *offFace;
    int const node = off.middles[offMiddle];
    std::ostringstream message;
    message << FaceStatement(modeler, off) << ": the middle node " << node << " of the edge "
            << off.corners[offMiddle] << "-" << off.corners[(offMiddle + 1) % 3] << " of the curved port face (";
    Modeler::WriteCorners(message, off.corners, 3);
    message << ") with property id " << off.propertyId << " lies " << distance
            << " m off the plane fitted to the corners of the ";
    if (wholePort)
        message << faces.size() << " faces of port " << portNumber << ", of all its property ids";
    else
        message << "port's " << faces.size() << " faces";
    message << ", more than the " << factor * rounding << " m that rounding of the coordinates allows";
    if (factor > 12.0)
        message << " there (" << factor;
    else
        message << " (12";
    message << " times the larger of 1e-4 of the port's size, " << 2.0 * plane.radius
            << " m, and 5e-6 of its largest coordinate, " << largest << " m";
    if (factor > 12.0)
        message << ", as rounding tilts the plane fitted to the corners the more, the farther from them";
    message << "); the faces of "
            << (wholePort ? "one port number form one port, in one plane, whatever their property ids"
                          : "one port lie in one plane")
            << ", their middle nodes as well as their corners, so this face is bent off it at the middle node "
            << node << FoundWhen(true, withProjections);
    throw std::invalid_argument(message.str());
}

} // namespace

void Modeler::CheckCompletePorts(bool withProjections) const
{
    std::map<double, std::vector<Face const*> > const ports = PortsByNumber(portFaces, projectionFaces, withProjections);
    for (std::map<double, std::vector<Face const*> >::const_iterator port = ports.begin(); port != ports.end(); ++port)
        CheckPortPlane(port->first, port->second, withProjections);
}

void Modeler::CheckPortPlane(double portNumber, std::vector<PortFaceRecord const*> const& faces,
                             bool withProjections) const
{
    if (faces.empty())
        return;
    std::map<unsigned, std::vector<Face const*> > byProperty;
    for (Face const* face : faces)
        byProperty[face->propertyId].push_back(face);
    unsigned reference = 0;
    Plane referencePlane = {};
    for (std::map<unsigned, std::vector<Face const*> >::const_iterator id = byProperty.begin(); id != byProperty.end();
         ++id)
    {
        // The faces of one property id, its projection faces with them.
        Plane const plane = FitPlane(id->second);
        if (id == byProperty.begin() || plane.radius > referencePlane.radius)
        {
            reference = id->first;
            referencePlane = plane;
        }
        CheckSpread(*this, id->second, plane, portNumber, false, withProjections);
    }

    // One port number is one port, whatever its property ids: the faces of every property id lie in
    // the plane of the property id whose faces spread widest. That plane is fitted to rounded
    // corners, and its tilt moves it the more, the farther from its faces: a corner of another
    // property id is allowed what the plane may move there (LeverArm) and its own rounding, at least
    // the allowance of one plane. Within the reference's faces that is the allowance of one plane.
    // With one property id its plane is the port's: the same faces in the same order.
    Plane const whole = byProperty.size() == 1 ? referencePlane : FitPlane(faces);
    double const rounding = RoundingOfCoordinates(2.0 * whole.radius, whole.largest);
    double const allowance = 12.0 * rounding;
    Face const* farFace = nullptr;
    int farCorner = 0;
    double farthest = 0.0, farFactor = 12.0, worst = 1.0;
    for (Face const* face : faces)
        if (face->propertyId != reference)
            for (int c = 0; c < 3; ++c)
            {
                double const distance = std::fabs(Across(referencePlane, face->position[c]));
                double const factor = AllowanceFactorAt(referencePlane, face->position[c]);
                if (distance / (factor * rounding) > worst)
                {
                    worst = distance / (factor * rounding);
                    farthest = distance;
                    farFactor = factor;
                    farFace = face;
                    farCorner = c;
                }
            }
    if (farFace)
    {
        Face const& first = *byProperty[reference][0];
        std::ostringstream message;
        message << StatementText(farFace->keyword, farFace->place) << ": " << CornerText(*farFace, farCorner)
                << " with property id " << farFace->propertyId << " lies " << farthest
                << " m off the plane of the " << byProperty[reference].size() << " faces with property id "
                << reference << " (the first given by " << StatementText(first.keyword, first.place)
                << "), and both property ids are port " << portNumber << ": more than the " << farFactor * rounding
                << " m that rounding of the coordinates allows";
        if (farFactor > 12.0)
            message << " there (" << farFactor
                    << " times the larger of 1e-4 of the port's size, " << 2.0 * whole.radius
                    << " m, and 5e-6 of its largest coordinate, " << whole.largest
                    << " m, as rounding tilts the plane of property id " << reference
                    << " the more, the farther from its faces)";
        else
            message << " (12 times the larger of 1e-4 of the port's size, " << 2.0 * whole.radius
                    << " m, and 5e-6 of its largest coordinate, " << whole.largest << " m)";
        message << "; the faces of one port number form one port, in one plane, whatever their property ids: a "
                   "cross-section elsewhere is another port and needs a number of its own"
                << FoundWhen(true, withProjections);
        throw std::invalid_argument(message.str());
    }
    // All the port's faces spread across the plane fitted to them no more than the faces of one
    // property id may: the port split into property ids is checked as the same port of one.
    if (byProperty.size() > 1)
        CheckSpread(*this, faces, whole, portNumber, true, withProjections);
    // The middle nodes of curved faces lie in the plane of the port's corners too.
    CheckMiddleNodes(*this, faces, whole, portNumber, byProperty.size() > 1, withProjections);

    // The sides of a rectangular port's data lie in the port's plane: the mode, along P2 - r0, is
    // tangential to the port, and u, along P3 - r0, runs across it. Each side moves off the plane by
    // the rounding of its two ends, and by the tilt of the fitted plane times its length: within the
    // allowance of the plane.
    for (Face const* face : faces)
    {
        if (face->coaxial)
            continue;
        for (int side = 0; side < 2; ++side)
        {
            double along = 0.0, s[3];
            for (int d = 0; d < 3; ++d)
            {
                s[d] = face->line[3 * side + d] - face->r0[d];
                along += s[d] * whole.normal[d];
            }
            if (!(std::fabs(along) > allowance))
                continue;
            char const* const end = side ? "P3" : "P2";
            std::ostringstream message;
            message << StatementText(face->keyword, face->place) << ": the side r0-" << end
                    << " of the port's rectangle given by the data of property id " << face->propertyId
                    << " leaves the plane of the " << faces.size() << " faces of port " << portNumber << ": " << end
                    << " - r0 runs " << along << " m along the plane's normal (the "
                    << (side ? "width a = |P3 - r0|" : "height b = |P2 - r0|") << " is " << std::hypot(s[0], s[1], s[2])
                    << " m), more than the " << allowance
                    << " m that rounding of the coordinates allows (12 times the larger of 1e-4 of the port's size, "
                    << 2.0 * whole.radius << " m, and 5e-6 of its largest coordinate, " << whole.largest << " m); "
                    << kRectangleData << ", a rectangle in the plane of the port's faces; the port's mode holds only "
                    << "there" << FoundWhen(true, withProjections);
            throw std::invalid_argument(message.str());
        }
    }

    CheckCoaxialScale(*this, faces, true, withProjections);
}

std::string Modeler::ExcitedPortWithoutExcitation() const
{
    std::map<double, std::vector<Face const*> > ports = PortsByNumber(portFaces, projectionFaces, false);
    std::vector<Face const*> const& faces = ports[0.0];
    if (faces.empty())
        return "";
    bool excites = false;
    for (Face const* face : faces)
        excites = excites || face->excites;
    Face const& first = *faces[0];
    std::ostringstream text;
    text << "port 0, the excited port (" << faces.size() << " faces, the first given by "
         << StatementText(first.keyword, first.place) << " with property id " << first.propertyId
         << "), excites nothing: ";
    if (excites)
        text << "its excitation reaches no free equation of the system, as the conditions on the nodes of its faces "
                "(walls, say) fix the field that its mode drives";
    else
    {
        text << "its mode underflows to zero on its faces, as its port data are far out of scale (";
        if (first.coaxial)
            text << "r0 lies " << Distance(first.position[0], first.r0) << " m from the corner "
                 << first.corners[0];
        else
        {
            double const* r0 = first.r0;
            double const* p = first.line;
            text << "the width a = |P3 - r0| is " << std::hypot(p[3] - r0[0], p[4] - r0[1], p[5] - r0[2])
                 << " m and the height b = |P2 - r0| " << std::hypot(p[0] - r0[0], p[1] - r0[1], p[2] - r0[2]) << " m";
        }
        text << " of property id " << first.propertyId << ")";
    }
    return text.str();
}

} // namespace Oxlume
