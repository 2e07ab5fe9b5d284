#ifndef TIRVO_TESTS_VOLUME_TEST_SUPPORT_H
#define TIRVO_TESTS_VOLUME_TEST_SUPPORT_H

// Builds volume elements of every class on a tetrahedron given by its corners, with the other
// nodes at their nominal positions (for the curved class: the edge midpoints).

#include <array>
#include <complex>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "elements/VolumeElement_1st.h"
#include "elements/VolumeElement_2nd.h"
#include "elements/VolumeElement_2ndQ.h"
#include "elements/VolumeElement_3th.h"
#include "elements/VolumeElement_4th.h"
#include "elements/element_integration.h"
#include "element_fixture.h"

namespace ElementTest {

typedef std::array<double, 3> Vec3;

// The five volume classes; kind 5 is the curved quadratic class.
enum VolumeKind { First = 1, Second = 2, Third = 3, Fourth = 4, SecondCurved = 5 };

inline int ShapeOrder(VolumeKind kind) { return kind == SecondCurved ? 2 : static_cast<int>(kind); }

inline char const* KindName(VolumeKind kind)
{
    switch (kind) {
    case First: return "1st";
    case Second: return "2nd";
    case Third: return "3th";
    case Fourth: return "4th";
    default: return "2ndQ";
    }
}

// Nominal positions of the canonical nodes of a straight tetrahedron of the order.
inline std::vector<Vec3> NominalNodes(int order, Vec3 const corners[4])
{
    std::vector<Vec3> positions;
    for (std::array<int, 4> const& index : Oxlume::TetraNodeIndices(order)) {
        Vec3 p = {{0.0, 0.0, 0.0}};
        for (int m = 0; m < 4; ++m)
            for (int c = 0; c < 3; ++c)
                p[c] += (static_cast<double>(index[m]) / order) * corners[m][c];
        positions.push_back(p);
    }
    return positions;
}

// A model holding one element's nodes and a material, and the element itself.
struct VolumeCase {
    TestModel m;
    Oxlume::Element::NodesArrayType nodes;

    void AddNodes(std::vector<Vec3> const& positions)
    {
        for (Vec3 const& p : positions)
            nodes.push_back(m.AddNode(p[0], p[1], p[2]));
    }

    // The element of the kind on the current node list. The element is held through a shared
    // pointer made from its concrete class, as the Modeler holds it.
    boost::shared_ptr<Oxlume::Element> Make(VolumeKind kind)
    {
        switch (kind) {
        case First: return boost::shared_ptr<Oxlume::VolumeElement_1st>(new Oxlume::VolumeElement_1st(m.properties, &nodes));
        case Second: return boost::shared_ptr<Oxlume::VolumeElement_2nd>(new Oxlume::VolumeElement_2nd(m.properties, &nodes));
        case Third: return boost::shared_ptr<Oxlume::VolumeElement_3th>(new Oxlume::VolumeElement_3th(m.properties, &nodes));
        case Fourth: return boost::shared_ptr<Oxlume::VolumeElement_4th>(new Oxlume::VolumeElement_4th(m.properties, &nodes));
        default: return boost::shared_ptr<Oxlume::VolumeElement_2ndQ>(new Oxlume::VolumeElement_2ndQ(m.properties, &nodes));
        }
    }

    Oxlume::Matrix<std::complex<double> > Matrix(VolumeKind kind, double peso)
    {
        boost::shared_ptr<Oxlume::Element> element = Make(kind);
        element->SetPeso(peso);
        Oxlume::Matrix<std::complex<double> > K;
        element->GetStiffMatrix(K);
        return K;
    }
};

} // namespace ElementTest

#endif
