// Faces that are no face of the mesh.
//
// A face statement (a wall, a far-field, impedance or port face, a port projection or a surface
// integral) acts on the triangle its three corners span; a triangle that is no face of one of the
// build's tetrahedra couples nodes that no element joins, or lies inside the volume, and gives a
// wrong result without a sign. From order 2 on, the high-order nodes of the face already tell most
// such faces; at order 1 nothing else does. The faces given before the solve are checked at the
// solve, when all the tetrahedra of the build are known; those given after it, as they come.

#include "modeler/modeler.h"

#include <algorithm>
#include <sstream>

namespace Oxlume
{

namespace
{

// The keyword of the statement of each face kind, in the order of Modeler::ElementKind; null for
// the kinds that are no faces.
char const* const faceKeywords[] = {nullptr, nullptr, "FF",   "GRC", "RWP", "COP",  "PRWP",
                                    "PCOP",  nullptr, "PSIE", "PEC", "SPEC", "PMC", "TEPMC"};

// The range of the index of tetrahedra around nodes (`start`, by node index) that lists those
// around the node `id`; empty for a node that no tetrahedron uses.
void TetrahedraAround(std::vector<std::size_t> const& start, int id, std::size_t& from, std::size_t& to)
{
    from = to = 0;
    if (id >= 0 && static_cast<std::size_t>(id) + 1 < start.size())
    {
        from = start[static_cast<std::size_t>(id)];
        to = start[static_cast<std::size_t>(id) + 1];
    }
}

} // namespace

void Modeler::ForgetMeshTetrahedra()
{
    std::vector<int>().swap(meshTetrahedra);
    std::vector<std::size_t>().swap(meshNodeStart);
    std::vector<unsigned>().swap(meshTetrahedraOfNode);
}

void Modeler::IndexTetrahedraByNode(std::vector<int> const& corners, std::vector<std::size_t>& start,
                                     std::vector<unsigned>& ofNode)
{
    int largest = 0;
    for (std::size_t i = 0; i < corners.size(); ++i)
        largest = std::max(largest, corners[i]);
    // By counting then filling.
    start.assign(static_cast<std::size_t>(largest) + 2, 0);
    for (std::size_t i = 0; i < corners.size(); ++i)
        ++start[static_cast<std::size_t>(corners[i]) + 1];
    for (std::size_t n = 1; n < start.size(); ++n)
        start[n] += start[n - 1];
    ofNode.resize(corners.size());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < corners.size(); ++i)
        ofNode[next[static_cast<std::size_t>(corners[i])]++] = static_cast<unsigned>(i / 4);
}

void Modeler::CheckFacesOfMesh()
{
    ForgetMeshTetrahedra();
    // Curved elements take their volume statements from the quadratic mesh; a build without volume
    // elements has nothing to check against.
    if (curvedElements)
        return;
    buildElements.ForEach([&](ElementKey const& key, StatementPlace const&) {
        if (key.kind == VolumeKind)
            meshTetrahedra.insert(meshTetrahedra.end(), key.corners, key.corners + 4);
    });
    if (meshTetrahedra.empty())
        return;
    IndexTetrahedraByNode(meshTetrahedra, meshNodeStart, meshTetrahedraOfNode);

    // CheckFaceOfMesh passes over the kinds that are no faces.
    buildElements.ForEach(
        [&](ElementKey const& key, StatementPlace const& place) { CheckFaceOfMesh(key.kind, key.corners, place); });
    for (WallFaceMap::const_iterator it = appliedWallFaces.begin(); it != appliedWallFaces.end(); ++it)
        CheckFaceOfMesh(it->first.kind, it->first.corners, it->second);
}

unsigned Modeler::MeshTetrahedraWithFace(int const* corners) const
{
    if (meshTetrahedra.empty())
        return 0;
    // The tetrahedra around the face's first corner that hold the other two.
    std::size_t from, to;
    TetrahedraAround(meshNodeStart, corners[0], from, to);
    unsigned count = 0;
    for (std::size_t t = from; t < to; ++t)
    {
        int const* tet = &meshTetrahedra[4 * static_cast<std::size_t>(meshTetrahedraOfNode[t])];
        if (std::count(tet, tet + 4, corners[1]) && std::count(tet, tet + 4, corners[2]))
            ++count;
    }
    return count;
}

void Modeler::CheckFaceOfMesh(int kind, int const* corners, StatementPlace const& place) const
{
    if (meshTetrahedra.empty() || kind < 0 ||
        kind >= static_cast<int>(sizeof faceKeywords / sizeof faceKeywords[0]) || !faceKeywords[kind])
        return;
    if (MeshTetrahedraWithFace(corners) > 0)
        return;

    std::ostringstream message;
    message << faceKeywords[kind];
    std::string const at = PlaceText(place);
    if (!at.empty())
        message << " at " << at;
    message << ": ";
    int lonely = 0;
    for (int i = 0; i < 3 && !lonely; ++i)
    {
        std::size_t from, to;
        TetrahedraAround(meshNodeStart, corners[i], from, to);
        if (from == to)
            lonely = corners[i];
    }
    if (lonely)
        message << "node " << lonely << " of the face " << corners[0] << ", " << corners[1] << ", " << corners[2]
                << " is no corner of any tetrahedron of the build";
    else
        message << "the corners " << corners[0] << ", " << corners[1] << ", " << corners[2]
                << " are no face of one tetrahedron of the build";
    message << "; a face statement names the three corners of a face of the mesh";
    if (place.script != currentStatement.script || place.line != currentStatement.line)
        message << " (found at the solve, when every tetrahedron of the build is known)";
    throw std::invalid_argument(message.str());
}

} // namespace Oxlume
