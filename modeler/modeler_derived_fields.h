#ifndef TIRVO_MODELER_MODELER_DERIVED_FIELDS_H
#define TIRVO_MODELER_MODELER_DERIVED_FIELDS_H

// The sums of the stages that derive nodal fields from the solve (modeler_derived_fields.cpp): the
// sums of H and of the impressed current at the nodes, and the conductivity that the conduction
// current and the Joule heating take at each node, averaged over the tetrahedra around it by their
// volumes.

#include <map>
#include <set>
#include <vector>

#include "core/vector.h"

namespace Oxlume
{
namespace ModelerRecords
{

// A material value averaged at each node over the tetrahedra of a stage that have one, weighted by
// their volumes (each tetrahedron given once: the stage refuses one given again). Where every
// tetrahedron around a node has one value, the node takes that value itself.
struct VolumeAverage
{
    struct AtNode
    {
        // The sum of volume times value, the sum of the volumes, and the value of the first
        // tetrahedron with whether every other one had the same.
        double weighted = 0.0;
        double volume = 0.0;
        double first = 0.0;
        bool uniform = true;
    };
    // By node id.
    std::map<unsigned, AtNode> nodes;

    void Clear() { nodes.clear(); }
    // Adds the value of a tetrahedron at its nodes (`nodeIds`).
    void Add(std::vector<int> const& nodeIds, double volume, double value);
    // The records of several nodes taken as one: sums added, one value where all of them had it.
    static AtNode Joined(std::vector<AtNode const*> const& records);
    // The average of a record.
    static double Average(AtNode const& record);
};

// The Modeler keeps these as its own members (it derives from this record).
struct DerivedFieldSums
{
    // "CalculateH": how many tetrahedra of the stage hold each node (by node index), the divisor of
    // the sums of H at it.
    Vector<int> nodalElementCount;
    // Whether REAL_H / IMAG_H already hold the average of the current H computation; a new H
    // computation (IniHDerivation) clears both.
    bool realHAveraged = false;
    bool imagHAveraged = false;
    // The H computation of the run: none yet, its stage reading the tetrahedra (or stopped while it
    // did), or its sums complete. A change of element order releases the per-node counts
    // (nodalElementCount) but leaves this, so that sums not averaged before it stay refused.
    enum HSumsState
    {
        NoHSums,
        HSumsOpen,
        HSumsComplete
    };
    HSumsState hSums = NoHSums;
    // "CalculateJ": the impressed current of the source tetrahedra summed at each node, by node id,
    // each weighted by its volume; the sums of those volumes at each node, and the source tetrahedra
    // already counted, by their corners in ascending order.
    std::map<unsigned, std::vector<double> > impressedCurrentReal;
    std::map<unsigned, std::vector<double> > impressedCurrentImag;
    std::map<unsigned, double> nodalVolume;
    std::set<std::vector<int> > currentVolumesCounted;
    // "CalculateJ": the conductivity of the conducting tetrahedra (sigma != 0).
    VolumeAverage conduction;
    // "CalculateJouleHeating": the effective conductivity of the lossy tetrahedra (sigma_e > 0).
    VolumeAverage heating;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
