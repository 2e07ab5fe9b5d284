#ifndef TIRVO_MODELER_MODELER_PORTS_H
#define TIRVO_MODELER_MODELER_PORTS_H

// The port faces (modeler_ports.cpp, modeler_port_checks.cpp, modeler_port_planes.cpp,
// modeler_port_data.cpp): each face as given with its port data, and the faces of the build and of
// the projections kept for the checks of their ports.

#include <complex>
#include <map>
#include <set>
#include <vector>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

// A port or projection face as given: its corners' ids and positions, its statement, and the
// port data it was given with (r0; P2 and P3 of a rectangular port, the radii a and b of a
// coaxial one); `excites` when its share of the right-hand side holds a value other than zero.
// With curved elements ("QE") the face is `curved`: its edges bend through the mesher's middle
// nodes, whose ids and positions it keeps too, those of the edges corners[0]-corners[1],
// corners[1]-corners[2] and corners[2]-corners[0] in this order. A straight face is the flat
// triangle of its corners, whatever its high-order nodes: it keeps none.
struct PortFaceRecord
{
    double position[3][3];
    int corners[3];
    bool curved;
    int middles[3];
    double middlePosition[3][3];
    StatementPlace place;
    char const* keyword;
    unsigned propertyId;
    double portNumber;
    bool coaxial;
    bool excites;
    double r0[3];
    double line[6];
};

// The Modeler keeps these as its own members (it derives from this record).
struct PortFaces
{
    std::map<double, std::complex<double> > portProjections;
    std::map<double, std::complex<double> > scatteringParameters;
    std::map<double, std::complex<double> > portNormalizations;
    // The port faces ("RWP", "COP") of the current build and the projection faces ("PRWP", "PCOP")
    // since the scattering parameters were last formed, by property id; the property ids whose faces
    // inside the mesh were warned of in this run.
    std::map<unsigned, std::vector<PortFaceRecord> > portFaces;
    std::map<unsigned, std::vector<PortFaceRecord> > projectionFaces;
    std::set<unsigned> interiorPortFacesWarned;
    // The port numbers whose rectangular port was warned of as below its cut-off in this run.
    std::set<double> cutOffWarnedPorts;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
