#ifndef TIRVO_MODELER_MODELER_ELEMENTS_H
#define TIRVO_MODELER_MODELER_ELEMENTS_H

// Element creation shared by the Modeler's source files. Elements have no virtual destructor, so
// each is held by a shared pointer made from its concrete class, which destroys it as that class.

#include <boost/shared_ptr.hpp>

#include "elements/element.h"
#include "modeler/modeler.h"

namespace Oxlume
{

template <class TElement>
boost::shared_ptr<Element> MakeElement(boost::shared_ptr<Properties> const& properties,
                                       Element::NodesArrayType* nodes)
{
    return boost::shared_ptr<Element>(new TElement(properties, nodes));
}

// Volume element of the current order, or the curved one under "QE".
boost::shared_ptr<Element> CreateVolumeElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                               Element::NodesArrayType* nodes);
// Rectangular-waveguide port by the order alone (there is no curved class).
boost::shared_ptr<Element> CreateRWPortElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                               Element::NodesArrayType* nodes);
// Coaxial port of the current order, or the curved one under "QE".
boost::shared_ptr<Element> CreateCoaxPortElement(Modeler const& modeler, boost::shared_ptr<Properties> const& p,
                                                 Element::NodesArrayType* nodes);

} // namespace Oxlume

#endif
