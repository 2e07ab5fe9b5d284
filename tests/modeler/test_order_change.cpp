// Node lists after the element order changed: the lists take only the high-order nodes made for the
// current order, every element whose list is not exactly its class's is refused before anything is
// assembled, and the transforms that address an element system by its node count refuse a system
// of another size.

#include "modeler_test_support.h"

#include <array>
#include <functional>
#include <stdexcept>

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

struct OrderChange : public ModelerFixture
{
    // The message with which the node fetch refuses a list, or "" when it takes it.
    std::string Refusal(std::vector<int> const& ids, std::size_t needed, char const* operation)
    {
        std::vector<boost::shared_ptr<Oxlume::Node> > nodes;
        try
        {
            modeler->FetchNodes(ids, needed, operation, nodes);
        }
        catch (std::invalid_argument const& e)
        {
            return e.what();
        }
        EXPECT_EQ(ids.size(), nodes.size());
        return "";
    }
};

} // namespace

TEST_F(OrderChange, ListsAtAnotherOrderLeaveOutTheNodesOfTheOldOneAndAreRefused)
{
    AddNodes(4);
    Option("4th");
    Create(1, 2, 3, 4);
    struct Case
    {
        char const* word;
        std::size_t volume, surface; // list lengths
        char const* volumeRefusal;   // "" where the list is taken
        char const* surfaceRefusal;
    } const cases[] = {
        {"3rd", 4, 3,
         "VE: the element with corners 1 2 3 4 has the high-order nodes of order 4 (35 nodes), but order 3 takes "
         "exactly 20; keep the order the high-order nodes were made for",
         "RWP: the element with corners 1 2 3 has the high-order nodes of order 4 (15 nodes), but order 3 takes "
         "exactly 10"},
        {"2nd", 4, 3,
         "VE: the element with corners 1 2 3 4 has the high-order nodes of order 4 (35 nodes), but order 2 takes "
         "exactly 10",
         "RWP: the element with corners 1 2 3 has the high-order nodes of order 4 (15 nodes), but order 2 takes "
         "exactly 6"},
        // the first order reads the corners only, whatever else exists
        {"1st", 4, 3, "", ""},
        {"4th", 35, 15, "", ""},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.word);
        Option(c.word);
        std::vector<int> volume = Volume(1, 2, 3, 4);
        std::vector<int> surface = Surface(1, 2, 3);
        EXPECT_EQ(c.volume, volume.size());
        EXPECT_EQ(c.surface, surface.size());
        std::string refusal = Refusal(volume, modeler->VolumeNodeCount(), "VE");
        EXPECT_EQ(0u, refusal.find(c.volumeRefusal)) << refusal;
        EXPECT_EQ(*c.volumeRefusal == 0, refusal.empty()) << refusal;
        refusal = Refusal(surface, modeler->SurfaceNodeCount(), "RWP");
        EXPECT_EQ(0u, refusal.find(c.surfaceRefusal)) << refusal;
        EXPECT_EQ(*c.surfaceRefusal == 0, refusal.empty()) << refusal;
    }
    // a list longer than its element is refused as well
    std::vector<int> longer = Volume(1, 2, 3, 4);
    longer.push_back(5);
    EXPECT_NE("", Refusal(longer, modeler->VolumeNodeCount(), "VE"));
}

// Edges made at orders 2 and 4 on one third-order tetrahedron: one edge short, one long, so the
// count alone would fit while the nodes stand in the wrong places.
TEST_F(OrderChange, AnElementMixingOrdersIsRefusedEvenWhenItsCountWouldFit)
{
    AddNodes(8);
    Option("2nd");
    Create(1, 2, 5, 6); // edge 1-2 gets one node
    Option("4th");
    Create(3, 4, 7, 8); // edge 3-4 gets three
    Option("3rd");
    Create(1, 2, 3, 4); // the other four edges get two, the faces one each
    std::vector<int> list = Volume(1, 2, 3, 4);
    EXPECT_EQ(16u, list.size());
    std::string refusal = Refusal(list, 20, "VE");
    EXPECT_NE(std::string::npos, refusal.find("but order 3 takes exactly 20")) << refusal;
}

// Every operation that reads an element's node list refuses it, naming itself and the element,
// before it stores or assembles anything.
TEST_F(OrderChange, EveryUseOfANodeListRefusesItBeforeWritingAnything)
{
    AddNodes(8);
    Option("4th");
    Create(1, 2, 3, 4);
    Create(5, 6, 7, 8);
    modeler->SetFrequency(2.0 * 3.141592653589793 * 1e9);
    modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
    modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
    Vector<double> ibc(2);
    ibc[0] = 11.0;
    ibc[1] = 1e-3;
    modeler->SetProperties<Vector<double> >(1, Oxlume::COMPLEX_IBC, ibc);
    StartBuild();
    modeler->IniHDerivation();
    modeler->ContactProperties(std::array<int, 4>{1, 2, 3, 4}.data(), 1);
    modeler->ContactProperties(std::array<int, 4>{5, 6, 7, 8}.data(), 2);
    modeler->SetProperties<double>(2, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 4.0);
    Option("3rd");

    int tet[4] = {1, 2, 3, 4};
    int face[4] = {1, 2, 3, 1}; // corners and, for the periodic statement, its key
    std::vector<int> faceList = {1, 2, 3};
    std::vector<int> pair = {1, 2, 3, 5, 6, 7};
    Oxlume::Modeler& m = *modeler;
    struct Use
    {
        char const* operation;
        std::function<void()> call;
    } const uses[] = {
        {"VE", [&] { m.GenerateVolumeElement(tet, 1); }},
        {"JE", [&] { m.GenerateSourceElement(tet, 1); }},
        {"GRC", [&] { m.GenerateGenericRobinElement(face, 1); }},
        {"FF", [&] { m.GenerateFarFieldElement(face); }},
        {"RWP", [&] { m.GenerateRWPortTE10Element(face, 1); }},
        {"COP", [&] { m.GenerateCoaxPortTEMElement(face, 1); }},
        {"PRWP", [&] { m.GenerateProjectionRWPortTE10(face, 1); }},
        {"PCOP", [&] { m.GenerateProjectionCoaxPortTEM(face, 1); }},
        {"PEC", [&] { m.GeneratePECElement(faceList); }},
        {"SPEC", [&] { m.GenerateSPECElement(faceList); }},
        {"PMC", [&] { m.GeneratePMCElement(faceList); }},
        {"TEPMC", [&] { m.GenerateTEPMCElement(faceList); }},
        {"CCN", [&] { m.GenerateCorrectCTCNormals(faceList); }},
        {"CE", [&] { m.GenerateContactPairs(pair); }},
        {"PBC", [&] { m.GeneratePBCElement(face, 1); }},
        {"PVIE", [&] { m.GenerateVolIntElement(tet, 1); }},
        {"PSIE", [&] { m.GenerateSurfIntElement(face, 1); }},
        {"CalculateH", [&] { m.CalculateHElement(tet, 1); }},
        {"CalculateJ", [&] { m.CalculateJVEElement(tet, 1); }},
        {"CalculateJouleHeating", [&] { m.CalculateJouleHElement(tet, 1); }},
        {"PrintHOMesh", [&] {
             std::vector<std::vector<int> > rows;
             m.CutIntoLinearTetrahedra(tet, 1, rows);
         }},
        // the curved mode's pass that marks the nodes its volumes use (curved elements are quadratic)
        {"FindSing2L", [&] {
             m.SetProblemType(Oxlume::String("QE"));
             m.IniEraseExtraNodes();
             m.FindSing2L(tet);
         }},
    };
    for (Use const& use : uses)
    {
        SCOPED_TRACE(use.operation);
        try
        {
            use.call();
            ADD_FAILURE() << "the list was taken";
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_EQ(0u, std::string(e.what()).find(std::string(use.operation) + ": the element with corners 1 2 3"))
                << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find("has the high-order nodes of order 4"))
                << e.what();
        }
    }
    EXPECT_EQ(0u, modeler->assembledContributions);
    for (auto const& row : modeler->systemMatrix.Rows())
        EXPECT_TRUE(row.empty());
    EXPECT_TRUE(modeler->pecFaceNormals.empty() && modeler->specFaceNormals.empty() &&
                modeler->pmcFaceNormals.empty() && modeler->tepmcFaceNormals.empty());
    EXPECT_TRUE(modeler->correctedContactFaceNormals.empty() && modeler->contactFaceNormals.empty());
    EXPECT_TRUE(modeler->periodicFaces11.empty());
    EXPECT_TRUE(modeler->portProjections.empty() && modeler->volumeIntegralsE.empty() &&
                modeler->surfaceIntegralsE.empty());
}

TEST_F(OrderChange, FrameRotationsRefuseASystemOfAnotherSize)
{
    AddNodes(4);
    modeler->nodalNormals[2] = std::vector<double>({0, 0, 1});
    std::vector<int> ids = {1, 2, 3};
    Matrix<cd> small(6, 6);
    Vector<cd> shortVector(6);
    EXPECT_THROW(modeler->HO_TKT(ids, small), std::logic_error);
    EXPECT_THROW(modeler->HO_TR(ids, shortVector), std::logic_error);
    Matrix<cd> ragged(9, 9);
    ragged[8].resize(6);
    EXPECT_THROW(modeler->HO_TKT(ids, ragged), std::logic_error);
    Option("Ea3D");
    modeler->nodalNormals.clear();
    EXPECT_THROW(modeler->Axisym_TKT(ids, small), std::logic_error);
    EXPECT_THROW(modeler->Axisym_TR(ids, shortVector), std::logic_error);
    Matrix<cd> k(9, 9);
    Vector<cd> f(9);
    EXPECT_NO_THROW(modeler->Axisym_TKT(ids, k));
    EXPECT_NO_THROW(modeler->Axisym_TR(ids, f));
}

// Periodic faces keep the node list of their statement; one read at another order than the build's
// is refused, not cut to its first six nodes.
TEST_F(OrderChange, PeriodicFacesOfAnotherOrderAreRefusedAtTheBuildStart)
{
    AddNodes(16);
    Option("2nd");
    modeler->periodicFaces11[1].push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    modeler->periodicFaces12[1].push_back({11, 12, 13, 14, 15, 16});
    modeler->periodicTolerance = 1e-3;
    try
    {
        StartBuild();
        ADD_FAILURE() << "a ten-node periodic face was taken at order 2";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("has 10 nodes")) << e.what();
    }
    for (int id = 1; id <= 16; ++id)
        EXPECT_FALSE(Fixed(id, 0)) << id;
}

// What reads a solution takes it at the order and with the curved option of its solve; before the
// first solve nothing is checked.
TEST_F(OrderChange, SolutionIsReadOnlyAtTheOrderAndCurvedOptionOfItsSolve)
{
    std::vector<int> const ids = {1, 2, 3, 4, 9, 10};
    modeler->elementOrder = 2;
    modeler->curvedElements = false;
    EXPECT_NO_THROW(modeler->CheckSolutionRead(ids, 4, "PVIE"));
    modeler->solved.order = 2;
    modeler->solved.curved = true;
    struct Case
    {
        unsigned order;
        bool curved;
        char const* refusal; // "" where the solution is read
    } const cases[] = {
        {2, false, "PVIE: the element with corners 1 2 3 4 would read at order 2 the solution solved at order 2 with "
                   "curved elements (\"QE\"); keep the order of the solve until everything that reads its solution "
                   "has run"},
        {1, false, "PVIE: the element with corners 1 2 3 4 would read at order 1 the solution solved at order 2 with "
                   "curved elements"},
        {3, true, "at order 3 with curved elements (\"QE\") the solution solved at order 2 with curved"},
        {2, true, ""},
    };
    for (Case const& c : cases)
    {
        modeler->elementOrder = c.order;
        modeler->curvedElements = c.curved;
        std::string refusal;
        try
        {
            modeler->CheckSolutionRead(ids, 4, "PVIE");
        }
        catch (std::invalid_argument const& e)
        {
            refusal = e.what();
        }
        EXPECT_EQ(*c.refusal == 0, refusal.empty()) << refusal;
        EXPECT_NE(std::string::npos, refusal.find(c.refusal)) << refusal;
    }
}

namespace
{

// What "CreateHONodes" finds at its start after a change of order between 2, 3 and 4.
struct ReplaceNodes : public OrderChange
{
    // The tetrahedron 1-2-3-4 with its nodes made at order `from`, then the order `to` given.
    void MadeAt(char const* from, char const* to)
    {
        AddNodes(4);
        Option(from);
        Create(1, 2, 3, 4);
        Option(to);
    }

    // The refusal of the stage start ("CreateQHONodes" when `curved`), or "" when it went on.
    std::string Replace(bool curved = false)
    {
        try
        {
            modeler->ReplaceHighOrderNodesOfAnotherOrder(curved);
        }
        catch (std::invalid_argument const& e)
        {
            return e.what();
        }
        return "";
    }
};

} // namespace

// The nodes of the old order go with everything kept by their ids, and the new ones take their
// ids: the same nodes, at the same places, as a model whose first high-order nodes are of order 3.
TEST_F(ReplaceNodes, TheNodesOfTheOldOrderMakeWayForThoseOfTheNew)
{
    MadeAt("2nd", "3rd");
    ASSERT_EQ(10u, model->GetNodesArray().size());
    modeler->pecFaceNormals[5].push_back({0, 0, 1});
    modeler->wallFacesAtNodes[0][5].push_back({{1, 2, 3}});
    modeler->pecFaceNormals[2].push_back({0, 0, 1});
    modeler->wallFramesOrder = 2;
    modeler->solution.assign(6, cd(1, 1));
    EXPECT_EQ("", Replace());
    EXPECT_EQ(4u, model->GetNodesArray().size());
    EXPECT_EQ(12u, modeler->dofSet.size());
    EXPECT_TRUE(modeler->hoEdgeNodes.empty());
    EXPECT_EQ(0u, modeler->pecFaceNormals.count(5));
    EXPECT_EQ(0u, modeler->wallFacesAtNodes[0].count(5));
    EXPECT_EQ(1u, modeler->pecFaceNormals.count(2)) << "a corner keeps its walls";
    EXPECT_EQ(0u, modeler->wallFramesOrder) << "the walls in force reach the new nodes";
    for (std::size_t i = 0; i < modeler->solution.size(); ++i)
        EXPECT_EQ(cd(0, 0), modeler->solution[i]);
    Create(1, 2, 3, 4);

    int corners[4] = {1, 2, 3, 4};
    std::vector<int> changedList;
    modeler->PushHONodesOnVolume(corners, changedList);
    boost::shared_ptr<Oxlume::Model> const changedModel = model;
    boost::shared_ptr<Oxlume::Modeler> const changed = modeler;

    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    AddNodes(4);
    Option("3rd");
    Create(1, 2, 3, 4);
    EXPECT_EQ(Volume(1, 2, 3, 4), changedList);
    ASSERT_EQ(model->GetNodesArray().size(), changedModel->GetNodesArray().size());
    for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
    {
        EXPECT_EQ(model->GetNodesArray()[i]->Id, changedModel->GetNodesArray()[i]->Id);
        EXPECT_EQ(model->GetNodesArray()[i]->Index(), changedModel->GetNodesArray()[i]->Index());
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ((*model->GetNodesArray()[i])[d], (*changedModel->GetNodesArray()[i])[d]) << i;
    }
    EXPECT_EQ(modeler->dofSet.size(), changed->dofSet.size());
}

// The first order reads the corners only and keeps the nodes of another order; so does a stage at
// the order the nodes were made for.
TEST_F(ReplaceNodes, NothingIsReleasedAtTheFirstOrderOrAtTheOrderOfTheNodes)
{
    for (char const* to : {"1st", "2nd"})
    {
        SCOPED_TRACE(to);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        MadeAt("2nd", to);
        EXPECT_EQ("", Replace());
        EXPECT_EQ(10u, model->GetNodesArray().size());
        EXPECT_EQ(6u, modeler->hoEdgeNodes.size());
    }
}

// Where the nodes of the old order can't go without changing what else refers to them, the stage
// is refused before anything is released, naming what works.
TEST_F(ReplaceNodes, ACaseWhoseNodesCannotBeReplacedIsRefusedAtTheStage)
{
    struct Case
    {
        char const* name;
        std::function<void(ReplaceNodes&)> setUp; // after the nodes of order 2 exist
        char const* reason;
    } const cases[] = {
        {"a node given after them", [](ReplaceNodes& f) { f.AddNode(1, 2, 3); },
         "the node 11 was given after them"},
        {"material contact", [](ReplaceNodes& f) { f.modeler->contactPairs[5].partnerId = 11; },
         "material contact (\"CE\", \"MakeContact\") pairs them"},
        {"periodic pairs", [](ReplaceNodes& f) { f.modeler->fbNodeToNode[5] = 7; },
         "periodic faces (\"PBC\", \"ImposePBC\") pair them"},
        {"periodic faces waiting", [](ReplaceNodes& f) { f.modeler->periodicFaces11[1].push_back({1, 2, 3}); },
         "periodic faces"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        MadeAt("2nd", "4th");
        c.setUp(*this);
        std::size_t const nodes = model->GetNodesArray().size();
        std::string const refusal = Replace();
        EXPECT_EQ(0u, refusal.find("\"ProblemType = CreateHONodes\": the high-order nodes of order 2 exist, and order 4 "
                                   "needs its own in their place, but "))
            << refusal;
        EXPECT_NE(std::string::npos, refusal.find(c.reason)) << refusal;
        EXPECT_NE(std::string::npos, refusal.find("run this case at order 4 in a run of its own")) << refusal;
        EXPECT_EQ(nodes, model->GetNodesArray().size());
        EXPECT_EQ(6u, modeler->hoEdgeNodes.size());
    }
    // The mesher's nodes of a curved mesh are the script's own.
    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    AddNodes(4);
    std::vector<int> veq = StraightVEQ(1, 2, 3, 4, 1);
    modeler->GenerateVEQElement(veq);
    Option("3rd");
    std::string const refusal = Replace();
    EXPECT_NE(std::string::npos, refusal.find("they are the mesher's nodes given by VEQ statements")) << refusal;
    EXPECT_EQ(10u, model->GetNodesArray().size());
}

// At "CreateQHONodes" the nodes made at any order go for the mesher's middle nodes, except where
// what else refers to them would be upset: refused then, naming the stage and the curved run alone.
TEST_F(ReplaceNodes, CurvedElementsTakeTheMadeNodesAwayOrRefuse)
{
    struct Case
    {
        char const* name;
        char const* from;                         // the order of the made nodes
        std::function<void(ReplaceNodes&)> setUp; // the model, before "QE"
        char const* reason;                       // "" where they go
    } const cases[] = {
        {"order 2", "2", [](ReplaceNodes& f) { f.MadeAt("2nd", "QE"); }, ""},
        {"order 4", "4", [](ReplaceNodes& f) { f.MadeAt("4th", "QE"); }, ""},
        {"material contact", "2",
         [](ReplaceNodes& f) {
             f.MadeAt("2nd", "QE");
             f.modeler->contactPairs[5].partnerId = 11;
         },
         "but material contact (\"CE\", \"MakeContact\") pairs them"},
        {"periodic pairs", "2",
         [](ReplaceNodes& f) {
             f.MadeAt("2nd", "QE");
             f.modeler->fbNodeToNode[5] = 7;
         },
         "but periodic faces (\"PBC\", \"ImposePBC\") pair them"},
        // A curved tetrahedron, then the edges of a second one made straight.
        {"the mesher's nodes beside them", "2",
         [](ReplaceNodes& f) {
             f.AddNodes(4);
             std::vector<int> veq = f.StraightVEQ(1, 2, 3, 4, 1);
             f.modeler->GenerateVEQElement(veq);
             int const corner = f.AddNode(1.0, 32.0, 51.0);
             f.Option("2nd");
             f.Create(1, 2, 3, corner);
             f.Option("QE");
         },
         "but VEQ statements gave other edges the mesher's nodes beside them"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        c.setUp(*this);
        std::size_t const nodes = model->GetNodesArray().size();
        std::string const refusal = Replace(true);
        if (*c.reason == 0)
        {
            EXPECT_EQ("", refusal);
            EXPECT_EQ(4u, model->GetNodesArray().size());
            EXPECT_TRUE(modeler->hoEdgeNodes.empty() && modeler->hoFaceNodes.empty() && modeler->hoVolumeNodes.empty());
            continue;
        }
        EXPECT_EQ(0u, refusal.find(std::string("\"ProblemType = CreateQHONodes\": the straight high-order nodes of "
                                               "order ") +
                                   c.from +
                                   " exist, and curved elements (\"QE\") take the mesher's middle nodes of the VEQ "
                                   "statements in their place, "))
            << refusal;
        EXPECT_NE(std::string::npos, refusal.find(c.reason)) << refusal;
        EXPECT_NE(std::string::npos, refusal.find("run the curved case in a run of its own")) << refusal;
        EXPECT_EQ(nodes, model->GetNodesArray().size());
    }
    // Without made nodes nothing goes: the mesher's nodes stay with their edges.
    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    AddNodes(4);
    std::vector<int> veq = StraightVEQ(1, 2, 3, 4, 1);
    modeler->GenerateVEQElement(veq);
    EXPECT_NO_THROW(modeler->ReplaceHighOrderNodesOfAnotherOrder(true));
    EXPECT_EQ(6u, modeler->hoEdgeNodes.size());
    EXPECT_EQ(10u, model->GetNodesArray().size());
}

// A release is a change of the solution only where the solution held values at the released nodes:
// after a solve of order 2 or more. The first release since the solve is kept, with its stage, and
// every element and nodal reader refuses it; the next solve starts a new record.
TEST_F(ReplaceNodes, AReleaseAfterASolveAtTheHighOrderNodesIsRefusedByItsReaders)
{
    std::vector<int> const ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case
    {
        char const* solvedAt; // "" for no solve
        bool refused;
    } const cases[] = {{"", false}, {"1st", false}, {"2nd", true}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.solvedAt);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        MadeAt("2nd", "2nd");
        if (*c.solvedAt)
        {
            Option(c.solvedAt);
            modeler->RecordSolve();
        }
        Option("3rd");
        modeler->currentStatement.line = 7;
        EXPECT_EQ("", Replace());
        Option("4th");
        modeler->currentStatement.line = 9;
        EXPECT_EQ("", Replace());
        Option(*c.solvedAt ? c.solvedAt : "2nd");
        std::string refusal;
        try
        {
            modeler->CheckSolutionRead(ids, 4, "PVIE");
        }
        catch (std::invalid_argument const& e)
        {
            refusal = e.what();
        }
        EXPECT_EQ(c.refused, !refusal.empty()) << refusal;
        if (c.refused)
        {
            EXPECT_NE(std::string::npos,
                      refusal.find("PVIE: the element with corners 1 2 3 4 would read the solution solved at order 2, "
                                   "whose high-order nodes \"ProblemType = CreateHONodes\" at line 7 released after "
                                   "the solve"))
                << refusal;
            EXPECT_THROW(modeler->CheckNodalSolution("Print(REAL_E)"), std::invalid_argument);
            modeler->RecordSolve();
            EXPECT_NO_THROW(modeler->CheckSolutionRead(ids, 4, "PVIE"));
        }
        EXPECT_NO_THROW(modeler->CheckNodalSolution("Print(REAL_E)"));
    }
}
