// Port faces, port projections and scattering parameters.
//
// After a solve every port face adds its mode projection and normalisation to sums kept per port
// number; S = projection sum / normalisation sum, with 1 subtracted from the real part at the
// excited port 0, which makes its parameter a reflection coefficient. The sums belong to the solve
// they measured: sums that no scattering parameters used are dropped, with a warning, at the next
// build start or solve.
//
// The checks of the port faces against their port's data, plane and the mesh's boundary are in
// modeler_port_checks.cpp.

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
    // The port's number, reference point and line data shape the mode the face projects on.
    static std::vector<Modeler::TakenProperty> const taken = {{COMPLEX_IBC.Key(), "COMPLEX_IBC"},
                                                              {COMPLEX_IBC_2o.Key(), "COMPLEX_IBC_2o"},
                                                              {COMPLEX_NEUMANN_FLOW.Key(), "COMPLEX_NEUMANN_FLOW"}};
    modeler.CheckSolutionRead(nodeIds, 3, operation, propertyId, taken);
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
    modeler.projectionsOrigin.Note(modeler.currentStatement, operation, modeler.solved.frequency);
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

void Modeler::ForgetPortFaces()
{
    portFaces.clear();
    projectionFaces.clear();
}

void Modeler::CalculateSijParameters()
{
    CheckCompletePorts(true);
    // S of this solve only: a port that an earlier report had and this one's projections leave out
    // has no S here.
    scatteringParameters.clear();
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
                  << (solved.order != 0 ? solved.frequency : frequency) / (2.0 * 3.141592653589793)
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
    double const measured = solved.order != 0 ? solved.frequency : frequency;
    if (projected)
        PrintSijParameters(scatteringParameters, measured);
    if (!volumeIntegralsE.empty())
        PrintViParameters(volumeIntegralsE, volumeIntegralsH, volumeIntegralsJ, regionVolumes, measured);
    if (!surfaceIntegralsE.empty())
        PrintSurfiParameters(surfaceIntegralsE, surfaceIntegralsH, surfaceIntegralsJ, regionAreas, measured);
    // The integrals stay for the end of a sweep's frequency, which writes them to the report files,
    // and for a later "Project" of the same build; the next build start or solve lets them go.
    integralsOrigin.reported = true;
}

} // namespace Oxlume
