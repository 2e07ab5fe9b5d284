// High-order node creation and the canonical node lists.

#include "modeler_test_support.h"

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
    AddNodes(16);
    Option("QE");
    std::vector<int> veq = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 7};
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
    AddNodes(16);
    Option("QE");
    std::vector<int> first = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 7};
    modeler->GenerateVEQElement(first);
    Oxlume::Node const& m = NodeAt(11);
    int const away = AddNode(m[0] + 1e-3, m[1], m[2]);
    int const same = AddNode(m[0], m[1], m[2]);
    int const others[5] = {AddNode(1, 0, 0), AddNode(2, 0, 0), AddNode(3, 0, 0), AddNode(4, 0, 0), AddNode(5, 0, 0)};
    std::vector<int> second = {1, 2, 5, 6, away, others[0], others[1], others[2], others[3], others[4], 7};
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
    std::vector<int> third = {2, 1, 9, 10, same, AddNode(6, 0, 0), AddNode(7, 0, 0), AddNode(8, 0, 0),
                              AddNode(9, 0, 0), AddNode(10, 0, 0), 7};
    modeler->GenerateVEQElement(third);
    std::string const warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Warning! VEQ gives the edge 1-2 the middle node " + std::to_string(same) +
                  ", and VEQ gave it the node 11 at the same place: the tetrahedra of the edge all take the node 11, "
                  "and the node " + std::to_string(same) + " is in no element (only the first such node is named).\n",
              warned);
    EXPECT_EQ(11, Volume(1, 2, 5, 6)[4]);
}
