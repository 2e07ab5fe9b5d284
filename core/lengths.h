#ifndef OXLUME_LENGTHS_H
#define OXLUME_LENGTHS_H

// Lengths too small to tell two positions apart. A mesher writes coordinates rounded to some
// digits, so a point meant to lie on an axis or on a plane may stand off it by that rounding,
// whatever the unit of length. Such a distance counts as none when it is within a millionth of the
// size of the model (or of the piece of it the point is measured in).

#include <cmath>

namespace Oxlume {

// The rounding of coordinates in a model (or piece) of the given size.
inline double RoundingOf(double size)
{
    return 1e-6 * size;
}

// Whether a point at `distance` from an axis lies on it; a distance that is no number counts as on it.
inline bool OnAxis(double distance, double size)
{
    return !(distance > RoundingOf(size));
}

} // namespace Oxlume

#endif
