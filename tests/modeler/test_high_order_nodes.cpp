// High-order node creation and the canonical node lists.

#include "modeler_test_support.h"

#include <functional>
#include <set>
#include <stdexcept>

namespace
{

struct HighOrderNodes : public ModelerFixture
{
    // Expects node `id` at the weighted mean of the given corners.
    void ExpectAt(int id, std::vector<std::pair<int, double> > const& weights)
    {
        for (int d = 0; d < 3; ++d)
        {
            double expected = 0.0;
            for (auto const& w : weights)
                expected += w.second * NodeAt(w.first)[d];
            EXPECT_NEAR(expected, NodeAt(id)[d], 1e-12) << "node " << id << " coordinate " << d;
        }
    }
};

} // namespace

TEST_F(HighOrderNodes, FirstOrderListsCornersAndCreatesNothing)
{
    AddNodes(4);
    Create(1, 2, 3, 4);
    EXPECT_EQ(4u, model->GetNodesArray().size());
    EXPECT_EQ(std::vector<int>({3, 1, 4, 2}), Volume(3, 1, 4, 2));
    EXPECT_EQ(std::vector<int>({2, 3, 1}), Surface(2, 3, 1));
}

TEST_F(HighOrderNodes, SharedEdgeAtThirdOrderIsCreatedOnceAndListedBothWays)
{
    AddNodes(12);
    Option("3rd");
    Create(5, 9, 1, 2);
    std::size_t after = model->GetNodesArray().size();
    Create(9, 5, 3, 4);
    // the second tetrahedron adds 5 edges and 4 faces: 5 * 2 + 4 nodes
    EXPECT_EQ(after + 14, model->GetNodesArray().size());
    std::vector<int> first = Volume(5, 9, 1, 2);
    std::vector<int> second = Volume(9, 5, 3, 4);
    ASSERT_EQ(20u, first.size());
    ASSERT_EQ(20u, second.size());
    EXPECT_EQ(first[4], second[5]);
    EXPECT_EQ(first[5], second[4]);
    // the node at one third from node 5 towards node 9
    ExpectAt(first[4], {{5, 2.0 / 3.0}, {9, 1.0 / 3.0}});
    // edges were created first, in the order (0,1), (0,2), (0,3), (1,2), (1,3), (2,3): ids 13, 14 on 5-9
    EXPECT_EQ(13, first[4]);
}

// The creation order decides the node ids and with them the equation numbers: the edges (0,1), (0,2),
// (0,3), (1,2), (1,3), (2,3), each run from its lower to its higher corner id, then the faces (0,1,2),
// (0,1,3), (0,2,3), (1,2,3). The canonical list names them in its own order.
TEST_F(HighOrderNodes, ThirdOrderNodesAreCreatedEdgesFirstInAFixedOrder)
{
    AddNodes(4);
    Option("3rd");
    Create(1, 2, 3, 4);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4,                                 // corners
                                5, 6, 11, 12, 8, 7, 9, 10, 13, 14, 15, 16, // edges 0-1, 1-2, 2-0, 0-3, 1-3, 2-3
                                17, 18, 20, 19}),                           // faces 012, 013, 123, 023
              Volume(1, 2, 3, 4));
    ExpectAt(7, {{1, 2.0 / 3.0}, {3, 1.0 / 3.0}});
    ExpectAt(19, {{1, 1.0 / 3.0}, {3, 1.0 / 3.0}, {4, 1.0 / 3.0}});
    EXPECT_EQ(3u * 20u, modeler->dofSet.size());
}

TEST_F(HighOrderNodes, EdgesSharingAKeyKeepTheirOwnNodes)
{
    AddNodes(7);
    Option("2nd");
    Create(1, 6, 7, 4); // edge 1-6 has the key 6
    Create(2, 3, 7, 4); // edge 2-3 has the key 6 too
    ASSERT_EQ(2u, modeler->hoEdgeNodes[6].size());
    std::vector<int> a = Volume(1, 6, 7, 4);
    std::vector<int> b = Volume(2, 3, 7, 4);
    EXPECT_NE(a[4], b[4]);
    ExpectAt(a[4], {{1, 0.5}, {6, 0.5}});
    ExpectAt(b[4], {{2, 0.5}, {3, 0.5}});
}

TEST_F(HighOrderNodes, FourthOrderFaceListsNodesNearestItsCornersInTheirOrder)
{
    AddNodes(8);
    Option("4th");
    Create(7, 3, 5, 1);
    std::vector<int> list = Volume(7, 3, 5, 1);
    ASSERT_EQ(35u, list.size());
    // face (p0, p1, p2) = 7, 3, 5 at positions 22, 23, 24
    ExpectAt(list[22], {{7, 0.5}, {3, 0.25}, {5, 0.25}});
    ExpectAt(list[23], {{7, 0.25}, {3, 0.5}, {5, 0.25}});
    ExpectAt(list[24], {{7, 0.25}, {3, 0.25}, {5, 0.5}});
    // the same face seen as a triangle in another corner order
    std::vector<int> tri = Surface(5, 7, 3);
    ASSERT_EQ(15u, tri.size());
    EXPECT_EQ(list[24], tri[12]);
    EXPECT_EQ(list[22], tri[13]);
    EXPECT_EQ(list[23], tri[14]);
    // edges run from the first named corner; the interior node is the centroid and comes last
    ExpectAt(list[4], {{7, 0.75}, {3, 0.25}});
    ExpectAt(list[34], {{7, 0.25}, {3, 0.25}, {5, 0.25}, {1, 0.25}});
    std::set<int> distinct(list.begin(), list.end());
    EXPECT_EQ(35u, distinct.size());
}

TEST_F(HighOrderNodes, EveryFaceOrderingOfAFourthOrderFaceAgrees)
{
    AddNodes(4);
    Option("4th");
    Create(1, 2, 3, 4);
    int const perms[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 3, 1}, {2, 1, 3}, {3, 1, 2}, {3, 2, 1}};
    for (auto const& p : perms)
    {
        std::vector<int> tri = Surface(p[0], p[1], p[2]);
        ASSERT_EQ(15u, tri.size());
        for (int k = 0; k < 3; ++k)
            ExpectAt(tri[12 + k], {{p[k], 0.5}, {p[(k + 1) % 3], 0.25}, {p[(k + 2) % 3], 0.25}});
    }
}

TEST_F(HighOrderNodes, SecondOrderMeshGetsOneNodePerEdgeInFirstMetOrder)
{
    AddNodes(5);
    Option("2nd");
    Create(1, 2, 3, 4);
    Create(2, 3, 4, 5); // shares the face 2-3-4: three edges already exist
    EXPECT_EQ(5u + 9u, model->GetNodesArray().size());
    EXPECT_EQ(3u * 14u, modeler->dofSet.size());
    std::vector<int> second = Volume(2, 3, 4, 5);
    // new edges of the second tetrahedron in creation order: 2-5, 3-5, 4-5 -> ids 12, 13, 14
    EXPECT_EQ(12, second[7]);
    EXPECT_EQ(13, second[8]);
    EXPECT_EQ(14, second[9]);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(i + 1, NodeAt(i + 1).Id);
}

TEST_F(HighOrderNodes, QuadraticTetrahedronFromTheMesherKeepsItsOrder)
{
    AddNodes(10);
    Option("QE");
    std::vector<int> veq = StraightVEQ(1, 2, 3, 4, 7);
    ASSERT_EQ(std::vector<int>({1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 7}), veq);
    modeler->GenerateVEQElement(veq);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 11, 12, 13, 14, 15, 16}), Volume(1, 2, 3, 4));
    // the tetrahedron and its material, for the material of contact faces
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), modeler->contactTetrahedra);
    EXPECT_EQ(std::vector<unsigned>({7}), modeler->contactTetrahedronProperties);
    EXPECT_EQ(16u, model->GetNodesArray().size());
    std::vector<int> shortList = {1, 2, 3};
    EXPECT_THROW(modeler->GenerateVEQElement(shortList), std::invalid_argument);
    std::vector<int> negative = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, -7};
    EXPECT_THROW(modeler->GenerateVEQElement(negative), std::invalid_argument);
    EXPECT_EQ(1u, modeler->contactTetrahedronProperties.size());
}

TEST_F(HighOrderNodes, MissingHighOrderNodesAndUnknownIdsAreRefused)
{
    AddNodes(4);
    Option("2nd");
    std::vector<int> list = Volume(1, 2, 3, 4); // nodes never created
    std::vector<boost::shared_ptr<Oxlume::Node> > nodes;
    EXPECT_THROW(modeler->FetchNodes(list, 10, "VE", nodes), std::invalid_argument);
    std::vector<int> bad = {1, 2, 9};
    EXPECT_THROW(modeler->FetchNodes(bad, 3, "FF", nodes), std::out_of_range);
    int ids[4] = {1, 2, 3, 40};
    EXPECT_THROW(modeler->CreateHONodes(ids), std::out_of_range);
}

TEST_F(HighOrderNodes, FourthOrderTetrahedronCreatedTwiceKeepsOneInteriorNode)
{
    AddNodes(4);
    Option("4th");
    Create(1, 2, 3, 4);
    std::size_t after = model->GetNodesArray().size();
    Create(1, 2, 3, 4); // a second creation stage, or the statement repeated
    EXPECT_EQ(after, model->GetNodesArray().size());
    EXPECT_EQ(35u, Volume(1, 2, 3, 4).size());
}

// An edge has one middle node. Another VEQ line giving it a node elsewhere is refused, with nothing
// recorded of that line; a node at the place of the first is left out with a warning, once.
TEST_F(HighOrderNodes, AnEdgeGivenAnotherMiddleNodeByAVEQLine)
{
    AddNodes(10);
    Option("QE");
    std::vector<int> first = StraightVEQ(1, 2, 3, 4, 7);
    modeler->GenerateVEQElement(first);
    Oxlume::Node const& m = NodeAt(11);
    int const away = AddNode(m[0] + 1e-3, m[1], m[2]);
    int const same = AddNode(m[0], m[1], m[2]);
    std::vector<int> second = StraightVEQ(1, 2, 5, 6, 7);
    second[4] = away;
    try
    {
        modeler->GenerateVEQElement(second);
        ADD_FAILURE() << "a middle node away from the edge's was taken";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_EQ("VEQ gives the edge 1-2 the middle node " + std::to_string(away) +
                      ", and VEQ gave it the node 11, which lies 0.001 m away; the tetrahedra that share an edge "
                      "share its middle node, and two of them would bend the edge two ways",
                  std::string(e.what()));
    }
    EXPECT_EQ(1u, modeler->contactTetrahedronProperties.size());
    second[4] = same;
    testing::internal::CaptureStderr();
    modeler->GenerateVEQElement(second);
    std::vector<int> third = StraightVEQ(2, 1, 9, 10, 7);
    third[4] = same;
    modeler->GenerateVEQElement(third);
    std::string const warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Warning! VEQ gives the edge 1-2 the middle node " + std::to_string(same) +
                  ", and VEQ gave it the node 11 at the same place: the tetrahedra of the edge all take the node 11, "
                  "and the node " + std::to_string(same) + " is in no element (only the first such node is named).\n",
              warned);
    EXPECT_EQ(11, Volume(1, 2, 5, 6)[4]);
}

// A middle node belongs to its edge alone: a corner (of the line's own tetrahedron or of one read
// before or after), the middle node of another edge, or a node farther from the edge's midpoint than
// half its length is refused, naming the lines; nothing of the refused line is recorded.
TEST_F(HighOrderNodes, AMiddleNodeThatBelongsElsewhereIsRefused)
{
    struct Case
    {
        char const* name;
        // The second line, beside the tetrahedron 1, 2, 3, 4 of the first one (middle nodes 11 to 16).
        std::function<std::vector<int>(HighOrderNodes&)> second;
        std::string refusal;
    };
    // The tetrahedron 1, 2, 5, 6 (middle nodes 17 to 22; the edge 1-2 keeps its node 11) with the
    // middle node of its edge `edge` (0 to 5, as VEQ lists them) changed to `node`.
    auto const beside = [](HighOrderNodes& f, int edge, int node) {
        std::vector<int> v = f.StraightVEQ(1, 2, 5, 6, 7);
        v[4] = 11;
        v[4 + edge] = node;
        return v;
    };
    Case const cases[] = {
        {"a corner of its own tetrahedron", [&](HighOrderNodes& f) { return beside(f, 1, 6); },
         "VEQ gives the edge 2-5 the middle node 6, which is a corner of its own tetrahedron; a middle node lies "
         "inside its edge and is no corner: give the edge the node the mesher placed on it"},
        {"a corner of a tetrahedron read before", [&](HighOrderNodes& f) { return beside(f, 2, 3); },
         "VEQ gives the edge 1-5 the middle node 3, which is a corner of a tetrahedron read before; a middle node "
         "lies inside its edge and is no corner: give the edge the node the mesher placed on it"},
        {"the middle node of an edge of another line", [&](HighOrderNodes& f) { return beside(f, 2, 13); },
         "VEQ gives the edge 1-5 the middle node 13, and VEQ gave it to the edge 1-3; a node is the middle node of "
         "one edge: give each edge the node the mesher placed on it"},
        {"the middle node of two edges of the line", [&](HighOrderNodes& f) { return beside(f, 5, 21); },
         "VEQ gives the node 21 to the edges 2-6 and 5-6 as their middle node; each edge has a middle node of its "
         "own: give each edge the node the mesher placed on it"},
        {"far from the edge",
         [&](HighOrderNodes& f) {
             // The edge 1-5 is 4.61372 m long: a node 2.4 m from its midpoint, across it.
             std::vector<int> v = beside(f, 2, 0);
             Oxlume::Node const& m = f.NodeAt(19);
             v[6] = f.AddNode(m[0], m[1], m[2] + 2.4);
             return v;
         },
         "VEQ gives the edge 1-5 the middle node 23, which lies 2.4 m from the edge's midpoint, farther than half "
         "the edge's length (2.30686 m); a curved edge's middle node lies on the edge's arc, within that distance: "
         "give the edge the node the mesher placed on it"},
        {"a corner that a line before gave as a middle node",
         [](HighOrderNodes& f) { return f.StraightVEQ(1, 2, 5, 12, 7); },
         "VEQ takes the node 12 as a corner, and VEQ gave it to the edge 2-3 as its middle node; a middle node lies "
         "inside its edge and is no corner: give the edge the node the mesher placed on it"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        AddNodes(10);
        Option("QE");
        std::vector<int> first = StraightVEQ(1, 2, 3, 4, 7);
        modeler->GenerateVEQElement(first);
        std::vector<int> second = c.second(*this);
        try
        {
            modeler->GenerateVEQElement(second);
            ADD_FAILURE() << "taken: a middle node that belongs elsewhere";
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_EQ(c.refusal, std::string(e.what()));
        }
        EXPECT_EQ(1u, modeler->contactTetrahedronProperties.size());
        EXPECT_EQ(6u, modeler->hoEdgeNodes.size());
    }
}
