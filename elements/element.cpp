/*
 * Helpers shared by the element classes: gathering the equation ids of the first n nodes in
 * component-major order, and checking an element's data before it is computed, throwing with the
 * class's name on the first fault found.
 */
#include "elements/element.h"

#include <stdexcept>

#include "core/exceptions.h"
#include "core/oxlume_string.h"

namespace Oxlume {

void Element::FillEquationIdVector(Vector<int>& rEquationIds, unsigned int n) const
{
    // With n = 4, the three degrees of freedom of node 2 land at 2, 6 and 10.
    rEquationIds.resize(3 * static_cast<std::size_t>(n));
    NodesArrayType const& list = *nodes;
    for (unsigned int i = 0; i < n; ++i) {
        Node const& node = *list[i];
        rEquationIds[i] = static_cast<int>(node.GetDof(0)->EquationId());
        rEquationIds[n + i] = static_cast<int>(node.GetDof(1)->EquationId());
        rEquationIds[2 * n + i] = static_cast<int>(node.GetDof(2)->EquationId());
    }
}

void Element::CheckElementData(char const* className, unsigned int n, bool needsProperties) const
{
    String location(className);
    // The location reads "Class::Class", the name repeated.
    location << "::" << className;
    // The checks run in a fixed order (properties only when asked, then the list, its length and
    // each node), so the first failing one is reported.
    if (needsProperties && !properties)
        throw Exception(location, std::invalid_argument("the element has no property set"), "");
    if (nodes == 0)
        throw Exception(location, std::invalid_argument("the element has no node list"), "");
    if (nodes->size() < n) {
        String cause("the node list holds ");
        cause << static_cast<int>(nodes->size()) << " nodes, the element needs " << static_cast<int>(n);
        throw Exception(location, std::invalid_argument(cause), "");
    }
    // Only the first n entries are checked; later ones may be empty.
    for (unsigned int i = 0; i < n; ++i) {
        if (!(*nodes)[i]) {
            String cause("node ");
            cause << static_cast<int>(i) << " of the node list is missing";
            throw Exception(location, std::invalid_argument(cause), "");
        }
    }
}

} // namespace Oxlume
