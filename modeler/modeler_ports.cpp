// Port projections and scattering parameters.
//
// After a solve every port face adds its mode projection and normalisation to sums kept per port
// number; S = projection sum / normalisation sum, with 1 subtracted from the real part at the
// excited port 0, which makes its parameter a reflection coefficient.

#include "modeler/modeler.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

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
    modeler.CheckSolutionOrder(nodeIds, 3, operation);
    boost::shared_ptr<Properties> properties = modeler.PropertiesOfId(propertyId, operation);
    modeler.RecordBuildElement(coaxial ? Modeler::CoaxProjectionKind : Modeler::RWProjectionKind, ids, 3, 0.0,
                               operation);
    modeler.SetProperties<double>(propertyId, FREQUENCY, modeler.frequency);
    boost::shared_ptr<Element> element = coaxial ? CreateCoaxPortElement(modeler, properties, &nodes)
                                                 : CreateRWPortElement(modeler, properties, &nodes);
    double port = element->getPortNumber();
    std::complex<double> projection = element->getProjection();
    std::complex<double> normalization = element->getNormalization();
    modeler.portProjections[port] += projection;
    modeler.portNormalizations[port] += normalization;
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

void Modeler::CalculateSijParameters()
{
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
        scatteringParameters[port] = s;
    }
    portNormalizations.clear();
    portProjections.clear();
    ForgetProjections();
}

void Modeler::PrintProjection()
{
    if (!portProjections.empty())
    {
        CalculateSijParameters();
        PrintSijParameters(scatteringParameters, frequency);
    }
    if (!volumeIntegralsE.empty())
        PrintViParameters(volumeIntegralsE, volumeIntegralsH, volumeIntegralsJ, regionVolumes, frequency);
    if (!surfaceIntegralsE.empty())
        PrintSurfiParameters(surfaceIntegralsE, surfaceIntegralsH, surfaceIntegralsJ, regionAreas, frequency);
}

} // namespace Oxlume
