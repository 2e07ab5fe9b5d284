#include <gtest/gtest.h>

#include <complex>
#include <stdexcept>
#include <string>

#include "core/oxlume.h"

using namespace Oxlume;
typedef std::complex<double> Complex;

namespace {

boost::shared_ptr<Node> AddNode(Model& model, DofsContainerType& dofs, double x = 0.0)
{
    boost::shared_ptr<Node> node(new Node(static_cast<int>(model.GetNodesArray().size()) + 1, x, 0.0, 0.0));
    model.AddNode(node);
    node->AddDofs(dofs);
    return node;
}

} // namespace

TEST(Model, NewModelState)
{
    Model model;
    EXPECT_TRUE(model.GetNodesArray().empty());
    EXPECT_EQ(0.0, model.Time());
    EXPECT_EQ(0.0, model.TimeIncrement());
    EXPECT_EQ(0, model.GetSolutionStep());
    EXPECT_EQ(0, model.GetCurrentSolutionStep().Id());
    EXPECT_EQ(model.GetSolutionStepsContainer().GetCurrentStep(), model.GetTimeStepsContainer().GetCurrentStep());
    EXPECT_TRUE(model.GetSolutionStepsContainer().GetHistory().empty());
    EXPECT_EQ(3u, model.GetSolutionStepsContainer().BufferSize());
}

TEST(Model, NodeValuesDefaultOnFirstReadAndKeepWrites)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node = AddNode(model, dofs);
    VariablesContainer& values = *model.GetCurrentSolutionStep().GetNodalValues()[0];
    EXPECT_FALSE(values.Has(MOD_E));
    EXPECT_EQ(0.0, model(MOD_E, *node));
    EXPECT_TRUE(values.Has(MOD_E));
    model(MOD_E, *node) = 3.5;
    EXPECT_EQ(3.5, model(MOD_E, *node));
    EXPECT_EQ(Complex(0, 0), model(cEx, *node));
    Matrix<double>& m = model(Variable<Matrix<double> >("m", 9999), *node);
    EXPECT_EQ(0u, m.RowCount());
    EXPECT_EQ(0u, m.ColumnCount());
    EXPECT_TRUE(model(REAL_H, *node).empty());
}

TEST(Model, GetNodeChecksPosition)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> first = AddNode(model, dofs);
    EXPECT_EQ(first, model.GetNode(0));
    try {
        model.GetNode(1);
        FAIL();
    } catch (std::out_of_range const& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Node 2 "));
    }
    EXPECT_THROW(model.GetNode(-1), std::out_of_range);
}

TEST(Properties, LookupWithAndWithoutNode)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node = AddNode(model, dofs);
    boost::shared_ptr<Properties> p(new Properties(model));
    EXPECT_EQ(0.0, (*p)(REAL_ELECTRIC_PERMITTIVITY));
    EXPECT_TRUE((*p)(COMPLEX_IBC).empty());
    EXPECT_EQ(Complex(0, 0), (*p)(cEx, *node));
    model(cEx, *node) = Complex(1, 2);
    EXPECT_EQ(Complex(1, 2), (*p)(cEx, *node));
    boost::shared_ptr<PropertyFunction<double> > f(new ConstantProperty<double>(2.5));
    p->SetFunction(REAL_ELECTRIC_PERMITTIVITY, f);
    EXPECT_EQ(2.5, (*p)(REAL_ELECTRIC_PERMITTIVITY));
    EXPECT_EQ(2.5, (*p)(REAL_ELECTRIC_PERMITTIVITY, *node));
}
