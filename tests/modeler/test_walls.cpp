// Wall faces: the orientation check, faces given twice, faces after the build start, walls given
// again for a later build and walls in force after a change of element order.

#include "frames_test_support.h"

#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

// Faces that meet at an edge are compared only when exactly two distinct faces of one kind share it.
TEST_F(WallOrientation, ConsistentWallsJunctionsAndOtherKindsAreAccepted)
{
    struct Case
    {
        char const* name;
        std::vector<KindFaces> sets;
    } const cases[] = {
        {"closed surface", {{"PEC", {{2, 3, 4}, {1, 4, 3}, {1, 2, 4}, {1, 3, 2}}}}},
        {"sheet oriented one way", {{"PMC", {{1, 2, 3}, {2, 5, 3}}}}},
        {"three sheets along one edge, all running 1 to 2", {{"PEC", {{1, 2, 3}, {1, 2, 4}, {1, 2, 6}}}}},
        {"faces of different kinds", {{"PEC", {{1, 2, 3}}}, {"PMC", {{2, 3, 5}}}}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        for (KindFaces const& set : c.sets)
            Give(set);
        EXPECT_NO_THROW(StartBuild());
        EXPECT_FALSE(modeler->nodalNormals.empty());
    }
}

TEST_F(WallOrientation, TwoFacesRunningAlongTheirEdgeTheSameWayAreRefused)
{
    struct Case
    {
        char const* name;
        KindFaces set;
        char const* named; // the offending pair as the message names it
    } const cases[] = {
        {"closed surface with one face turned", {"PEC", {{2, 3, 4}, {1, 4, 3}, {1, 2, 4}, {1, 2, 3}}},
         "PEC faces (2, 3, 4) and (1, 2, 3) share the edge 2-3 and run along it in the same direction"},
        {"sheet with one face turned", {"SPEC", {{1, 2, 3}, {2, 3, 5}}},
         "SPEC faces (1, 2, 3) and (2, 3, 5) share the edge 2-3"},
        {"the same triangle in both senses", {"TEPMC", {{1, 2, 3}, {1, 3, 2}}},
         "TEPMC faces (1, 2, 3) and (1, 3, 2) are the same triangle in opposite senses"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        Give(c.set);
        try
        {
            StartBuild();
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            std::string const what = e.what();
            EXPECT_NE(std::string::npos, what.find(c.named)) << what;
            EXPECT_NE(std::string::npos, what.find("the faces of a wall must be oriented consistently")) << what;
        }
        // Refused before any frame is set.
        EXPECT_TRUE(modeler->nodalNormals.empty());
        for (int id = 1; id <= 6; ++id)
            for (unsigned slot = 0; slot < 3; ++slot)
                EXPECT_FALSE(Fixed(id, slot));
    }
}

// A wall face given by two statements before a build start is most likely a slip: the second
// statement is refused, whatever rotation of the corners it lists, and nothing of it is
// collected. The same triangle as a face of another kind is another face.
TEST_F(WallOrientation, AFaceGivenTwiceBeforeABuildStartIsRefused)
{
    struct Case
    {
        char const* name;
        KindFaces set;
        char const* named;
    } const cases[] = {
        {"the same corners", {"PEC", {{1, 2, 3}, {2, 5, 3}, {1, 2, 3}}}, "PEC: the PEC face (1, 2, 3) was given already"},
        {"the corners rotated", {"SPEC", {{1, 2, 3}, {3, 1, 2}}}, "SPEC: the SPEC face (3, 1, 2) was given already"},
        {"rotated the other way", {"PMC", {{2, 5, 3}, {5, 3, 2}}}, "PMC: the PMC face (5, 3, 2) was given already"},
        {"a TEPMC face", {"TEPMC", {{1, 2, 3}, {1, 2, 3}}}, "TEPMC: the TEPMC face (1, 2, 3) was given already"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        KindFaces first = c.set;
        first.faces.pop_back();
        Give(first);
        Oxlume::Modeler::FaceNormalMap* lists[4] = {&modeler->pecFaceNormals, &modeler->specFaceNormals,
                                                    &modeler->pmcFaceNormals, &modeler->tepmcFaceNormals};
        std::vector<Oxlume::Modeler::FaceNormalMap> before;
        for (auto* list : lists)
            before.push_back(*list);
        try
        {
            Give(KindFaces{c.set.kind, {c.set.faces.back()}});
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            std::string const what = e.what();
            EXPECT_NE(std::string::npos, what.find(c.named)) << what;
            EXPECT_NE(std::string::npos, what.find("since the last build start")) << what;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(before[static_cast<std::size_t>(k)].size(), lists[k]->size());
        EXPECT_EQ(before[0][1].size(), modeler->pecFaceNormals[1].size());
    }

    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    Nodes();
    Give({"PEC", {{1, 2, 3}}});
    Give({"PMC", {{1, 2, 3}}});
    EXPECT_NO_THROW(StartBuild());
}

// A build start applies the faces collected before it. The same face given after it is in force
// already and adds nothing; a new face after it waits for the next
// build start, with one warning on standard error, and a solve while it waits is refused, naming it.
TEST_F(WallOrientation, FacesAfterTheBuildStartWaitForTheNext)
{
    Nodes();
    Give({"PEC", {{1, 2, 3}}});
    StartBuild();
    std::vector<double> const normal = modeler->nodalNormals[1];

    std::ostringstream warnings;
    std::streambuf* old = std::cerr.rdbuf(warnings.rdbuf());
    Give({"PEC", {{2, 3, 1}}}); // in force already: collected, no warning, no second normal
    std::string const quiet = warnings.str();
    Give({"PMC", {{2, 5, 3}}});
    Give({"PMC", {{1, 6, 2}}}); // waits as well, without a second warning
    std::cerr.rdbuf(old);
    EXPECT_EQ("", quiet);
    EXPECT_EQ(1u, modeler->pecFaceNormals[1].size());
    std::string const warned = warnings.str();
    EXPECT_EQ(0u, warned.find("Warning! The PMC face (2, 5, 3) comes after the build start, which set the wall "
                              "frames: it and the wall faces after it take effect only at the next build start"))
        << warned;
    EXPECT_EQ(warned.find("Warning!"), warned.rfind("Warning!")) << warned;

    modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Bi_Conjugate_Gradient"), 10, 10, 1e-10);
    try
    {
        CoutCapture out;
        modeler->SolveLinearSystem();
        ADD_FAILURE() << "no error";
    }
    catch (std::runtime_error const& e)
    {
        std::string const what = e.what();
        EXPECT_NE(std::string::npos, what.find("Solve: the PMC face (2, 5, 3) came after the build start and is not "
                                               "part of the system being solved"))
            << what;
    }

    // The next build start applies the waiting faces, and the solve may follow.
    StartBuild();
    EXPECT_EQ(normal, modeler->nodalNormals[1]);
    EXPECT_TRUE(Fixed(5, 0));
    EXPECT_NO_THROW(modeler->CheckNoWallFacesWaiting());
}

namespace
{

// A wall statement: its kind, its corners and the line it is written at (the same line read again is
// the same statement read by another stage).
struct WallStatement
{
    char const* kind;
    std::vector<int> corners;
    int line;
};

std::vector<WallStatement> operator+(std::vector<WallStatement> a, std::vector<WallStatement> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a build start leaves: every frame, the fixed slots of every node and the contact normals.
struct FrameState
{
    std::map<unsigned, std::vector<double> > normals;
    std::vector<bool> fixed;
    std::map<unsigned, std::vector<double> > contactNormals;

    bool operator==(FrameState const& o) const
    {
        return normals == o.normals && fixed == o.fixed && contactNormals == o.contactNormals;
    }
};

std::ostream& operator<<(std::ostream& out, FrameState const& s)
{
    out.precision(17);
    for (auto const& e : s.normals)
        out << "node " << e.first << " (" << e.second[0] << ", " << e.second[1] << ", " << e.second[2] << ") ";
    return out;
}

// Walls around node 1 whose faces lean every way, so that a frame depends on the weight and the
// order of each face; nodes 7 and 8 lie on nodes 1 and 2, and node 7 may depend on node 1 through a
// contact record, as the material contact ties the two sides of an interface; node 9 is off them.
struct WallsGivenAgain : public WallOrientation
{
    void Nodes()
    {
        AddNode(0, 0, 0);
        AddNode(1, 0, 0.2);
        AddNode(0.1, 1, 0);
        AddNode(-1, 0.3, 0.1);
        AddNode(0.2, -1, 0.4);
        AddNode(0.6, 0.5, 0.7);
        AddNode(0, 0, 0);
        AddNode(1, 0, 0.2);
        AddNode(0.9, 0.8, -0.5);
    }

    // A fresh model; with `contact`, node 7 depends on node 1.
    void Fresh(bool contact)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Nodes();
        if (!contact)
            return;
        Oxlume::Modeler::ContactPairData record;
        record.partnerId = 1;
        record.normal.assign(3, 0.0);
        record.normal[1] = 1.0;
        modeler->contactPairs[7] = record;
    }

    // Runs each group of statements followed by a build start; the state after the last one.
    FrameState Run(std::vector<std::vector<WallStatement> > const& groups, bool contact)
    {
        Fresh(contact);
        int const script = modeler->ScriptIndex("walls.dat");
        for (auto const& group : groups)
        {
            for (WallStatement const& s : group)
            {
                modeler->currentStatement.script = script;
                modeler->currentStatement.line = s.line;
                Give({s.kind, {s.corners}});
            }
            std::ostringstream warnings;
            std::streambuf* old = std::cerr.rdbuf(warnings.rdbuf());
            StartBuild();
            std::cerr.rdbuf(old);
        }
        FrameState state;
        state.normals = modeler->nodalNormals;
        for (int id = 1; id <= static_cast<int>(model->GetNodesArray().size()); ++id)
            for (unsigned slot = 0; slot < 3; ++slot)
                state.fixed.push_back(Fixed(id, slot));
        for (auto const& e : modeler->contactPairs)
            state.contactNormals[e.first].assign(e.second.normal.begin(), e.second.normal.end());
        // one normal per face at every node, however often the faces were read
        std::size_t listed = 0;
        for (auto* list : {&modeler->pecFaceNormals, &modeler->specFaceNormals, &modeler->pmcFaceNormals,
                           &modeler->tepmcFaceNormals})
            for (auto const& e : *list)
                listed += e.second.size();
        EXPECT_EQ(faceNodes, listed);
        return state;
    }

    std::size_t faceNodes = 0;
};

} // namespace

// However often a wall statement is read (a script read by several stages, a sweep reading the
// volume script at every step), whichever walls are given again for a later build, and whichever
// walls come only at a later build, the frames and the fixed slots are those of every wall face read
// once before the first build start.
TEST_F(WallsGivenAgain, FramesAreThoseOfEveryFaceReadOnce)
{
    WallStatement const pec1 = {"PEC", {1, 2, 3}, 1}, pec2 = {"PEC", {1, 3, 4}, 2}, pmc = {"PMC", {1, 4, 5}, 3},
                        tepmc = {"TEPMC", {1, 5, 2}, 4}, spec = {"SPEC", {2, 6, 3}, 5}, pmc2 = {"PMC", {6, 9, 3}, 6},
                        tepmc2 = {"TEPMC", {6, 2, 9}, 7};
    std::vector<WallStatement> const all = {pec1, pec2, pmc, tepmc, spec, pmc2, tepmc2};
    faceNodes = 21;
    FrameState const once = Run({all}, false);
    ASSERT_EQ(7u, once.normals.size());

    auto again = [](WallStatement s, int line) {
        s.line = line;
        return s;
    };
    // The same face with its corners the other way round.
    auto reversed = [](WallStatement s, int line) {
        std::swap(s.corners[1], s.corners[2]);
        s.line = line;
        return s;
    };
    struct Case
    {
        char const* name;
        std::vector<std::vector<WallStatement> > groups;
    } const cases[] = {
        {"read by three stages before the build start", {all + all + all}},
        {"read again after every build start", {all, all, all}},
        {"some read more often than others", {all + std::vector<WallStatement>{pec1, pmc}, {pec1, pmc, pmc}}},
        {"some given again for a second build", {all, {again(pec1, 10), again(tepmc, 11)}}},
        {"every wall given again for a second build", {all, {again(pec1, 10), again(pec2, 11), again(pmc, 12),
                                                             again(tepmc, 13), again(spec, 14)}}},
        {"some given again the other way round for a second build",
         {all, {reversed(pec1, 10), reversed(pmc, 11), again(tepmc, 12)}}},
        {"new walls at nodes with frames", {{pec1, pec2}, {pmc, tepmc, spec, pmc2, tepmc2}}},
        {"PEC and SPEC walls at nodes whose frames fixed the normal",
         {{pmc, tepmc, pmc2, tepmc2}, {pec1, pec2, spec}}},
        {"a new wall at a node whose frame has two kinds", {{pec1, pec2, pmc, tepmc, spec, pmc2}, {tepmc2}}},
        {"new walls and walls again", {{pec1, spec}, {pec1, again(spec, 10), pec2, pmc}, {tepmc, pmc, pmc2, tepmc2}}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(once, Run(c.groups, false));
    }
}

// A contact record's two nodes go together: the partner takes the dependent node's conductor
// normals and the dependent node the partner's frame, so a new wall at either rebuilds both.
TEST_F(WallsGivenAgain, ANewWallRebuildsBothNodesOfAContactRecord)
{
    WallStatement const partner = {"PEC", {1, 2, 3}, 1}, dependent = {"PEC", {7, 4, 8}, 2};
    faceNodes = 6;
    FrameState const once = Run({{partner, dependent}}, true);
    ASSERT_EQ(1u, once.normals.count(7));
    EXPECT_EQ(once.normals.at(1), once.normals.at(7));
    EXPECT_EQ(once, Run({{partner}, {dependent}}, true)) << "the dependent node's wall later";
    EXPECT_EQ(once, Run({{dependent}, {partner}}, true)) << "the partner's wall later";
}

// After the element order changed, a wall in force reaches the high-order nodes of the new order at
// the next build start, given again or not, and its corners keep one normal.
TEST_F(Frames, AWallInForceReachesTheHighOrderNodesOfANewOrder)
{
    for (bool givenAgain : {true, false})
    {
        SCOPED_TRACE(givenAgain ? "given again" : "not given again");
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Triangle();
        std::vector<int> face = Ids(1, 2, 3);
        modeler->GeneratePMCElement(face);
        StartBuild();
        Option("2nd");
        Create(1, 2, 3, 4);
        if (givenAgain)
            modeler->GeneratePMCElement(face);
        StartBuild();
        std::vector<int> const nodes = Surface(1, 2, 3);
        ASSERT_EQ(6u, nodes.size());
        for (int id : nodes)
        {
            SCOPED_TRACE(id);
            EXPECT_EQ(1u, modeler->pmcFaceNormals[static_cast<unsigned>(id)].size());
            ExpectVector(modeler->nodalNormals[static_cast<unsigned>(id)], 0, 0, -1);
            EXPECT_TRUE(Fixed(id, 0));
        }
    }
}

// A face new at a later build start is checked against the faces in force.
TEST_F(WallOrientation, ANewFaceThatDisagreesWithAWallInForceIsRefused)
{
    Nodes();
    Give({"PEC", {{1, 2, 3}}});
    StartBuild();
    std::vector<double> const frame = modeler->nodalNormals[2];
    std::ostringstream warning;
    std::streambuf* old = std::cerr.rdbuf(warning.rdbuf());
    Give({"PEC", {{2, 3, 5}}});
    std::cerr.rdbuf(old);
    try
    {
        StartBuild();
        ADD_FAILURE() << "no error";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("PEC faces (1, 2, 3) and (2, 3, 5) share the edge 2-3"))
            << e.what();
    }
    EXPECT_EQ(frame, modeler->nodalNormals[2]);
}
