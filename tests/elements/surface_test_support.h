#ifndef TIRVO_TESTS_SURFACE_TEST_SUPPORT_H
#define TIRVO_TESTS_SURFACE_TEST_SUPPORT_H

// Builds boundary-triangle and source-tetrahedron elements of every class on a face or
// tetrahedron given by its corners, the other nodes at their nominal positions.

#include <array>
#include <complex>
#include <initializer_list>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/matrix.h"
#include "core/variables.h"
#include "core/vector.h"
#include "elements/element.h"
#include "elements/element_integration.h"
#include "element_fixture.h"

namespace SurfaceTest {

typedef std::array<double, 3> Vec3;
typedef std::complex<double> Complex;
typedef Oxlume::Matrix<Complex> ComplexMatrix;

// The classes of a family: orders 1 to 4 and the curved quadratic class.
enum Kind { First, Second, SecondCurved, Third, Fourth };

inline int ShapeOrder(Kind kind)
{
    switch (kind) {
    case First: return 1;
    case Second:
    case SecondCurved: return 2;
    case Third: return 3;
    default: return 4;
    }
}

inline const char* KindName(Kind kind)
{
    switch (kind) {
    case First: return "1st";
    case Second: return "2nd";
    case SecondCurved: return "2ndQ";
    case Third: return "3th";
    default: return "4th";
    }
}

const Kind kAllKinds[] = {First, Second, SecondCurved, Third, Fourth};

// Nominal positions of the canonical nodes of a straight triangle of the order.
inline std::vector<Vec3> TriangleNodes(int order, Vec3 const corners[3])
{
    std::vector<Vec3> positions;
    for (std::array<int, 3> const& index : Oxlume::TriangleNodeIndices(order)) {
        Vec3 p = {{0.0, 0.0, 0.0}};
        for (int m = 0; m < 3; ++m)
            for (int c = 0; c < 3; ++c)
                p[c] += (static_cast<double>(index[m]) / order) * corners[m][c];
        positions.push_back(p);
    }
    return positions;
}

inline std::vector<Vec3> TetraNodes(int order, Vec3 const corners[4])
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

// One element's nodes in a small model, with its property set.
struct Case {
    ElementTest::TestModel m;
    Oxlume::Element::NodesArrayType nodes;

    void AddNodes(std::vector<Vec3> const& positions)
    {
        for (Vec3 const& p : positions)
            nodes.push_back(m.AddNode(p[0], p[1], p[2]));
    }

    void SetVector(Oxlume::Variable<Oxlume::Vector<double> > const& variable, std::initializer_list<double> values)
    {
        Oxlume::Vector<double> v;
        for (double x : values)
            v.push_back(x);
        m.properties->SetFunction(variable, boost::shared_ptr<Oxlume::PropertyFunction<Oxlume::Vector<double> > >(
                                                new Oxlume::ConstantProperty<Oxlume::Vector<double> >(v)));
    }
};

// Element of class T on the case's node list and property set, held like the Modeler holds it.
template <class T>
boost::shared_ptr<Oxlume::Element> MakeElement(Case& c)
{
    return boost::shared_ptr<T>(new T(c.m.properties, &c.nodes));
}

template <class T>
boost::shared_ptr<Oxlume::Element> MakeElementWithoutProperties(Case& c)
{
    return boost::shared_ptr<T>(new T(boost::shared_ptr<Oxlume::Properties>(), &c.nodes));
}

inline double MaxDifference(ComplexMatrix const& a, ComplexMatrix const& b)
{
    double d = 0.0;
    for (unsigned i = 0; i < a.RowCount(); ++i)
        for (unsigned j = 0; j < a.ColumnCount(); ++j)
            d = std::max(d, std::abs(a(i, j) - b(i, j)));
    return d;
}

inline double MaxAbs(ComplexMatrix const& a)
{
    double d = 0.0;
    for (unsigned i = 0; i < a.RowCount(); ++i)
        for (unsigned j = 0; j < a.ColumnCount(); ++j)
            d = std::max(d, std::abs(a(i, j)));
    return d;
}

inline double MaxDifference(Oxlume::Vector<Complex> const& a, Oxlume::Vector<Complex> const& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

} // namespace SurfaceTest

#endif
