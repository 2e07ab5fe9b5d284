#ifndef TIRVO_ELEMENTS_PROPERTY_ACCESS_H
#define TIRVO_ELEMENTS_PROPERTY_ACCESS_H

// Checked reads of the boundary, source and port data that the surface and source elements take
// from their property set. A vector variable is read only as far as it holds entries: one that
// is absent or too short is refused with std::invalid_argument naming the variable and the count
// the element needs, instead of being read past its end.

#include <cstddef>

#include "core/properties.h"
#include "core/variables.h"
#include "core/vector.h"

namespace Oxlume {

// The stored vector, which must hold at least `needed` entries.
Vector<double> ReadVectorProperty(Properties& properties, const Variable<Vector<double>>& variable, std::size_t needed,
                                  const char* element);

} // namespace Oxlume

#endif
