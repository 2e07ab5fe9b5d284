#ifndef TIRVO_MODELER_MODELER_GEOMETRY_H
#define TIRVO_MODELER_MODELER_GEOMETRY_H

// The model's size (modeler_geometry.cpp): the extent of the nodes its tetrahedra use, by which
// rounding and the nodes on an axis are judged, and when it was last measured.

#include <cstddef>

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct ModelGeometry
{
    double modelSize = 0.0;
    // The model's size against which the axisymmetric build start judged the nodes on the axis, and
    // whether no tetrahedron had been read then (its size the extent of every node read).
    double axisSizeAtBuildStart = 0.0;
    bool axisJudgedWithoutTetrahedra = false;
    // The counts of nodes, tetrahedron corners and curved middle nodes when the size was measured.
    std::size_t modelSizeNodes = 0;
    std::size_t modelSizeCorners = 0;
    std::size_t modelSizeMiddles = 0;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
