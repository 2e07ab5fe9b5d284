#ifndef TIRVO_MODELER_MODELER_MESH_FACES_H
#define TIRVO_MODELER_MODELER_MESH_FACES_H

// The faces of the mesh (modeler_mesh_faces.cpp): the tetrahedra of the build at its solve, indexed
// by node, against which face statements are checked to be faces of the mesh.

#include <cstddef>
#include <vector>

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct MeshFaces
{
    // The tetrahedra of the build at its solve (four corners each) and, by node index, the range of
    // meshTetrahedraOfNode that lists the tetrahedra around it; empty before the solve.
    std::vector<int> meshTetrahedra;
    std::vector<std::size_t> meshNodeStart;
    std::vector<unsigned> meshTetrahedraOfNode;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
