/*
 * Copies a vector variable out of the property set and refuses it with std::invalid_argument when
 * it holds fewer than `needed` entries. A longer vector is returned whole, so callers read only
 * its first `needed` entries.
 */
#include "elements/property_access.h"

#include <stdexcept>
#include <string>

namespace Oxlume {

Vector<double> ReadVectorProperty(Properties& properties, const Variable<Vector<double>>& variable, std::size_t needed,
                                  const char* element)
{
    Vector<double> value = properties(variable);
    if (value.size() < needed)
        throw std::invalid_argument(std::string(element) + ": property \"" + variable.Name() + "\" holds " +
                                    std::to_string(value.size()) + " entries, the element needs " +
                                    std::to_string(needed));
    return value;
}

} // namespace Oxlume
