#ifndef TIRVO_MODELER_POSITIONS_H
#define TIRVO_MODELER_POSITIONS_H

// Node positions as three coordinates, with the vector operations the mesh checks use on them, and
// the distance between two nodes.

#include <array>
#include <cmath>
#include <cstddef>

#include <boost/shared_ptr.hpp>

#include "core/node.h"
#include "core/vector.h"

namespace Oxlume
{

typedef std::array<double, 3> Position;

// The position of the node of 1-based id `id`.
inline Position PositionOf(Vector<boost::shared_ptr<Node> > const& nodes, int id)
{
    Node const& node = *nodes[static_cast<std::size_t>(id - 1)];
    return Position{{node[0], node[1], node[2]}};
}

// The distance between two nodes.
inline double Distance(Node const& a, Node const& b)
{
    double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline Position Minus(Position const& a, Position const& b)
{
    return Position{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}

inline Position Cross(Position const& a, Position const& b)
{
    return Position{{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

inline double Dot(Position const& a, Position const& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace Oxlume

#endif
