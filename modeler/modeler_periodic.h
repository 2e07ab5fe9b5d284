#ifndef TIRVO_MODELER_MODELER_PERIODIC_H
#define TIRVO_MODELER_MODELER_PERIODIC_H

// The periodic pairing (modeler_periodic.cpp and the other modeler_periodic_*.cpp files): the
// periodic faces, the partners of the dependent nodes and the settings of the pair being set.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct PeriodicPairing
{
    EntryMap periodicFaces11;
    EntryMap periodicFaces12;
    EntryMap periodicFaces21;
    EntryMap periodicFaces22;
    std::map<unsigned, unsigned> fbNodeToNode;
    std::map<unsigned, unsigned> rlNodeToNode;
    std::map<unsigned, std::vector<unsigned> > fbNodeToEdge;
    std::map<unsigned, std::vector<unsigned> > rlNodeToEdge;
    std::map<unsigned, std::vector<unsigned> > fbNodeToElement;
    std::map<unsigned, std::vector<unsigned> > rlNodeToElement;
    std::map<unsigned, double> fbEdgeParameter;
    std::map<unsigned, double> rlEdgeParameter;
    std::map<unsigned, std::vector<double> > fbElementCoordinates;
    std::map<unsigned, std::vector<double> > rlElementCoordinates;
    double periodicTolerance = 0.0;
    bool rotationalPeriodicity = false;
    // The periodic pair being set: how far a node may stand off its side, its plane or the axis, or
    // from its partner (the tolerance, at most a thousandth of the model's size and at least its
    // rounding), and the longest edge of the faces searched for partners.
    double periodicReach = 0.0;
    double periodicFaceSize = 0.0;
    // A tolerance above a tenth of the model's size ties every dependent node of the pair to the
    // nearest node of the other side, wherever it lies.
    bool periodicNearestNodes = false;
    // Unit direction (x, y) of the left side of a rotational pair, a half-plane through the z axis.
    double periodicLeftDirection[2] = {0.0, 1.0};
    // The statement of every periodic face (its node list), to name a face in a refusal.
    std::map<std::vector<unsigned>, std::string> periodicFaceStatements;
    // Every periodic face read since the last build start, by its code, its key and its corners in
    // ascending order, with its place in the faces of its key: a face given again, its corners in any
    // order, is the face given once.
    std::map<std::vector<unsigned>, std::size_t> periodicFacesRead;
    // Every periodic face a build start has tied in the run: its code, its key and its corners in
    // ascending order. One given again after a build start is no new face.
    std::set<std::vector<unsigned> > appliedPeriodicFaces;
    // The first periodic face new to the run read after the build start that tied the periodic
    // faces: it waits for the next build start, and a solve before that is refused.
    bool periodicFaceWaiting = false;
    unsigned waitingPeriodicCorners[3] = {0, 0, 0};
    StatementPlace waitingPeriodicPlace;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
