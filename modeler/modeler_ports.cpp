// Port faces, port projections and scattering parameters.
//
// After a solve every port face adds its mode projection and normalisation to sums kept per port
// number; S = projection sum / normalisation sum, with 1 subtracted from the real part at the
// excited port 0, which makes its parameter a reflection coefficient. The sums belong to the solve
// they measured: sums that no scattering parameters used are dropped, with a warning, at the next
// build start or solve.
//
// A port's mode is defined on the port's cross-section, which its data describe: the rectangle r0,
// P2, P3 of a rectangular port, the annulus between the two radii about r0 of a coaxial one. A face
// with a corner outside it would give a mode the guide does not carry, and a wrong S without a
// sign: it is refused as it comes. The faces of one port lie in one plane: a plane is fitted to all
// of them when the port is complete (at the solve for the port faces, when the scattering
// parameters are formed for the projection faces), so that the answer depends neither on the order
// of the faces nor on the size of the first one. Both checks allow what rounding of the coordinates
// leaves (RoundingOfCoordinates).

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "elements/port_modes.h"
#include "modeler/modeler_elements.h"
#include "solvers/MatrixFileWritting.h"

namespace Oxlume
{

namespace
{

double const kSqrt3 = 1.7320508075688772;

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

void ProjectPortFace(Modeler& modeler, int* ids, unsigned propertyId, bool coaxial, char const* operation)
{
    if (modeler.curvedElements && modeler.elementOrder != 2)
    {
        std::ostringstream message;
        message << operation << ": curved elements (\"QE\") are quadratic, but the element order is "
                << modeler.elementOrder;
        throw std::invalid_argument(message.str());
    }
    std::vector<int> nodeIds;
    modeler.PushHONodesOnSurface(ids, nodeIds);
    std::vector<boost::shared_ptr<Node> > nodes;
    modeler.FetchNodes(nodeIds, modeler.SurfaceNodeCount(), operation, nodes);
    boost::shared_ptr<Properties> properties = modeler.PropertiesOfId(propertyId, operation);
    // Before the first solve the nodal fields are zero: the projection would report a port that
    // reflects nothing and transmits nothing ("-inf dB").
    if (!modeler.solvedBefore)
    {
        std::ostringstream message;
        message << operation << ": the port projection needs a solution, and no \"Solve\" has run yet; the "
                << "projections come after the solve (in the \"-5.dat\" script)";
        throw std::runtime_error(message.str());
    }
    modeler.CheckSolutionOrder(nodeIds, 3, operation);
    modeler.RecordBuildElement(coaxial ? Modeler::CoaxProjectionKind : Modeler::RWProjectionKind, ids, 3, 0.0,
                               operation);
    modeler.SetProperties<double>(propertyId, FREQUENCY, modeler.frequency);
    boost::shared_ptr<Element> element = coaxial ? CreateCoaxPortElement(modeler, properties, &nodes)
                                                 : CreateRWPortElement(modeler, properties, &nodes);
    double port = element->getPortNumber();
    std::complex<double> projection = element->getProjection();
    std::complex<double> normalization = element->getNormalization();
    // The element has read and checked the port data; the face is checked against them.
    modeler.RecordPortFace(propertyId, *properties, ids, nodes, coaxial, true, operation);
    modeler.portProjections[port] += projection;
    modeler.portNormalizations[port] += normalization;
    modeler.projectionsOrigin.Note(modeler.currentStatement, operation, modeler.solutionFrequency);
}

} // namespace

void Modeler::GenerateProjectionRWPortTE10(int* ids, unsigned propertyId)
{
    ProjectPortFace(*this, ids, propertyId, false, "PRWP");
}

void Modeler::GenerateProjectionCoaxPortTEM(int* ids, unsigned propertyId)
{
    ProjectPortFace(*this, ids, propertyId, true, "PCOP");
}

void Modeler::RecordPortFace(unsigned propertyId, Properties& properties, int const* corners,
                             std::vector<boost::shared_ptr<Node> > const& nodes, bool coaxial, bool projection,
                             char const* keyword)
{
    PortFaceRecord face;
    for (int c = 0; c < 3; ++c)
    {
        face.corners[c] = corners[c];
        for (int d = 0; d < 3; ++d)
            face.position[c][d] = (*nodes[static_cast<std::size_t>(c)])[d];
    }
    face.place = currentStatement;
    face.keyword = keyword;

    PortData const data = ReadPortData(properties, coaxial ? COAXIAL_PORT_LINE_ENTRIES : RECTANGULAR_PORT_LINE_ENTRIES,
                                       keyword);
    for (int c = 0; c < 3; ++c)
    {
        double const* x = face.position[c];
        std::ostringstream beyond;
        double outside = 0.0, size = 0.0, largest = LargestCoordinate(x, LargestCoordinate(data.r0, 0.0)), factor = 0.0;
        if (coaxial)
        {
            // The annulus: the distance from r0, the line's centre, between the two radii. The
            // distance moves by the rounding of both points along it, a radius by its own.
            double const inner = data.lineData[0], outer = data.lineData[1];
            double const r = Distance(x, data.r0);
            size = 2.0 * outer;
            factor = 2.0 * kSqrt3 + 1.0;
            double const allowance = factor * RoundingOfCoordinates(size, largest);
            beyond << " lies " << r << " m from the centre r0 of the coaxial line of property id " << propertyId
                   << ", ";
            if (r < inner - allowance)
            {
                outside = inner - r;
                beyond << outside << " m inside its inner radius a = " << inner << " m (COMPLEX_NEUMANN_FLOW[0])";
            }
            else if (r > outer + allowance)
            {
                outside = r - outer;
                beyond << outside << " m beyond its outer radius b = " << outer << " m (COMPLEX_NEUMANN_FLOW[1])";
            }
        }
        else
        {
            // The rectangle: u from r0 along P3 - r0 within the width a, v along P2 - r0 within the
            // height b, as the mode measures them.
            double const a = RectangularPortWidth(data), b = RectangularPortHeight(data);
            double t[3], h[3];
            RectangularPortWidthDirection(data, t);
            RectangularPortFieldDirection(data, h);
            double u = 0.0, v = 0.0;
            for (int d = 0; d < 3; ++d)
            {
                u += (x[d] - data.r0[d]) * t[d];
                v += (x[d] - data.r0[d]) * h[d];
            }
            largest = LargestCoordinate(&data.lineData[0], LargestCoordinate(&data.lineData[3], largest));
            size = std::sqrt(a * a + b * b);
            double const rounding = RoundingOfCoordinates(size, largest);
            // u moves by the rounding of the corner and of r0 along t, by that of the side a, and by
            // the turn of t that the rounding of P3 and r0 gives, times the corner's distance from
            // r0 (at most the port's size); v alike.
            double const factorU = 2.0 * kSqrt3 * (2.0 + size / a), factorV = 2.0 * kSqrt3 * (2.0 + size / b);
            beyond << " lies outside the port's rectangle given by the data of property id " << propertyId << ": ";
            if (u < -factorU * rounding || u > a + factorU * rounding)
            {
                outside = u < 0.0 ? -u : u - a;
                factor = factorU;
                beyond << outside << " m beyond its side through " << (u < 0.0 ? "r0 and P2" : "P3")
                       << " (the corner lies " << u << " m from r0 along P3 - r0, and the width a = |P3 - r0| is "
                       << a << " m)";
            }
            else if (v < -factorV * rounding || v > b + factorV * rounding)
            {
                outside = v < 0.0 ? -v : v - b;
                factor = factorV;
                beyond << outside << " m beyond its side through " << (v < 0.0 ? "r0 and P3" : "P2")
                       << " (the corner lies " << v << " m from r0 along P2 - r0, and the height b = |P2 - r0| is "
                       << b << " m)";
            }
        }
        if (outside == 0.0)
            continue;
        std::ostringstream message;
        message << StatementName(keyword) << ": the corner " << corners[c] << " of the port face (";
        WriteCorners(message, corners, 3);
        message << ")" << beyond.str() << ", more than the " << factor * RoundingOfCoordinates(size, largest)
                << " m that rounding of the coordinates allows here (" << factor
                << " times the larger of 1e-4 of the port's size, " << size << " m, and 5e-6 of the largest coordinate, "
                << largest << " m); the port data (r0 in COMPLEX_IBC[1] and COMPLEX_IBC_2o, "
                << (coaxial ? "the radii in COMPLEX_NEUMANN_FLOW) give the annulus between the conductors"
                            : "P2 and P3 in COMPLEX_NEUMANN_FLOW) give the guide's cross-section")
                << ", which the port's faces cover; the port's mode holds only there";
        throw std::invalid_argument(message.str());
    }
    (projection ? projectionFaces : portFaces)[propertyId].push_back(face);
}

void Modeler::CheckPortFaces()
{
    for (std::map<unsigned, std::vector<PortFaceRecord> >::const_iterator port = portFaces.begin();
         port != portFaces.end(); ++port)
    {
        CheckPortPlane(port->first, false);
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

void Modeler::CheckPortPlane(unsigned propertyId, bool withProjections) const
{
    // The port's faces, and with them its projection faces.
    std::vector<PortFaceRecord const*> faces;
    for (int set = 0; set < (withProjections ? 2 : 1); ++set)
    {
        std::map<unsigned, std::vector<PortFaceRecord> > const& from = set ? projectionFaces : portFaces;
        std::map<unsigned, std::vector<PortFaceRecord> >::const_iterator found = from.find(propertyId);
        if (found != from.end())
            for (PortFaceRecord const& face : found->second)
                faces.push_back(&face);
    }
    if (faces.size() < 2)
        return;

    // The least-squares plane through the corners: through their centroid, normal to the
    // direction of their least scatter.
    double centre[3] = {0.0, 0.0, 0.0};
    for (PortFaceRecord const* face : faces)
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 3; ++d)
                centre[d] += face->position[c][d];
    double const count = 3.0 * static_cast<double>(faces.size());
    for (int d = 0; d < 3; ++d)
        centre[d] /= count;
    double scatter[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    double radius = 0.0, largest = 0.0;
    for (PortFaceRecord const* face : faces)
        for (int c = 0; c < 3; ++c)
        {
            double const* x = face->position[c];
            double const r[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    scatter[i][j] += r[i] * r[j];
            radius = std::max(radius, Distance(x, centre));
            largest = LargestCoordinate(x, largest);
        }
    double normal[3];
    SmallestEigenvector(scatter, normal);

    // The corners farthest on either side of the plane.
    double high = 0.0, low = 0.0;
    PortFaceRecord const* highFace = faces[0];
    PortFaceRecord const* lowFace = faces[0];
    int highCorner = 0, lowCorner = 0;
    for (PortFaceRecord const* face : faces)
        for (int c = 0; c < 3; ++c)
        {
            double distance = 0.0;
            for (int d = 0; d < 3; ++d)
                distance += (face->position[c][d] - centre[d]) * normal[d];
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

    // Rounding moves each corner across the plane by at most sqrt(3) times the rounding of one
    // coordinate, and tilts the fitted plane: over a port meshed in even triangles the spread of
    // the corners across it grows by at most about 6 sqrt(3) times that rounding. The allowance is
    // 12 times it.
    double const rounding = RoundingOfCoordinates(2.0 * radius, largest);
    double const allowance = 12.0 * rounding;
    double const spread = high - low;
    if (!(spread > allowance))
        return;
    // Named first, the face farther from the plane: the one off it when the others agree.
    bool const highOff = high >= -low;
    PortFaceRecord const& off = highOff ? *highFace : *lowFace;
    PortFaceRecord const& other = highOff ? *lowFace : *highFace;
    int const offCorner = highOff ? highCorner : lowCorner;
    int const otherCorner = highOff ? lowCorner : highCorner;
    std::ostringstream message;
    message << StatementText(off.keyword, off.place);
    if (&off == &other)
    {
        message << ": the corners " << off.corners[offCorner] << " and " << off.corners[otherCorner]
                << " of the port face (";
        WriteCorners(message, off.corners, 3);
        message << ") with property id " << propertyId;
    }
    else
    {
        message << ": the corner " << off.corners[offCorner] << " of the port face (";
        WriteCorners(message, off.corners, 3);
        message << ") with property id " << propertyId << " and the corner " << other.corners[otherCorner]
                << " of the port face (";
        WriteCorners(message, other.corners, 3);
        message << ") given by " << StatementText(other.keyword, other.place);
    }
    message << " lie " << spread << " m apart across the plane fitted to the port's " << faces.size() << " faces ("
            << (highOff ? high : -low) << " m and " << (highOff ? -low : high)
            << " m off it on either side), more than the " << allowance
            << " m that rounding of the coordinates allows (12 times the larger of 1e-4 of the port's size, "
            << 2.0 * radius << " m, and 5e-6 of its largest coordinate, " << largest
            << " m); the faces of one port lie in one plane, so "
            << (&off == &other ? "this face is" : "one of these two faces is") << " off it, most likely "
            << (&off == &other ? "at the corner " + std::to_string(off.corners[offCorner]) : std::string("the first"))
            << ", farther from the plane (found "
            << (withProjections ? "when the scattering parameters are formed" : "at the solve")
            << ", when the port is complete)";
    throw std::invalid_argument(message.str());
}

void Modeler::ForgetPortFaces()
{
    portFaces.clear();
    projectionFaces.clear();
}

void Modeler::CalculateSijParameters()
{
    for (std::map<unsigned, std::vector<PortFaceRecord> >::const_iterator port = projectionFaces.begin();
         port != projectionFaces.end(); ++port)
        CheckPortPlane(port->first, true);
    for (std::map<double, std::complex<double> >::const_iterator it = portProjections.begin();
         it != portProjections.end(); ++it)
    {
        double port = it->first;
        std::complex<double> normalization = portNormalizations[port];
        // The quotient would be infinite or not a number and pass for a result.
        if (normalization == 0.0 || !std::isfinite(normalization.real()) || !std::isfinite(normalization.imag()))
        {
            std::ostringstream message;
            message << "Scattering parameters: the mode normalisation of port " << port << " sums to "
                    << normalization << " over the port's faces, so the port has no scattering parameter";
            throw std::runtime_error(message.str());
        }
        std::complex<double> s = it->second / normalization;
        if (port == 0.0)
            s -= 1.0;
        if (!std::isfinite(s.real()) || !std::isfinite(s.imag()))
        {
            std::ostringstream message;
            message << "Scattering parameters: S of port " << port << " is " << s
                    << ", not a finite number (port projection " << it->second << ", normalisation "
                    << normalization << "); the solution holds values far out of scale";
            throw std::runtime_error(message.str());
        }
        scatteringParameters[port] = s;
    }
    portNormalizations.clear();
    portProjections.clear();
    ForgetProjections();

    // The energy line sums |S|^2 over the ports, in port order as the report does.
    double energy = 0.0;
    for (std::map<double, std::complex<double> >::const_iterator it = scatteringParameters.begin();
         it != scatteringParameters.end(); ++it)
    {
        double const modulus = std::abs(it->second);
        energy += modulus * modulus;
    }
    if (!std::isfinite(energy))
    {
        std::ostringstream message;
        message << "Scattering parameters: the energy, the sum of |S|^2 over the ports, is " << energy
                << ", not a finite number; the solution holds values far out of scale";
        throw std::runtime_error(message.str());
    }
    // Without impressed currents the ports are the only sources, and a passive structure returns at
    // most the power the excited port feeds in.
    if (energy > 1.01 && !solvedWithCurrentSource)
        std::cerr << "Warning! Energy " << energy << " at "
                  << (solutionOrder != 0 ? solutionFrequency : frequency) / (2.0 * 3.141592653589793)
                  << " Hz is above 1 without impressed currents: the scattering parameters are not physical (a port "
                     "at or near its cut-off frequency, or a mesh too coarse for the frequency)."
                  << std::endl;
}

void Modeler::DropUnusedProjections(std::string const& where)
{
    if (portProjections.empty())
        return;
    // Summed with the next build's projections, they would give S of neither build.
    std::cerr << "Warning! The port projection sums of " << SumsOriginText(projectionsOrigin, "projection")
              << ", were never turned into S-parameters and are dropped at " << where
              << ": the S-parameters of a build come from the projections of its own solution only. To print "
                 "them, give \"ProblemType = Project;\" after the projections of their build."
              << std::endl;
    portProjections.clear();
    portNormalizations.clear();
    ForgetProjections();
}

void Modeler::PrintProjection()
{
    // Everything is checked before anything is printed.
    bool const projected = !portProjections.empty();
    if (projected)
        CalculateSijParameters();
    RefuseNonFiniteIntegrals();
    // The projections and integrals were taken at the frequency of the solve (what reads the
    // solution refuses any other): they are reported at it, also when a frequency for the next
    // build has been set since.
    double const measured = solutionOrder != 0 ? solutionFrequency : frequency;
    if (projected)
        PrintSijParameters(scatteringParameters, measured);
    if (!volumeIntegralsE.empty())
        PrintViParameters(volumeIntegralsE, volumeIntegralsH, volumeIntegralsJ, regionVolumes, measured);
    if (!surfaceIntegralsE.empty())
        PrintSurfiParameters(surfaceIntegralsE, surfaceIntegralsH, surfaceIntegralsJ, regionAreas, measured);
    // Used up as the projections are: a later "Project" reports only what was integrated after this one.
    ForgetIntegrals();
}

} // namespace Oxlume
