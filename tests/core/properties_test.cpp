/*
 * Checks Properties, which keeps a map per value type from variable key to a PropertyFunction.
 * Where none is stored it answers with a default: zero or empty without a node, and, for complex
 * variables, the model's nodal value when given a node. The fixture builds a model holding one
 * node with its dofs and a Properties bound to that model, and Store wraps a value in a
 * ConstantProperty before setting it. Further tests cover the function base classes and
 * ModelProperties, which resolves a time to the nearest solution step.
 */
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "core/oxlume.h"

using namespace Oxlume;
typedef std::complex<double> Complex;

namespace {

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The node joins the model before AddDofs, and the Properties is bound to the model it
        // reads nodal values from.
        node.reset(new Node(1, 0.1, 0.2, 0.3));
        model.AddNode(node);
        node->AddDofs(dofs);
        properties.reset(new Properties(model));
    }

    template <class T>
    void Store(Variable<T> const& variable, T const& value)
    {
        // Store wraps the value in a ConstantProperty and hands it to the map under the variable's
        // key, replacing any earlier function.
        boost::shared_ptr<PropertyFunction<T> > f(new ConstantProperty<T>(value));
        properties->SetFunction(variable, f);
    }

    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node;
    boost::shared_ptr<Properties> properties;
};

} // namespace

TEST_F(PropertiesTest, NewSetYieldsZeroValuesWithoutNode)
{
    Properties& p = *properties;
    // With nothing stored, lookups without a node return a zero or empty value of the variable's
    // type, even for variables made on the spot.
    EXPECT_EQ(0.0, p(FREQUENCY));
    EXPECT_TRUE(p(COMPLEX_IBC).empty());
    EXPECT_EQ(0u, p(Variable<Matrix<double> >("m", 77)).RowCount());
    EXPECT_EQ(Complex(0, 0), p(cEx));
    EXPECT_TRUE(p(Variable<std::vector<double> >("v", 78)).empty());
    // Lookups never add a key.
    EXPECT_TRUE(p.PropertiesBase<double>::GetFunctions().empty());
    EXPECT_TRUE(p.PropertiesBase<Vector<double> >::GetFunctions().empty());
}

TEST_F(PropertiesTest, ComplexLookupWithNodeReadsAndCreatesNodalValue)
{
    VariablesContainer& values = *model.GetCurrentSolutionStep().GetNodalValues()[0];
    EXPECT_FALSE(values.Has(cEz));
    // A node lookup of a complex variable reads the model's nodal value and, like a model read,
    // creates the entry on first access.
    EXPECT_EQ(Complex(0, 0), (*properties)(cEz, *node));
    EXPECT_TRUE(values.Has(cEz));
    model(cEz, *node) = Complex(-1, 0.5);
    EXPECT_EQ(Complex(-1, 0.5), (*properties)(cEz, *node));
    // Later solution steps are followed, since the default reads the model's current step.
    model.CreateWithCurrentSolutionStepData();
    model(cEz, *node) = Complex(2, 2);
    EXPECT_EQ(Complex(2, 2), (*properties)(cEz, *node));
}

TEST_F(PropertiesTest, StoringReplacesAndReleasesTheEarlierFunction)
{
    boost::shared_ptr<PropertyFunction<double> > first(new ConstantProperty<double>(2.5));
    properties->SetFunction(REAL_ELECTRIC_PERMITTIVITY, first);
    EXPECT_EQ(2.5, (*properties)(REAL_ELECTRIC_PERMITTIVITY));
    boost::weak_ptr<PropertyFunction<double> > watched = first;
    first.reset();
    // Once first is reset the map is the only owner, so storing under the same key releases the
    // earlier function.
    Store(REAL_ELECTRIC_PERMITTIVITY, 4.0);
    EXPECT_EQ(4.0, (*properties)(REAL_ELECTRIC_PERMITTIVITY));
    EXPECT_TRUE(watched.expired());
}

TEST_F(PropertiesTest, ReturnedVectorIsACopy)
{
    Vector<double> data(3);
    data[0] = 1.0;
    data[1] = 2.0;
    data[2] = 3.0;
    Store(COMPLEX_IBC, data);
    // The vector comes back by value, so changing got leaves the stored data intact.
    Vector<double> got = (*properties)(COMPLEX_IBC);
    got[0] = 99.0;
    EXPECT_EQ(1.0, (*properties)(COMPLEX_IBC)[0]);
    EXPECT_EQ(3u, (*properties)(COMPLEX_IBC).size());
}

TEST_F(PropertiesTest, TypedMapsAreIndependent)
{
    Store(FREQUENCY, 6.0);
    // Each value type has its own map, so a double stored under FREQUENCY's key is not seen by
    // vector or complex variables sharing that key.
    Variable<Vector<double> > sameKey("w-vector", FREQUENCY.Key());
    EXPECT_TRUE((*properties)(sameKey).empty());
    Variable<Complex> complexSameKey("w-complex", FREQUENCY.Key());
    EXPECT_EQ(Complex(0, 0), (*properties)(complexSameKey, *node));
}

TEST_F(PropertiesTest, StoredConstantAnswersLookupWithAnyNode)
{
    Store(IHL_ELECTRIC_CONDUCTIVITY, 5.8e7);
    boost::shared_ptr<Node> other(new Node(2, 9, 9, 9));
    model.AddNode(other);
    // A stored constant answers for any node, including one added without dofs.
    EXPECT_EQ(5.8e7, (*properties)(IHL_ELECTRIC_CONDUCTIVITY, *node));
    EXPECT_EQ(5.8e7, (*properties)(IHL_ELECTRIC_CONDUCTIVITY, *other));
    // The nodal value is not consulted when a function is stored.
    EXPECT_FALSE(model.GetCurrentSolutionStep().GetNodalValues()[1]->Has(IHL_ELECTRIC_CONDUCTIVITY));
}

TEST_F(PropertiesTest, MatrixConstantsAreStored)
{
    Matrix<double> m(2, 2);
    m(0, 1) = 3.0;
    Variable<Matrix<double> > mv("m", 77);
    Store(mv, m);
    EXPECT_EQ(3.0, (*properties)(mv)(0, 1));
}

TEST(PropertyFunctions, BaseClassesGiveZeroAndConstantIgnoresPointAndTime)
{
    Point<double> p(1, 2, 3);
    ConstantProperty<double> c(1.25);
    PropertyFunction<double>& asFunction = c;
    // Through the base reference, the (point, time) form is overridden and gives the constant,
    // while the point-only form falls back to the base zero. PropertiesDefaultFunction gives zero
    // in all three forms.
    EXPECT_EQ(1.25, asFunction.getValue());
    EXPECT_EQ(1.25, asFunction(p, 123.0));
    EXPECT_EQ(0.0, asFunction(p));  // the point-only form is not overridden
    PropertiesDefaultFunction<double> d;
    Node n(1, 0, 0, 0);
    EXPECT_EQ(0.0, d(FREQUENCY));
    EXPECT_EQ(0.0, d(FREQUENCY, n));
    EXPECT_EQ(0.0, d(FREQUENCY, n, 1.0));
}

TEST(ModelProperties, TimeLookupUsesNearestStep)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node(new Node(1, 0, 0, 0));
    model.AddNode(node);
    node->AddDofs(dofs);
    model(MOD_J, *node) = 0.0;
    for (int k = 1; k <= 2; ++k) {
        model.CreateNewTimeStep(k);
        model(MOD_J, *node) = k;
    }
    ModelProperties<double> fallback(model);
    struct {
        double t;
        double expected;
    } cases[] = {{1.6, 2.0}, {1.4, 1.0}, {0.5, 1.0}, {-5.0, 0.0}};
    for (auto const& c : cases)
        EXPECT_EQ(c.expected, fallback(MOD_J, *node, c.t)) << "t = " << c.t;
    // Without a node or time, ModelProperties gives zero.
    EXPECT_EQ(0.0, fallback(MOD_J));
}
