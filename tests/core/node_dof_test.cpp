/*
 * Checks nodes and their degrees of freedom. A node carries an id and three coordinates, gains an
 * index and three dofs only once it is in a model, and its dofs go into a set ordered by node
 * index, then variable key. The local Number helper assigns equation ids over that set so the
 * tests can check where each dof lands, fixed ones included. Further tests cover ComparePDof ties,
 * Dof state and node lifetime.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/oxlume.h"

using namespace Oxlume;

namespace {

// Numbers a degree-of-freedom set as the modeler does: free ones 0, 1, 2, ... in set order,
// fixed ones from the total downward. Returns the number of free ones.
unsigned int Number(DofsContainerType& dofs)
{
    unsigned int free = 0;
    unsigned int fixed = static_cast<unsigned int>(dofs.size());
    for (DofsContainerType::iterator it = dofs.begin(); it != dofs.end(); ++it) {
        // fixed starts at the set size and is decremented before use, so the first fixed dof met
        // takes size - 1 and later ones count down.
        if ((*it)->IsFixed())
            (*it)->SetEquationId(--fixed);
        else
            (*it)->SetEquationId(free++);
    }
    return free;
}

boost::shared_ptr<Node> AddNode(Model& model, DofsContainerType& dofs)
{
    // The node joins the model first, since AddDofs throws for a node outside one. Every node made
    // here has the coordinates (1, 2, 3).
    boost::shared_ptr<Node> node(new Node(static_cast<int>(model.GetNodesArray().size()) + 1, 1.0, 2.0, 3.0));
    model.AddNode(node);
    node->AddDofs(dofs);
    return node;
}

} // namespace

TEST(Node, ConstructionHoldsCoordinatesAndId)
{
    Node node(17, 0.5, -1.0, 2.0);
    // Id is a public field and the node indexes its three coordinates. Before joining a model it
    // has no point data and empty dof slots.
    EXPECT_EQ(17, node.Id);
    ASSERT_EQ(3u, node.size());
    EXPECT_EQ(0.5, node[0]);
    EXPECT_EQ(-1.0, node[1]);
    EXPECT_EQ(2.0, node[2]);
    EXPECT_FALSE(node.GetPointData());
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_FALSE(node.GetDof(k));
}

TEST(Node, IndexAndDofsNeedAModel)
{
    Node node(4, 0, 0, 0);
    // Without a model, Index and AddDofs both throw logic_error, and the set is left untouched.
    EXPECT_THROW(node.Index(), std::logic_error);
    DofsContainerType dofs;
    EXPECT_THROW(node.AddDofs(dofs), std::logic_error);
    EXPECT_TRUE(dofs.empty());
    EXPECT_FALSE(node.GetDof(0));
}

TEST(Node, AddDofsFillsSlotsXYZAndSetOrdersZXY)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> node = AddNode(model, dofs);
    EXPECT_EQ(0u, node->Index());
    ASSERT_EQ(3u, dofs.size());
    // Slots 0, 1 and 2 hold the dofs of cEx, cEy and cEz. The set orders one node's dofs by
    // variable key, which the test expects to put cEz first.
    unsigned short slotKeys[3] = {cEx.Key(), cEy.Key(), cEz.Key()};
    for (unsigned k = 0; k < 3; ++k) {
        ASSERT_TRUE(node->GetDof(k));
        EXPECT_EQ(slotKeys[k], node->GetDof(k)->GetVariableKey());
        EXPECT_EQ(0u, node->GetDof(k)->NodeIndex());
        EXPECT_FALSE(node->GetDof(k)->IsFixed());
    }
    DofsContainerType::iterator it = dofs.begin();
    EXPECT_EQ(node->GetDof(2), *it++);  // cEz
    EXPECT_EQ(node->GetDof(0), *it++);  // cEx
    EXPECT_EQ(node->GetDof(1), *it++);  // cEy
}

TEST(Dof, NumberingFollowsNodeThenKey)
{
    Model model;
    DofsContainerType dofs;
    std::vector<boost::shared_ptr<Node> > nodes;
    for (int k = 0; k < 4; ++k)
        nodes.push_back(AddNode(model, dofs));
    // All twelve dofs are free, so node k gets 3k, 3k + 1 and 3k + 2 in the set order cEz, cEx,
    // cEy.
    EXPECT_EQ(12u, Number(dofs));
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(k, nodes[k]->Index());
        EXPECT_EQ(3 * k, nodes[k]->GetDof(2)->EquationId());      // cEz
        EXPECT_EQ(3 * k + 1, nodes[k]->GetDof(0)->EquationId());  // cEx
        EXPECT_EQ(3 * k + 2, nodes[k]->GetDof(1)->EquationId());  // cEy
    }
}

TEST(Dof, FixedDofsAreNumberedFromTheTopAndSeenThroughTheSet)
{
    Model model;
    DofsContainerType dofs;
    boost::shared_ptr<Node> a = AddNode(model, dofs);
    boost::shared_ptr<Node> b = AddNode(model, dofs);
    a->GetDof(0)->FixDof();  // cEx of the first node, fixed through its slot
    // Traced through the set order: a.cEz gets 0, a.cEx is fixed and takes 5 from the top of 6,
    // and a.cEy gets 1. Then b's cEz, cEx and cEy get 2, 3 and 4, and 5 free dofs are counted.
    EXPECT_EQ(5u, Number(dofs));
    EXPECT_EQ(0u, a->GetDof(2)->EquationId());
    EXPECT_EQ(1u, a->GetDof(1)->EquationId());
    EXPECT_EQ(2u, b->GetDof(2)->EquationId());
    EXPECT_EQ(3u, b->GetDof(0)->EquationId());
    EXPECT_EQ(4u, b->GetDof(1)->EquationId());
    EXPECT_EQ(5u, a->GetDof(0)->EquationId());
}

TEST(Dof, FixAndFreeLastCallCounts)
{
    Dof d(0, cEx.Key());
    EXPECT_FALSE(d.IsFixed());
    // FixDof and FreeDof only set the state, so the last call decides it.
    d.FixDof();
    EXPECT_TRUE(d.IsFixed());
    d.FreeDof();
    EXPECT_FALSE(d.IsFixed());
    d.SetEquationId(42);
    EXPECT_EQ(42u, d.EquationId());
}

TEST(ComparePDof, NodeIndexDecidesFirstAndTiesAreEquivalent)
{
    ComparePDof less;
    boost::shared_ptr<Dof> y0(new Dof(0, cEy.Key()));
    boost::shared_ptr<Dof> z1(new Dof(1, cEz.Key()));
    // Node index decides first, so node 0's cEy sorts before node 1's cEz whatever the keys.
    EXPECT_TRUE(less(y0, z1));
    EXPECT_FALSE(less(z1, y0));

    boost::shared_ptr<Dof> first(new Dof(3, cEx.Key()));
    boost::shared_ptr<Dof> second(new Dof(3, cEx.Key()));
    // Equal node index and key compare as neither less, so the set keeps the first one inserted
    // and ignores the second.
    EXPECT_FALSE(less(first, second));
    EXPECT_FALSE(less(second, first));
    DofsContainerType set;
    set.insert(first);
    set.insert(second);
    ASSERT_EQ(1u, set.size());
    EXPECT_EQ(first, *set.begin());
}

TEST(Node, HighOrderNodeGetsCountPlusOne)
{
    Model model;
    DofsContainerType dofs;
    for (int k = 0; k < 5; ++k)
        AddNode(model, dofs);
    boost::shared_ptr<Node> created = AddNode(model, dofs);
    // The sixth node gets id 6 and index 5, and GetNode with id - 1 finds it.
    EXPECT_EQ(6, created->Id);
    EXPECT_EQ(5u, created->Index());
    EXPECT_EQ(created, model.GetNode(created->Id - 1));
}

TEST(Node, ReleasedWithTheModelOnceNothingElseHoldsIt)
{
    boost::weak_ptr<Node> watched;
    boost::weak_ptr<Dof> watchedDof;
    {
        Model model;
        DofsContainerType dofs;
        boost::shared_ptr<Node> node = AddNode(model, dofs);
        watched = node;
        watchedDof = node->GetDof(0);
        EXPECT_EQ(node, model.GetCurrentGeometry().GetPoints().GetPointDataArray()[0]->GetPoint());
    }
    // Once the model and set are gone, the node and its dof are freed. The point data's link back
    // to the node does not keep it alive.
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(watchedDof.expired());
}
