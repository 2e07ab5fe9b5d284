#ifndef TIRVO_MODELER_MODELER_WALLS_H
#define TIRVO_MODELER_MODELER_WALLS_H

// The walls PEC, SPEC, PMC and TEPMC (modeler_walls.cpp, modeler_wall_frames.cpp,
// modeler_wall_edges.cpp): the normals of their faces at the nodes, the faces collected and in
// force, and the look for re-entrant wall edges.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "modeler/modeler_records.h"

namespace Oxlume
{
namespace ModelerRecords
{

// Wall faces with the places of their statements.
typedef std::unordered_map<ElementKey, StatementPlace, ElementKeyHash> WallFaceMap;

// The Modeler keeps these as its own members (it derives from this record).
struct WallRecords
{
    // Node id -> the normals of the wall faces of each kind at the node, one per face, in the order
    // the faces first came; they persist for the run, and a build start rebuilds frames from them.
    FaceNormalMap pecFaceNormals;
    FaceNormalMap pmcFaceNormals;
    FaceNormalMap specFaceNormals;
    FaceNormalMap tepmcFaceNormals;
    // Corner ids of the PEC, SPEC, PMC and TEPMC faces (in this order of the arrays) new to the run,
    // as their statements list them, in statement order, for the orientation check of the walls; the
    // first wallFacesChecked of each kind were checked by a build start.
    std::vector<std::array<int, 3> > wallFaceCorners[4];
    std::size_t wallFacesChecked[4] = {0, 0, 0, 0};
    // Node id -> the faces (corners in ascending order, either turning sense) whose normals the
    // node's list of each kind holds, in the same order: a face read again adds nothing at a node it
    // has reached already.
    std::map<unsigned, std::vector<std::array<int, 3> > > wallFacesAtNodes[4];
    // Nodes whose wall frames the next build start sets again: those whose wall face lists got a
    // face since the last build start, those whose face normals a change of element order or of the
    // curved option changed, and both nodes of every contact record written at it.
    std::set<unsigned> wallNodesChanged;
    // Node id -> the components (bit s for slot s) that the node's wall frame fixed and nothing else
    // holds fixed: a frame made again frees them before it fixes its own. A component fixed for
    // another reason (contact, a periodic dependent node, a component mode, a curved-mesh
    // elimination) leaves the record.
    std::map<unsigned, unsigned> wallFixedSlots;
    // Nodes on the axis of a periodic rotation: the field of the whole model there is its own image
    // under the turn, so its components across the axis vanish. Every build start fixes them anew in
    // the node's frame of the moment (FixOnRotationAxis), as part of that frame: what it fixes is
    // recorded in wallFixedSlots and freed with the frame.
    std::set<unsigned> rotationAxisNodes;
    // Element order and curved option at the last build start: after a change the face normals of
    // the walls in force are computed again for the new order (0: at the next build start whatever
    // its order, after the high-order nodes were released).
    unsigned int wallFramesOrder = 0;
    bool wallFramesCurved = false;
    // Wall faces collected since the last build start, and those in force: every face a build start
    // has applied in the run, with the place of its latest statement applied.
    WallFaceMap wallFaces;
    WallFaceMap appliedWallFaces;
    // The first wall face given after the last build start that waits for the next one.
    bool wallFaceWaiting = false;
    ElementKey waitingWallFace{};
    StatementPlace waitingWallPlace;
    // Re-entrant wall edges: a look waits; the last look's count, lowest edge and its angle; warned.
    bool reentrantEdgesPending = false;
    std::size_t reentrantEdgeCount = 0;
    int reentrantEdge[2] = {0, 0};
    double reentrantEdgeDegrees = 0.0;
    bool reentrantEdgesWarned = false;
    // Wall edges on periodic faces: the angle of their sector that opens onto the periodic faces, by
    // edge key. The whole model joins it to the sector of the tied edge on the other side, known once
    // the faces are tied; whether the named edge is such an edge.
    std::map<std::uint64_t, double> reentrantSeamSectors;
    bool reentrantEdgeOnSeam = false;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
