#ifndef TIRVO_MODELER_MESH_EDGES_H
#define TIRVO_MODELER_MESH_EDGES_H

// Mesh edges as hash keys: an edge by its two corner ids, whatever the order they are given in.

#include <cstddef>
#include <cstdint>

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

} // namespace Oxlume

#endif
