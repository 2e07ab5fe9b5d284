/*
 * Drives Model through its public calls: nodes joined with their degrees of freedom, per-node
 * values read and written through operator(), and property sets keyed by id. It also covers
 * solution steps copied from the current one or started empty, time steps with their history and
 * nearest-time lookup, element groups, processes and counters. A solution steps container and a
 * time steps container start out sharing the current step. The tests check which step each call
 * makes current, what each history keeps and what an older step still holds after later writes.
 */
#include <gtest/gtest.h>

#include <complex>
#include <stdexcept>
#include <string>

#include "core/oxlume.h"

using namespace Oxlume;
typedef std::complex<double> Complex;

namespace {

// Ids run 1, 2, ... from the node count. The node joins the model before AddDofs, which throws for
// a node outside a model.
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
    // Entry 0 of the current step's nodal values belongs to the node at index 0.
    VariablesContainer& values = *model.GetCurrentSolutionStep().GetNodalValues()[0];
    EXPECT_FALSE(values.Has(MOD_E));
    // A read through operator() creates a default entry when the variable is absent, so Has turns
    // true after it. Defaults are zero for doubles and complex values, a 0 x 0 matrix and an empty
    // vector, and this holds even for a variable made on the spot.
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
    // GetNode takes a zero-based position. Out of range, including negative, it throws
    // out_of_range with a message naming the id position + 1, here Node 2 for position 1.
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
    // With no function stored, a plain lookup returns a zero or empty value, and a lookup with a
    // node reads the model's current nodal value. Once a function is set it answers both forms.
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

TEST(Model, PropertiesByIdWithEmptyEntries)
{
    Model model;
    // Asking for an unknown id returns an empty pointer yet inserts an empty entry under that id.
    EXPECT_FALSE(model.GetProperties(5));
    ModelGeometryContainer::PropertiesMapType& map = model.GetCurrentGeometry().GetPropertiesMap();
    ASSERT_EQ(1u, map.count(5));
    boost::shared_ptr<Properties> p(new Properties(model)), q(new Properties(model));
    model.AddProperties(5, p);
    EXPECT_EQ(p, model.GetProperties(5));
    // Adding under an existing id replaces the earlier set, which the map then releases, leaving p
    // with only the test's reference.
    model.AddProperties(5, q);
    EXPECT_EQ(q, model.GetProperties(5));
    EXPECT_EQ(1, p.use_count());
    // A negative id is stored under its unsigned conversion, so -1 lands under 4294967295.
    model.GetProperties(-1);
    EXPECT_EQ(1u, map.count(4294967295u));
}

TEST(Model, CopiedSolutionStepsShareGeometryAndCopyValues)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> a = AddNode(model, dofs);
    model(MOD_E, *a) = 1.0;
    boost::shared_ptr<SolutionStepData> before = model.GetSolutionStepsContainer().GetCurrentStep();
    // CreateWithCurrentSolutionStepData makes a new current step whose id is one higher, copying
    // the nodal values and sharing the geometry. Writes then go only to the new step, so the
    // earlier step keeps 1.0.
    boost::shared_ptr<SolutionStepData> step = model.CreateWithCurrentSolutionStepData();
    EXPECT_EQ(step, model.GetSolutionStepsContainer().GetCurrentStep());
    EXPECT_EQ(1, step->Id());
    EXPECT_EQ(1.0, model(MOD_E, *a));
    model(MOD_E, *a) = 2.0;
    EXPECT_EQ(1.0, before->GetNodalValues()[0]->GetValue(MOD_E));

    // Because the geometry is shared, a node added now counts in the model and gets a value set in
    // the new step. The earlier step still holds only one value set.
    boost::shared_ptr<Node> b = AddNode(model, dofs);
    EXPECT_EQ(2u, model.GetNodesArray().size());
    EXPECT_EQ(2u, step->GetNodalValues().size());
    EXPECT_EQ(1u, before->GetNodalValues().size());
}

TEST(Model, SolutionStepHistoryKeepsThree)
{
    Model model;
    boost::weak_ptr<SolutionStepData> first = model.GetSolutionStepsContainer().GetCurrentStep();
    model.GetTimeStepsContainer().SetCurrentStep(boost::shared_ptr<SolutionStepData>());  // only the history holds it
    // Four copies give ids 1 to 4, and the history keeps the three newest (3, 2, 1), newest first.
    // Step 0 is therefore dropped and, being held nowhere else, freed.
    for (int k = 0; k < 4; ++k)
        model.CreateWithCurrentSolutionStepData();
    EXPECT_EQ(4, model.GetCurrentSolutionStep().Id());
    SolutionStepsDataContainer::HistoryType& history = model.GetSolutionStepsContainer().GetHistory();
    ASSERT_EQ(3u, history.size());
    EXPECT_EQ(3, history[0]->Id());
    EXPECT_EQ(2, history[1]->Id());
    EXPECT_EQ(1, history[2]->Id());
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(4, model.GetSolutionStep());
}

TEST(Model, NewSolutionStepIsEmpty)
{
    Model model;
    DofsContainerType dofs;
    AddNode(model, dofs);
    model.AddProperties(1, boost::shared_ptr<Properties>(new Properties(model)));
    model.CreateWithCurrentSolutionStepData();
    // CreateNewSolutionStep starts an empty step with id 0 and a fresh geometry without nodes or
    // properties. The model counts both creations as 2, the container's StepCounter reads 1, and
    // the history holds the two earlier steps.
    model.CreateNewSolutionStep();
    EXPECT_EQ(0, model.GetCurrentSolutionStep().Id());
    EXPECT_TRUE(model.GetNodesArray().empty());
    EXPECT_TRUE(model.GetCurrentGeometry().GetPropertiesMap().empty());
    EXPECT_EQ(2, model.GetSolutionStep());
    EXPECT_EQ(1, model.GetSolutionStepsContainer().StepCounter());
    EXPECT_EQ(2u, model.GetSolutionStepsContainer().GetHistory().size());
}

TEST(Model, NewTimeStepAndItsErrors)
{
    Model model;
    boost::shared_ptr<SolutionStepData> first = model.GetSolutionStepsContainer().GetCurrentStep();
    // Moving from time 0 to 1.0 gives an increment of 1.0 and pushes the pair (0.0, first step)
    // onto the history. The model's own Time is separate and stays 0.
    boost::shared_ptr<SolutionStepData> step = model.CreateNewTimeStep(1.0);
    EXPECT_EQ(1, step->Id());
    TimeStepsContainer& times = model.GetTimeStepsContainer();
    EXPECT_EQ(1.0, times.CurrentTime());
    EXPECT_EQ(1.0, times.TimeIncrement());
    EXPECT_EQ(step, times.GetCurrentStep());
    ASSERT_EQ(1u, times.GetHistory().size());
    EXPECT_EQ(0.0, times.GetHistory()[0].first);
    EXPECT_EQ(first, times.GetHistory()[0].second);
    EXPECT_EQ(0.0, model.Time());

    try {
        // A time not after the current one throws runtime_error. The model's step count and
        // current solution step id still reach 2, while the time container keeps its current step
        // and history.
        model.CreateNewTimeStep(1.0);
        FAIL();
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ("in  TimeStepsContainer::CreateNewTimeStepData\n"
                     "with subject    :  Can not create time step older or in the same time as current",
                     e.what());
    }
    EXPECT_EQ(2, model.GetSolutionStep());
    EXPECT_EQ(2, model.GetCurrentSolutionStep().Id());
    EXPECT_EQ(step, times.GetCurrentStep());
    EXPECT_EQ(1u, times.GetHistory().size());
}

TEST(Model, TimeLookupChoosesNearestStep)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node = AddNode(model, dofs);
    // Steps at times 0, 1, 2, 3, each holding its own time as the node's value.
    model(MOD_E, *node) = 0.0;
    for (int k = 1; k <= 3; ++k) {
        model.CreateNewTimeStep(k);
        model(MOD_E, *node) = k;
    }
    TimeStepsContainer& times = model.GetTimeStepsContainer();
    ASSERT_EQ(3u, times.GetHistory().size());
    EXPECT_EQ(3.0, times.CurrentTime());
    EXPECT_EQ(1.0, times.TimeIncrement());
    struct {
        double t;
        double expected;
    } cases[] = {{2.6, 3.0}, {2.4, 2.0}, {1.5, 2.0}, {-5.0, 0.0}, {10.0, 3.0}};
    for (auto const& c : cases)
        EXPECT_EQ(c.expected, model(MOD_E, *node, c.t)) << "t = " << c.t;
}

TEST(Model, TimeLookupWithEmptyHistoryUsesCurrentStep)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node = AddNode(model, dofs);
    model(cEy, *node) = Complex(4, 0);
    // With an empty history every time, before or after, resolves to the current step.
    for (double t : {-100.0, 0.0, 100.0})
        EXPECT_EQ(Complex(4, 0), model(cEy, *node, t));
}

TEST(Model, TimeLookupOfNodeMissingFromOlderStepIsAnError)
{
    Model model;
    DofsContainerType dofs;
    AddNode(model, dofs);
    model.CreateNewTimeStep(1.0);
    boost::shared_ptr<Node> late = AddNode(model, dofs);
    // The late node has values only in the current step. Time 1.0 reads it there as a default
    // zero, while time 0.0 picks the older step, where the node has no entry.
    EXPECT_EQ(0.0, model(MOD_E, *late, 1.0));
    EXPECT_THROW(model(MOD_E, *late, 0.0), std::out_of_range);
}

TEST(Model, ElementOperations)
{
    Model model;
    try {
        // GetElement throws invalid_argument with the container's message plus the executing
        // method appended.
        model.GetElement(7);
        FAIL();
    } catch (std::invalid_argument const& e) {
        EXPECT_STREQ("Element 7 not founded\nwhile executing :  Model::GetElement(int ElementId)", e.what());
    }
    ElementsContainer::ElementGroupsType& groups = model.GetCurrentGeometry().GetElements().GetElementGroups();
    // Asking for an unknown group creates it empty, and adding a null element leaves it empty.
    EXPECT_TRUE(model.GetElements("volume").empty());
    EXPECT_EQ(1u, groups.count("volume"));
    model.AddElement("volume", boost::shared_ptr<Element>());
    EXPECT_TRUE(model.GetElements("volume").empty());
    // Deleting an unknown group changes nothing. Deleting the only group empties the map and
    // GetAllElements.
    model.DeleteElementGroup("other");
    EXPECT_EQ(1u, groups.size());
    model.DeleteElementGroup("volume");
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(model.GetAllElements().empty());
}

TEST(Model, ProcessesSourcesAndCounters)
{
    Model model;
    boost::shared_ptr<Process> p(new Process);
    model.AddProcess(p);
    ASSERT_EQ(1u, model.GetProcessArray().size());
    EXPECT_EQ(p, model.GetProcessArray()[0]);
    // A null Sources pointer is still stored, unlike the null element above.
    model.AddSources(boost::shared_ptr<Sources>());
    EXPECT_EQ(1u, model.GetCurrentGeometry().GetSources().size());
    model.IncreaseSolutionStep();
    EXPECT_EQ(1, model.GetSolutionStep());
    model.GlobalVariables().GetValue(TIME) = 0.5;
    EXPECT_EQ(0.5, model.GlobalVariables().GetValue(TIME));
    // Time and TimeIncrement return writable references.
    model.Time() = 0.75;
    model.TimeIncrement() = 0.25;
    EXPECT_EQ(0.75, model.Time());
    EXPECT_EQ(0.25, model.TimeIncrement());
}
