#ifndef TIRVO_MODELER_MESH_EDGES_H
#define TIRVO_MODELER_MESH_EDGES_H

// Mesh edges and faces as keys: an edge by its two corner ids, a triangle by its three, whatever the
// order they are given in.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Oxlume
{

// An edge by its two corner ids, the lower one first.
inline std::uint64_t EdgeKey(int a, int b)
{
    std::uint32_t lo = static_cast<std::uint32_t>(a < b ? a : b);
    std::uint32_t hi = static_cast<std::uint32_t>(a < b ? b : a);
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

struct EdgeHash
{
    std::size_t operator()(std::uint64_t key) const
    {
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(key ^ (key >> 31));
    }
};

// A triangle by its corners in ascending order, the first three ids of a node list: the same face
// in either turning sense.
inline std::array<int, 3> FaceKey(std::vector<int> const& nodeIds)
{
    std::array<int, 3> key = {{nodeIds[0], nodeIds[1], nodeIds[2]}};
    std::sort(key.begin(), key.end());
    return key;
}

// A hash of a triangle by its three corner ids, in the order given.
struct TriangleHash
{
    std::size_t operator()(std::array<int, 3> const& c) const
    {
        std::uint64_t h = static_cast<std::uint32_t>(c[0]);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(c[1]);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(c[2]);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

} // namespace Oxlume

#endif
