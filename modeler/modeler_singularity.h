#ifndef TIRVO_MODELER_MODELER_SINGULARITY_H
#define TIRVO_MODELER_MODELER_SINGULARITY_H

// Singularity layers (modeler_singularity.cpp): the layers of the singular zone, the places of the
// marks, and the edge lengths measured over the tetrahedra given.

#include <map>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct SingularityLayers
{
    std::map<unsigned, double> singularityLayers[6];
    // The place of the latest "Sg.Fix" statement of each marked node; whether marks on no corner, and
    // coaxial conductors without marks, were warned of in this run.
    std::map<unsigned, StatementPlace> singularMarkPlaces;
    bool inertMarksWarned = false;
    bool unmarkedCoaxialWarned = false;
    // Edge-length scratch of CalculateDistToSing: the longest and the shortest edge seen so far.
    double longestEdgeLength = 0.0;
    double shortestEdgeLength = 0.0;
    int longestEdgeNodes[2] = {0, 0};
    int shortestEdgeNodes[2] = {0, 0};
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
