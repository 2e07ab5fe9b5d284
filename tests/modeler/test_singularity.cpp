// Singularity layers and the removal of nodes unused by curved volumes.

#include "fields_test_support.h"

#include <stdexcept>

namespace
{

struct Singularity : public FieldsFixture
{
    // A chain of tetrahedra (k, k+1, k+2, k+3): each ring of the zone moves one node further.
    void AddChain(int nodeCount)
    {
        for (int i = 0; i < nodeCount; ++i)
            AddNode(0.3 * i, (i % 2) * 1.0, (i % 3) * 0.7 + 0.01 * i * i);
        tetrahedra.clear();
        for (int k = 1; k + 3 <= nodeCount; ++k)
            tetrahedra.push_back({k, k + 1, k + 2, k + 3});
    }

    void Fix(unsigned id, double value) { modeler->FixDof(id, Oxlume::Sg, value); }

    void Pass(int layer)
    {
        for (auto& t : tetrahedra)
        {
            switch (layer)
            {
            case 2: modeler->FindSing2L(t.data()); break;
            case 3: modeler->FindSing3L(t.data()); break;
            case 4: modeler->FindSing4L(t.data()); break;
            case 5: modeler->FindSing5L(t.data()); break;
            default: modeler->FindSing6L(t.data()); break;
            }
        }
    }

    void AllPasses()
    {
        for (int layer = 2; layer <= 6; ++layer)
            Pass(layer);
    }

    std::map<unsigned, double> const& Layer(int k) { return modeler->singularityLayers[k - 1]; }
};

} // namespace

// Node 1 with reach 3 in the chain: layer 2 holds the rest of its tetrahedron, layer 3 the next
// ring, and the zone stops there.
TEST_F(Singularity, ReachThreeFillsTwoRingsAndStops)
{
    AddChain(10);
    Fix(1, 3.0);
    AllPasses();
    EXPECT_EQ((std::map<unsigned, double>{{2, 3.0}, {3, 3.0}, {4, 3.0}}), Layer(2));
    // (1 2 3 4) touches layer 1 and is skipped, so node 1 never enters layer 3
    EXPECT_EQ((std::map<unsigned, double>{{5, 3.0}, {6, 3.0}, {7, 3.0}}), Layer(3));
    for (int k = 4; k <= 6; ++k)
        EXPECT_TRUE(Layer(k).empty()) << "layer " << k;
}

TEST_F(Singularity, ReachDecidesHowManyLayersForm)
{
    struct Case
    {
        double reach;
        int lastLayer; // the deepest non-empty layer
    } const cases[] = {{0.5, 1}, {1.0, 1}, {1.5, 2}, {2.0, 2}, {4.2, 5}, {9.0, 6}};
    for (auto const& c : cases)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        AddChain(30);
        Fix(1, c.reach);
        AllPasses();
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(k <= c.lastLayer, !Layer(k).empty()) << "reach " << c.reach << " layer " << k;
        // layers are disjoint
        std::set<unsigned> seen;
        for (int k = 1; k <= 6; ++k)
            for (auto const& entry : Layer(k))
                EXPECT_TRUE(seen.insert(entry.first).second) << "node " << entry.first << " twice";
    }
}

TEST_F(Singularity, TheLastTetrahedronReachingANodeDecidesItsValue)
{
    for (int i = 0; i < 6; ++i)
        AddNode(i, i * i, 1.0 / (i + 1));
    Fix(1, 5.0);
    Fix(2, 3.0);
    Fix(2, 2.0); // a second Fix replaces the value
    int first[4] = {1, 3, 4, 5};
    int second[4] = {2, 3, 6, 4};
    modeler->FindSing2L(first);
    modeler->FindSing2L(second);
    EXPECT_EQ((std::map<unsigned, double>{{3, 2.0}, {4, 2.0}, {5, 5.0}, {6, 2.0}}), Layer(2));

    // Two singular corners: the larger reach goes to the other two, the singular ones stay out.
    int both[4] = {1, 2, 5, 6};
    modeler->FindSing2L(both);
    EXPECT_EQ(5.0, Layer(2).at(5));
    EXPECT_EQ(5.0, Layer(2).at(6));
    EXPECT_EQ(0u, Layer(2).count(1) + Layer(2).count(2));
}

TEST_F(Singularity, UnknownCornerIsRefused)
{
    AddChain(4);
    int ids[4] = {1, 2, 3, 5};
    EXPECT_THROW(modeler->FindSing2L(ids), std::out_of_range);
    EXPECT_THROW(modeler->FindSing4L(ids), std::out_of_range);
}

// A tetrahedron with a corner in any layer is built without the divergence term, which changes its
// matrix; the others keep it.
TEST_F(Singularity, VolumeElementsTouchingTheZoneLoseTheRegularisation)
{
    typedef Oxlume::CSRMatrix<cd>::RowListType Rows;
    auto assemble = [&](bool singular) {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        AddNode(0, 0, 0);
        AddNode(1, 0, 0);
        AddNode(0, 1, 0);
        AddNode(0, 0, 1);
        modeler->SetFrequency(1e9);
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        if (singular)
            modeler->singularityLayers[3][4] = 5.0; // a corner in layer 4 is enough
        StartBuild();
        int ids[4] = {1, 2, 3, 4};
        modeler->GenerateVolumeElement(ids, 1);
        return Rows(modeler->systemMatrix.Rows());
    };
    Rows regular = assemble(false);
    Rows singular = assemble(true);
    ASSERT_EQ(12u, regular.size());
    EXPECT_NE(regular, singular);
}

TEST_F(Singularity, CurvedMeshFixesNodesNoVolumeUses)
{
    Option("QE");
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    AddNode(0, 1, 0);
    AddNode(0, 0, 1);
    AddNode(3, 3, 3); // used by no volume
    tetrahedra = {{1, 2, 3, 4}};
    CreateHighOrderNodes();
    ASSERT_EQ(11u, model->GetNodesArray().size());
    Value(Oxlume::cEy, 5) = cd(1, 2);

    modeler->IniEraseExtraNodes();
    Pass(2);
    modeler->EndEraseExtraNodes();
    for (int id = 1; id <= 11; ++id)
        for (unsigned slot = 0; slot < 3; ++slot)
            EXPECT_EQ(id == 5, Fixed(id, slot)) << "node " << id << " slot " << slot;
    EXPECT_EQ(cd(1, 2), Value(Oxlume::cEy, 5)) << "the value of the last solve stays until the next solve";
    EXPECT_TRUE(modeler->usedByVolume.empty());

    // Without an open pass nothing is removed.
    NodeAt(1).GetDof(0)->FreeDof();
    modeler->EndEraseExtraNodes();
    EXPECT_FALSE(Fixed(2, 0));
}

TEST_F(Singularity, StraightMeshRemovesNothing)
{
    AddChain(6);
    AddNode(9, 9, 9);
    modeler->IniEraseExtraNodes();
    Pass(2);
    modeler->EndEraseExtraNodes();
    for (unsigned slot = 0; slot < 3; ++slot)
        EXPECT_FALSE(Fixed(7, slot));
}

TEST_F(Singularity, EdgeLengthScratchKeepsTheLongestAndShortest)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    AddNode(0, 2, 0);
    AddNode(0, 0, 0.5);
    int ids[4] = {1, 2, 3, 4};
    std::vector<boost::shared_ptr<Oxlume::Node> > nodes;
    for (int id = 1; id <= 4; ++id)
        nodes.push_back(model->GetNode(id - 1));
    modeler->CalculateDistToSing(ids, nodes);
    EXPECT_DOUBLE_EQ(std::sqrt(5.0), modeler->longestEdgeLength); // edge 2-3
    EXPECT_EQ(2, modeler->longestEdgeNodes[0]);
    EXPECT_EQ(3, modeler->longestEdgeNodes[1]);
    EXPECT_DOUBLE_EQ(0.5, modeler->shortestEdgeLength); // edge 1-4
    EXPECT_EQ(1, modeler->shortestEdgeNodes[0]);
    EXPECT_EQ(4, modeler->shortestEdgeNodes[1]);
}
