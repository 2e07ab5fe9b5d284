// An element order given after the high-order nodes of another order exist: every element that
// would read a node list of the wrong length is refused, naming the element, the orders and the
// node count, before its list is read; the results file stays a valid, closed file. A change of
// order with "CreateHONodes" at the new order gives the build of a run at that order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/order_change_case.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const char* const kErrorBlock =
    "\n!!!!!!!!!!!! Check materials !!!!!!!!!!!!!\n\nTIRVO will not continue building.\n"
    "Please, check materials and start again...\n\n";

using e2e::OneCellGuide;

// Inserts `text` in front of the first occurrence of `before` in a script of the case.
void InsertBefore(const e2e::Scratch& dir, const std::string& script, const std::string& before,
                  const std::string& text)
{
    std::string s = e2e::ReadFile(dir.Path(script));
    const std::size_t at = s.find(before);
    ASSERT_NE(std::string::npos, at) << before << " in " << script;
    s.insert(at, text);
    dir.Write(script, s);
}

// Writes the small guide of order `order` with `statements` put in `script` in front of `before`,
// or at its end when `before` is empty.
void WriteCaseWith(const e2e::Scratch& dir, int order, const std::string& script, const std::string& before,
                   const std::string& statements)
{
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), OneCellGuide(order));
    if (!before.empty())
        InsertBefore(dir, script, before, statements);
    else
        dir.Write(script, e2e::ReadFile(dir.Path(script)) + statements);
}

TEST(OrderChange, NodeListsOfAnotherOrderAreRefusedAtEveryUse)
{
    struct Case {
        const char* Name;
        int Order;              // order of the generated case, and of its high-order nodes
        const char* Script;     // where the statements go
        const char* Before;     // in front of this text ("" appends)
        const char* Statements;
        const char* Cause;
        // What the message asks for: the node lists refuse another order with "keep the order the
        // high-order nodes were made for"; a running build refuses the option itself.
        const char* Remedy = "keep the order the high-order nodes were made for";
    };
    const Case cases[] = {
        {"third order before the build start of a fourth-order case", 4, "guide.dat", "ElementsGroup = Guide;",
         "ProblemType = 3rd;\n",
         "VE: the element with corners 1 2 4 8 has the high-order nodes of order 4 (35 nodes), but order 3 "
         "takes exactly 20"},
        {"second order before the build start of a third-order case", 3, "guide.dat", "ElementsGroup = Guide;",
         "ProblemType = 2nd;\n",
         "VE: the element with corners 1 2 4 8 has the high-order nodes of order 3 (20 nodes), but order 2 "
         "takes exactly 10"},
        {"third order at the top of the port script", 4, "guide-2.dat", "// Port faces", "ProblemType = 3rd;\n",
         "\"ProblemType = 3rd\" in line 1 of guide-2.dat: the \"Build\" stage is assembling its system, and this "
         "option would change the element order from 4 to 3",
         "give the options before the build"},
        {"nodal H at second order after the solve", 4, "guide.dat", "", "ProblemType = 2nd;\nProblemType = CalculateH;\n",
         "CalculateH: the element with corners 1 2 4 8 has the high-order nodes of order 4 (35 nodes), but order 2 "
         "takes exactly 10"},
        {"port projections at third order after the solve", 4, "guide-5.dat", "PRWP", "ProblemType = 3rd;\n",
         "PRWP: the element with corners 1 2 4 has the high-order nodes of order 4 (15 nodes), but order 3 "
         "takes exactly 10"},
        {"result mesh at third order", 4, "guide.dat", "", "ProblemType = 3rd;\nProblemType = PrintHOMesh;\n",
         "PrintHOMesh: the element with corners 1 2 4 8 has the high-order nodes of order 4 (35 nodes), but "
         "order 3 takes exactly 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteCaseWith(dir, c.Order, c.Script, c.Before, c.Statements);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(1, r.Status);
        EXPECT_NE(std::string::npos, r.Err.find(c.Cause)) << "standard error: " << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(c.Remedy)) << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find(kErrorBlock)) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        // No scattering parameter comes from projections of misread nodes.
        if (std::string(c.Script) != "guide.dat") {
            EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
        }
        EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
    }
}

// The order is an option like the others: it may be given again and changed freely as long as no
// node list is read at an order whose nodes do not exist, and the first order, whose elements take
// the corners only, reads any mesh.
TEST(OrderChange, OrderMayChangeWhileNoListIsReadAtAnotherOrder)
{
    e2e::Scratch reference;
    tirvo_tools::WriteWaveguideCase(reference.Path("guide"), OneCellGuide(4));
    const e2e::RunResult expected = e2e::RunTirvo(reference, "guide");
    ASSERT_EQ(0, expected.Status) << expected.Err;
    const std::size_t s = expected.Out.find("Reflection");
    ASSERT_NE(std::string::npos, s);
    const std::string sLines = expected.Out.substr(s, expected.Out.find("Energy", s) - s);

    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), OneCellGuide(4));
    InsertBefore(dir, "guide.dat", "ProblemType = 4th;", "ProblemType = 2nd;\nProblemType = 1st;\nProblemType = 3rd;\n");
    InsertBefore(dir, "guide.dat", "ElementsGroup = Guide;", "ProblemType = 2nd;\nProblemType = 4th;\n");
    dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) +
                               "ProblemType = 1st;\nProblemType = PrintHOMesh;\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find(sLines)) << r.Out;
    // The first-order mesh is the input's: one linear tetrahedron per volume statement.
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
    ASSERT_FALSE(results.meshes.empty());
    EXPECT_EQ(12u, results.meshes.back().elements.size());
}

} // namespace

namespace
{

// The order lowered, or raised onto nodes that exist, between a solve and what reads its solution:
// refused like a raise onto missing nodes, before anything reads the solution at the wrong order.
TEST(OrderChange, WhatReadsTheSolutionRefusesAnotherOrderThanTheSolves)
{
    struct Case {
        const char* Name;
        int Order;
        const char* Script;
        const char* Before; // in front of this text ("" appends)
        std::string Statements;
        const char* Cause;
    };
    e2e::Scratch probe;
    tirvo_tools::WriteWaveguideCase(probe.Path("guide"), OneCellGuide(2));
    // The first volume element of the generated mesh, as a volume integral of region 1.
    const std::string volumes = e2e::ReadFile(probe.Path("guide-1.dat"));
    const std::size_t ve = volumes.find("VE(");
    const std::string integral = "PROPERTIES[1].COMPLEX_IBC = [1];\nPVIE" +
                                 volumes.substr(ve + 2, volumes.find('\n', ve) - ve - 1);
    const Case cases[] = {
        {"first order before the nodal H of a second-order solve", 2, "guide.dat", "", "ProblemType = 1st;\nProblemType = CalculateH;\n",
         "CalculateH: the element with corners 1 2 4 8 would read at order 1 the solution solved at order 2"},
        {"first order before the current density", 2, "guide.dat", "", "ProblemType = 1st;\nProblemType = CalculateJ;\n",
         "CalculateJ: the element with corners 1 2 4 8 would read at order 1 the solution solved at order 2"},
        {"first order between the solve and the projections", 2, "guide-5.dat", "PRWP", "ProblemType = 1st;\n",
         "PRWP: the element with corners 1 2 4 would read at order 1 the solution solved at order 2"},
        {"first order before a volume integral", 2, "guide.dat", "", "ProblemType = 1st;\n" + integral,
         "PVIE: the element with corners 1 2 4 8 would read at order 1 the solution solved at order 2"},
        {"second order onto new nodes after a first-order solve", 1, "guide.dat", "",
         "ProblemType = 2nd;\nProblemType = CreateHONodes;\nProblemType = CalculateH;\n",
         "CalculateH: the element with corners 1 2 4 8 would read at order 2 the solution solved at order 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteCaseWith(dir, c.Order, c.Script, c.Before, c.Statements);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, c.Cause);
        EXPECT_NE(std::string::npos, r.Err.find("keep the order of the solve until everything that reads its "
                                                "solution has run"))
            << r.Err;
        if (std::string(c.Script) != "guide.dat") {
            EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
        }
        EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
    }
}

} // namespace

namespace
{

using e2e::WriteSweptGuide;

// A change of order between 2, 3 and 4 releases the high-order nodes of the old order at
// "CreateHONodes": the next build is the build of a run at the new order, to the last bit of its
// solution, its report files and the results it writes, with walls of every kind: each kind holds
// its own components on the new nodes, and the frames at them are those of a run at the new order.
TEST(OrderChange, ABuildAfterAChangeOfOrderIsTheBuildOfARunAtTheNewOrder)
{
    const char* const words[] = {"", "1st", "2nd", "3rd", "4th"};
    struct Case {
        int From;
        std::vector<int> Then; // the orders of the builds after the first, each after "CreateHONodes"
        const char* Walls;
    };
    const Case cases[] = {
        {2, {3}, "PEC"}, {2, {4}, "PEC"}, {3, {4}, "PEC"}, {3, {2}, "PEC"}, {4, {2}, "PEC"}, {4, {3}, "PEC"},
        {2, {1, 3}, "PEC"}, // through the first order, which keeps the nodes of order 2 for a return
        {3, {2, 4}, "PEC"},  // two changes in a row
        {3, {4}, "PMC"}, {4, {3}, "PMC"}, {3, {4}, "SPEC"}, {4, {3}, "SPEC"}, {3, {4}, "TEPMC"}, {4, {3}, "TEPMC"},
    };
    for (const Case& c : cases) {
        const int to = c.Then.back();
        std::string name = std::string(c.Walls) + " walls, " + std::to_string(c.From);
        for (int order : c.Then)
            name += " to " + std::to_string(order);
        SCOPED_TRACE(name);
        e2e::Scratch direct;
        WriteSweptGuide(direct, to, c.Walls);
        const e2e::RunResult expected = e2e::RunTirvo(direct, "guide");
        ASSERT_EQ(0, expected.Status) << expected.Err;

        e2e::Scratch changed;
        WriteSweptGuide(changed, c.From, c.Walls);
        std::string more;
        for (int order : c.Then)
            more += std::string("ProblemType = ") + words[order] +
                    ";\nProblemType = CreateHONodes;\nElementsGroup = Guide;\nProblemType = Build;\n";
        more += "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nCalculateNodal(MOD_E);\n"
                "Print(REAL_E);\nPrint(IMAG_E);\nPrint(MOD_E);\n";
        changed.Write("guide.dat", e2e::ReadFile(changed.Path("guide.dat")) + more);
        const e2e::RunResult r = e2e::RunTirvo(changed, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        for (const char* file : {"S11.dat", "S12.dat", "vector_Xo.dat"}) {
            const std::string want = e2e::ReadFile(direct.Path(file));
            ASSERT_FALSE(want.empty()) << file;
            EXPECT_TRUE(want == e2e::ReadFile(changed.Path(file))) << file << " differs";
        }
        e2e::ExpectLastResultsAre(direct, changed, "a run at order " + std::to_string(to));
    }
}

// A node given after the high-order nodes would keep its id while theirs change: the stage is
// refused, naming itself and what works, before any node is released.
TEST(OrderChange, AChangeWhoseNodesCannotBeReplacedIsRefusedAtTheStage)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), OneCellGuide(2));
    // 45 corners and mid-edge nodes; the next node is 46.
    InsertBefore(dir, "guide.dat", "ElementsGroup = Guide;", "No[46] = P(0.0, 0.0, 0.0);\n");
    dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) +
                               "ProblemType = 3rd;\nProblemType = CreateHONodes;\nElementsGroup = Guide;\n"
                               "ProblemType = Build;\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    e2e::ExpectRefused(r, "\"ProblemType = CreateHONodes\" at line ");
    EXPECT_NE(std::string::npos, r.Err.find(" of guide.dat: the high-order nodes of order 2 exist, and order 3 needs "
                                            "its own in their place, but the node 46 was given after them"))
        << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find("run this case at order 3 in a run of its own")) << r.Err;
    EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
}

} // namespace
