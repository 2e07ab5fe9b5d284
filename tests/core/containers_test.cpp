/*
 * Checks the core containers by building them directly and reading them back through their
 * accessors. It covers the geometry container, which registers each node both as a node and as
 * point data, and solution step data, which pairs a shared geometry with per-node value sets. It
 * also covers the element lookup error, step and time histories that keep only a few recent
 * entries, and the process tree. Shared ownership is checked through pointer equality and use
 * counts.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/oxlume.h"

using namespace Oxlume;

TEST(ModelGeometryContainer, AddNodeGivesIndicesInOrder)
{
    // AddNode sets each node's Index to its position and appends the node to the node list and to
    // the point data list. That point data entry points back at the same node and is what the
    // node's own GetPointData returns.
    ModelGeometryContainer g;
    boost::shared_ptr<Node> nodes[3];
    for (int k = 0; k < 3; ++k) {
        nodes[k].reset(new Node(k + 1, k, 0, 0));
        g.AddNode(nodes[k]);
    }
    ASSERT_EQ(3u, g.GetNodes().GetNodesArray().size());
    ASSERT_EQ(3u, g.GetPoints().GetPointDataArray().size());
    ASSERT_EQ(3u, g.GetPoints().GetPointsArray().size());
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(k, nodes[k]->Index());
        EXPECT_EQ(nodes[k], g.GetNodes().GetNodesArray()[k]);
        EXPECT_EQ(k, g.GetPoints().GetPointDataArray()[k]->Index());
        EXPECT_EQ(nodes[k].get(), g.GetPoints().GetPointsArray()[k].get());
        EXPECT_EQ(nodes[k]->GetPointData(), g.GetPoints().GetPointDataArray()[k]);
    }
}

TEST(ModelGeometryContainer, SameNodeTwiceIsListedTwice)
{
    ModelGeometryContainer g;
    boost::shared_ptr<Node> node(new Node(1, 0, 0, 0));
    // Adding the same node again appends a second entry and overwrites its Index with the new
    // position 1. The first point data entry keeps index 0 and still refers to the node.
    g.AddNode(node);
    g.AddNode(node);
    EXPECT_EQ(2u, g.GetNodes().GetNodesArray().size());
    EXPECT_EQ(1u, node->Index());
    EXPECT_EQ(0u, g.GetPoints().GetPointDataArray()[0]->Index());
    EXPECT_EQ(node.get(), g.GetPoints().GetPointDataArray()[0]->GetPoint().get());
}

TEST(SolutionStepData, AddNodeAndCopySemantics)
{
    boost::shared_ptr<SolutionStepData> step(new SolutionStepData);
    EXPECT_EQ(0, step->Id());
    boost::shared_ptr<Node> a(new Node(1, 0, 0, 0));
    step->AddNode(a);
    ASSERT_EQ(1u, step->GetNodalValues().size());
    EXPECT_TRUE(step->GetNodalValues()[0]->GetMap<double>().empty());
    step->GetNodalValues()[0]->GetValue(MOD_E) = 2.0;
    step->SetId(7);

    // The copy shares the geometry pointer but holds its own nodal value sets, so writing 3.0
    // through the copy leaves the original at 2.0.
    SolutionStepData copy(*step);
    EXPECT_EQ(7, copy.Id());
    EXPECT_EQ(step->GetGeometry(), copy.GetGeometry());
    EXPECT_EQ(2.0, copy.GetNodalValues()[0]->GetValue(MOD_E));
    copy.GetNodalValues()[0]->GetValue(MOD_E) = 3.0;
    EXPECT_EQ(2.0, step->GetNodalValues()[0]->GetValue(MOD_E));

    // A node added through the copy is listed in the shared geometry, valued only in the copy.
    boost::shared_ptr<Node> b(new Node(2, 0, 0, 0));
    copy.AddNode(b);
    EXPECT_EQ(2u, step->GetGeometry()->GetNodes().GetNodesArray().size());
    EXPECT_EQ(2u, copy.GetNodalValues().size());
    EXPECT_EQ(1u, step->GetNodalValues().size());
}

TEST(ElementsContainer, MissingElementMessage)
{
    ElementsContainer elements;
    // A negative id gets the same message form, with the sign kept in the text.
    for (int id : {3, -3}) {
        try {
            elements.GetElement(id);
            FAIL();
        } catch (std::invalid_argument const& e) {
            EXPECT_EQ("Element " + std::to_string(id) + " not founded", std::string(e.what()));
        }
    }
}

TEST(StepHistories, KeepThreeMostRecentFirst)
{
    boost::shared_ptr<SolutionStepData> s[5];
    for (int k = 0; k < 5; ++k) {
        s[k].reset(new SolutionStepData);
        s[k]->SetId(k);
    }
    SolutionStepsDataContainer steps(s[4]);
    TimeStepsContainer times(s[4]);
    // Each history keeps three entries, newest first. After s0 to s3 are pushed it holds s3, s2
    // and s1, and s0 is dropped. The current step s4 given to the constructors is never part of
    // the history.
    for (int k = 0; k < 4; ++k) {
        steps.PushHistory(s[k]);
        times.PushHistory(TimeStepsContainer::TimeStepType(k, s[k]));
    }
    ASSERT_EQ(3u, steps.GetHistory().size());
    ASSERT_EQ(3u, times.GetHistory().size());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s[3 - k], steps.GetHistory()[k]);
        EXPECT_EQ(3.0 - k, times.GetHistory()[k].first);
    }
    EXPECT_EQ(1, s[0].use_count());  // dropped from both histories
}

TEST(Process, ChildrenInOrderAndExecuteDoesNothing)
{
    Process root;
    boost::shared_ptr<Process> a(new Process), b(new Process);
    root.AddProcess(a);
    root.AddProcess(b);
    // Execute on a plain Process has no visible effect, and children stay in the order they were
    // added.
    root.Execute();
    ASSERT_EQ(2u, root.GetProcesses().size());
    EXPECT_EQ(a, root.GetProcesses()[0]);
    EXPECT_EQ(b, root.GetProcesses()[1]);
}
