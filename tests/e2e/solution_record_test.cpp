// What reads a solution reads the values of its solve, with what the solve was solved on: after a
// release of the high-order nodes holding solved values ("CreateHONodes", "CreateQHONodes") or a
// property it takes given another value since the solve, it refuses, naming the change; a build
// start leaves the solved values alone, and whatever changed nothing a reader takes leaves its
// results those of the solve.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/box_guide_case.h"
#include "e2e/e2e_support.h"
#include "e2e/order_change_case.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

using e2e::BoxGuide;
using e2e::WriteBoxGuide;

// The lines of `script` that start with `start`, each with its line break.
std::string LinesStarting(const e2e::Scratch& dir, const std::string& script, const std::string& start)
{
    std::string lines;
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path(script))))
        if (line.compare(0, start.size(), start) == 0)
            lines += line + "\n";
    return lines;
}

// The blocks of the console between each `from` and the next `to`, in order.
std::vector<std::string> Blocks(const std::string& out, const std::string& from, const std::string& to)
{
    std::vector<std::string> blocks;
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + 1))
        blocks.push_back(out.substr(at, out.find(to, at) - at));
    return blocks;
}

// A dielectric slab of permittivity `epsilon` across a guide, tied by contact statements (swept at
// one frequency, 10 GHz).
BoxGuide ContactSlab(double epsilon)
{
    BoxGuide slab(BoxTetMesh(4, 2, 8, 0.02286, 0.01016, 0.024, 2, 3, 5, true), 2, 0, 1);
    slab.SlabEpsilon = epsilon;
    slab.WallAxes = {0, 1};
    slab.Contact = true;
    return slab;
}

// `r` ran `blocks` builds that reported S-parameters; the last reported those of `alone`, a run of
// that build alone, and the first did not.
void ExpectLastBuildAsAlone(const e2e::RunResult& alone, const e2e::RunResult& r, std::size_t blocks)
{
    ASSERT_EQ(0, r.Status) << r.Err;
    const std::vector<std::string> want = Blocks(alone.Out, "Reflection", "Energy");
    const std::vector<std::string> got = Blocks(r.Out, "Reflection", "Energy");
    ASSERT_EQ(1u, want.size());
    ASSERT_EQ(blocks, got.size());
    EXPECT_NE(want[0], got.front());
    EXPECT_EQ(want[0], got.back());
}

// `text` with every "@k" replaced by the line number of the k-th line appended after `base` lines.
std::string WithLines(const std::string& text, int base)
{
    std::string result;
    std::smatch m;
    std::string rest = text;
    const std::regex mark("@([0-9]+)");
    while (std::regex_search(rest, m, mark)) {
        result += m.prefix().str() + std::to_string(base + std::stoi(m[1].str()));
        rest = m.suffix().str();
    }
    return result + rest;
}

const char* const kOrder3 = "ProblemType = 3rd;\nProblemType = CreateHONodes;\n";
const char* const kOrder4 = "ProblemType = 4th;\nProblemType = CreateHONodes;\n";
const char* const kOrder2 = "ProblemType = 2nd;\nProblemType = CreateHONodes;\n";
const char* const kHAndJ =
    "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\nProblemType = CalculateJ;\n";
const char* const kSolveAgain = "; build and solve again (\"ElementsGroup\", then the build with its \"Solve\") "
                                "before reading the solution";

// A change after the solve of the one-cell guide, then a reader of its solution: refused, naming
// the change with its line, or reading the values of the solve. The generated case solves, derives
// and prints E and reports its S-parameters; the statements of a row follow (their lines are @1,
// @2, ...). A row without a refusal reports S-parameters, or integrals, equal to the first ones.
TEST(SolutionRecord, WhatReadsTheSolutionAfterAChangeRefusesItOrReadsTheSolvesValues)
{
    e2e::Scratch probe;
    tirvo_tools::WriteWaveguideCase(probe.Path("guide"), e2e::OneCellGuide(2));
    const std::string project = LinesStarting(probe, "guide-5.dat", "PRWP") + "ProblemType = Project;\n";
    std::string pvie;
    for (const std::string& line : e2e::Lines(LinesStarting(probe, "guide-1.dat", "VE(")))
        pvie += "PVIE" + line.substr(2) + "\n";
    const std::string region = "PROPERTIES[1].COMPLEX_IBC = [1];\n";
    const std::string integrals = region + kHAndJ + pvie + "ProblemType = Project;\n";
    std::string port1Walls;
    for (const std::string& line : e2e::Lines(LinesStarting(probe, "guide-2.dat", "RWP(")))
        if (line.find(", 3);") != std::string::npos)
            port1Walls += "PEC = Wall([" + line.substr(4, line.find(", 3);") - 4) + "]);\n";
    ASSERT_FALSE(port1Walls.empty());
    const std::string port1Line = LinesStarting(probe, "guide.dat", "PROPERTIES[3].COMPLEX_NEUMANN_FLOW");
    ASSERT_FALSE(port1Line.empty());
    std::string wider = port1Line;
    wider.replace(wider.find("0.02286"), 7, "0.03");

    struct Row {
        const char* Name;
        int Order;
        std::string After;
        std::string Refusal; // "" where the reader gives the solve's values
        const char* Between = "Reflection"; // the reports compared, from this text
        const char* Until = "Energy";
    };
    const std::string released = " would read the solution solved at order 2, whose high-order nodes \"ProblemType = "
                                 "CreateHONodes\" at line @2 of guide.dat released after the solve";
    const std::string nodalReleased = ": the solution solved at order 2 held values at high-order nodes that "
                                      "\"ProblemType = CreateHONodes\" at line @2 of guide.dat released after the "
                                      "solve (the nodes of their ids hold no solved values)" +
                                      std::string(kSolveAgain);
    const Row rows[] = {
        {"orders 3 and 2 again, then projections", 2, std::string(kOrder3) + kOrder2 + project,
         "PRWP: the element with corners 1 2 4" + released},
        {"orders 4 and 2 again, then H", 2, std::string(kOrder4) + kOrder2 + kHAndJ,
         "CalculateH: the element with corners 1 2 4 8" + released},
        {"H and J, orders 4 and 2 again, then integrals", 2,
         region + kHAndJ + kOrder4 + kOrder2 + pvie + "ProblemType = Project;\n",
         "PVIE: the element with corners 1 2 4 8 would read the solution solved at order 2, whose high-order nodes "
         "\"ProblemType = CreateHONodes\" at line @7 of guide.dat released after the solve"},
        {"order 3, then nodal E", 2, std::string(kOrder3) + "CalculateNodal(REAL_E);\n",
         "CalculateNodal at line @3 of guide.dat" + nodalReleased},
        {"order 3, then E derived before it printed", 2, std::string(kOrder3) + "Print(MOD_E);\n",
         "Print(MOD_E) at line @3 of guide.dat" + nodalReleased},
        {"order 3 after results were printed, then the result mesh", 2,
         std::string(kOrder3) + "ProblemType = PrintHOMesh;\n",
         "\"ProblemType = PrintHOMesh\" at line @3 of guide.dat: the results file holds results of the solution "
         "solved at order 2 at high-order nodes that \"ProblemType = CreateHONodes\" at line @2 of guide.dat "
         "released after the solve, and the mesh would give their ids to the nodes made since; write the result "
         "mesh before the change"},
        {"a higher permeability, then H", 2,
         "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 2.0;\n" + std::string(kHAndJ),
         "CalculateH: the element with corners 1 2 4 8 would read the solution with the REAL_MAGNETIC_PERMEABILITY "
         "of property id 1, which \"PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY\" at line @1 of guide.dat changed after "
         "the solve" + std::string(kSolveAgain) + ", or give the property after everything that reads it"},
        {"a conductivity in the lossless guide, then J", 2,
         "PROPERTIES[1].IHL_ELECTRIC_CONDUCTIVITY = 1.0;\nProblemType = CalculateJ;\n",
         "CalculateJ: the element with corners 1 2 4 8 would read the solution with the IHL_ELECTRIC_CONDUCTIVITY of "
         "property id 1, which \"PROPERTIES[1].IHL_ELECTRIC_CONDUCTIVITY\" at line @1 of guide.dat changed"},
        {"a conductivity in the lossless guide, then the Joule heating", 2,
         "PROPERTIES[1].IHL_ELECTRIC_CONDUCTIVITY = 1.0;\nProblemType = CalculateJouleHeating;\n",
         "CalculateJouleHeating: the element with corners 1 2 4 8 would read the solution with the "
         "IHL_ELECTRIC_CONDUCTIVITY of property id 1"},
        {"port 1 wider, then projections", 2, wider + project,
         " would read the solution with the COMPLEX_NEUMANN_FLOW of property id 3, which "
         "\"PROPERTIES[3].COMPLEX_NEUMANN_FLOW\" at line @1 of guide.dat changed after the solve"},
        {"another frequency, then J at a time after 0", 2,
         "ProblemType = CalculateJ;\nProblemFrequency = 50265482457.43669;\nTIME = 0.00000000002;\nCreateTimeStep();\n"
         "CalculateNodal(J);\nPrint(J);\n",
         "CalculateNodal at line @5 of guide.dat: the field would be taken at 8e+09 Hz (set by \"ProblemFrequency\" "
         "at line @2 of guide.dat) from the solution solved at 1e+10 Hz"},
        {"order 2 after a first-order solve, then nodal E", 1, std::string(kOrder2) + "CalculateNodal(REAL_E);\n",
         "CalculateNodal at line @3 of guide.dat: the solution solved at order 1 holds no values at the high-order "
         "nodes that \"ProblemType = CreateHONodes\" at line @2 of guide.dat made after the solve" +
             std::string(kSolveAgain)},
        {"order 2 after a first-order solve, then E derived before it printed", 1,
         std::string(kOrder2) + "Print(MOD_E);\n",
         "Print(MOD_E) at line @3 of guide.dat: the solution solved at order 1 holds no values at the high-order nodes"},
        {"order 2 after results of a first-order solve were printed, then the result mesh", 1,
         std::string(kOrder2) + "ProblemType = PrintHOMesh;\n",
         "\"ProblemType = PrintHOMesh\" at line @3 of guide.dat: the results file holds results of the solution "
         "solved at order 1, which holds no values at the high-order nodes that \"ProblemType = CreateHONodes\" at "
         "line @2 of guide.dat made after the solve, and the mesh would show its fields as zero at them; write the "
         "result mesh before the change"},
        {"another frequency, then E at a time after 0", 2,
         "ProblemFrequency = 50265482457.43669;\nTIME = 0.00000000002;\nCreateTimeStep();\nCalculateNodal(E);\n",
         "CalculateNodal at line @4 of guide.dat: the field would be taken at 8e+09 Hz (set by \"ProblemFrequency\" "
         "at line @1 of guide.dat) from the solution solved at 1e+10 Hz"},
        // The solve's values.
        {"orders 2 and 3 after a first-order solve, then projections at order 1", 1,
         std::string(kOrder2) + kOrder3 + "ProblemType = 1st;\n" + project, ""},
        {"walls on port 1 and a build start, then projections", 2, port1Walls + "ElementsGroup = Guide;\n" + project,
         ""},
        {"Ez3D and a build start, then projections", 2, "ProblemType = Ez3D;\nElementsGroup = Guide;\n" + project, ""},
        {"the solve's properties again, a new permittivity, then projections", 2,
         "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n" + port1Line +
             "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 2.0;\n" + project,
         ""},
        {"another frequency, then E at time 0", 2,
         project + "ProblemFrequency = 50265482457.43669;\nCalculateNodal(E);\nPrint(E);\n", ""},
        // A value given another value after the solve and then the solve's again: no change.
        {"port 1's number given another phase and its own again, then projections", 2,
         "PROPERTIES[3].COMPLEX_IBC = [1, 0.001];\nPROPERTIES[3].COMPLEX_IBC = [1, 0.0];\n" + project, ""},
        {"integrals, a higher permeability and the solve's again, the integrals again", 2,
         integrals + "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 2.0;\nPROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n" +
             "ElementsGroup = Guide;\n" + integrals,
         "", "Volume [1]", "------"},
        {"integrals, a build start, the integrals again", 2, integrals + "ElementsGroup = Guide;\n" + integrals, "",
         "Volume [1]", "------"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::OneCellGuide(row.Order));
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        dir.Write("guide.dat", main + row.After);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (!row.Refusal.empty()) {
            e2e::ExpectRefused(r, WithLines(row.Refusal, e2e::LineCount(main)));
            EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
            // A stage that reads the solution fails as a whole: its statement is the one named.
            if (row.Refusal.compare(0, 9, "Calculate") == 0 && row.Refusal.compare(0, 14, "CalculateNodal") != 0) {
                EXPECT_NE(std::string::npos, r.Err.find("The statement that failed is in line")) << r.Err;
            }
            EXPECT_EQ(std::string::npos, r.Err.find("guide-1.dat")) << r.Err;
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        const std::vector<std::string> reports = Blocks(r.Out, row.Between, row.Until);
        ASSERT_EQ(2u, reports.size()) << r.Out;
        EXPECT_EQ(reports[0], reports[1]);
    }
}

// Each frequency of a sweep is a build whose elements take their property values anew, and what
// reads the solution compares itself with what the last step took: after a sweep of 8, 9 and
// 10 GHz, a permeability given another value, then "CalculateH", is refused naming the property
// (were the later steps' values not kept, H would be derived with a permeability the solve never
// used, with status 0). The solve's value given again derives H from the last step.
TEST(SolutionRecord, APropertyChangedAfterASweepIsRefusedByWhatReadsItsLastStep)
{
    const std::string mu = "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = ";
    struct Row {
        std::string After;
        bool Refused;
    } const rows[] = {
        {mu + "2.0;\n", true},
        {mu + "2.0;\n" + mu + "1.0;\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.After);
        tirvo_tools::WaveguideCase c = e2e::OneCellGuide(2);
        c.sweep = true;
        c.fStart = 8e9;
        c.fEnd = 10e9;
        c.fStep = 1e9;
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        dir.Write("guide.dat", main + row.After + "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        // The three steps reported before the stage.
        EXPECT_EQ(3u, Blocks(r.Out, "Reflection", "Energy").size()) << r.Out;
        if (!row.Refused) {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            continue;
        }
        e2e::ExpectRefused(r, WithLines("CalculateH: the element with corners 1 2 4 8 would read the solution with the "
                                        "REAL_MAGNETIC_PERMEABILITY of property id 1, which "
                                        "\"PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY\" at line @1 of guide.dat changed "
                                        "after the solve" +
                                            std::string(kSolveAgain) +
                                            ", or give the property after everything that reads it",
                                        e2e::LineCount(main)));
        EXPECT_NE(std::string::npos,
                  r.Err.find(WithLines("The statement that failed is in line @2 of guide.dat", e2e::LineCount(main))))
            << r.Err;
    }
}

// A property given after the solve that no reader of it takes belongs to the next build: a new
// permittivity after the solve, a build start and a build give the S-parameters of a run with it.
TEST(SolutionRecord, APropertyGivenAfterTheSolveServesTheNextBuild)
{
    const std::string eps = "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = ";
    e2e::Scratch alone;
    tirvo_tools::WriteWaveguideCase(alone.Path("guide"), e2e::OneCellGuide(2));
    std::string main = e2e::ReadFile(alone.Path("guide.dat"));
    main.replace(main.find(eps), eps.size() + 3, eps + "2.0");
    alone.Write("guide.dat", main);
    const e2e::RunResult expected = e2e::RunTirvo(alone, "guide");
    ASSERT_EQ(0, expected.Status) << expected.Err;

    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::OneCellGuide(2));
    dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) + eps +
                               "2.0;\nElementsGroup = Guide;\nProblemType = Build;\nProblemType = Project;\n");
    ExpectLastBuildAsAlone(expected, e2e::RunTirvo(dir, "guide"), 2);
}

// What reads the last solve after a new build start (a stage that derives fields, projections,
// integrals) looks property values up for itself, not for the build: a property given another value
// then serves the build, whose S-parameters are those of a run with that value from the start. The
// integrals take their region from port 1's property id (the first entry of its COMPLEX_IBC, its
// port number 1), and port 1 is then given another number.
TEST(SolutionRecord, APropertyGivenAfterWhatReadsTheLastSolveServesTheNextBuild)
{
    // The S-parameters reported: those of the first build, again by the projections, and the last.
    struct Row {
        std::string Before;
        std::string Was;
        std::string Given;
        std::size_t Blocks;
    };
    e2e::Scratch probe;
    tirvo_tools::WriteWaveguideCase(probe.Path("guide"), e2e::SmallGuide(2));
    const std::string mu = "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = ";
    const std::string build = "ElementsGroup = Guide;\n";
    // The guide's tetrahedra and port 1's faces integrated as region 1, through port 1's property id.
    std::string volumes, surfaces;
    for (const std::string& line : e2e::Lines(LinesStarting(probe, "guide-1.dat", "VE(")))
        volumes += "PVIE" + line.substr(2, line.rfind(',') - 1) + " 3);\n";
    for (const std::string& line : e2e::Lines(LinesStarting(probe, "guide-2.dat", "RWP(")))
        if (line.find(", 3);") != std::string::npos)
            surfaces += "PSIE" + line.substr(3) + "\n";
    ASSERT_FALSE(volumes.empty());
    ASSERT_FALSE(surfaces.empty());
    const Row rows[] = {
        {build + "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\n", mu + "1.0;", mu + "2.0;\n", 2},
        {build + LinesStarting(probe, "guide-5.dat", "PRWP") + "ProblemType = Project;\n",
         "PROPERTIES[3].COMPLEX_IBC = [1, 0.0];", "PROPERTIES[3].COMPLEX_IBC = [2, 0.0];\n", 3},
        {build + kHAndJ + volumes + "ProblemType = Project;\n", "PROPERTIES[3].COMPLEX_IBC = [1, 0.0];",
         "PROPERTIES[3].COMPLEX_IBC = [2, 0.0];\n", 2},
        {build + kHAndJ + surfaces + "ProblemType = Project;\n", "PROPERTIES[3].COMPLEX_IBC = [1, 0.0];",
         "PROPERTIES[3].COMPLEX_IBC = [2, 0.0];\n", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Before + row.Given);
        e2e::Scratch alone;
        tirvo_tools::WriteWaveguideCase(alone.Path("guide"), e2e::SmallGuide(2));
        std::string main = e2e::ReadFile(alone.Path("guide.dat"));
        ASSERT_NE(std::string::npos, main.find(row.Was));
        main.replace(main.find(row.Was), row.Was.size(), e2e::Lines(row.Given).at(0));
        alone.Write("guide.dat", main);
        const e2e::RunResult expected = e2e::RunTirvo(alone, "guide");
        ASSERT_EQ(0, expected.Status) << expected.Err;

        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
        dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) + row.Before + row.Given +
                                   "ProblemType = Build;\nProblemType = Project;\n");
        ExpectLastBuildAsAlone(expected, e2e::RunTirvo(dir, "guide"), row.Blocks);
    }
}

// The line on which `text` first stands in `script`.
int LineOf(const std::string& script, const std::string& text)
{
    return e2e::LineCount(script.substr(0, script.find(text))) + 1;
}

// A reader of the solution before any "Solve" (its statements stand before the build start of the
// generated case) is refused naming its own statement; before the change, each of these wrote zeros
// at every node, or an integral of 0, with status 0. A stage that reads the solution is named by
// its "ProblemType" statement, not by an element statement of the script it reads.
TEST(SolutionRecord, ReadersBeforeAnySolveAreRefusedNamingTheirStatement)
{
    e2e::Scratch probe;
    tirvo_tools::WriteWaveguideCase(probe.Path("guide"), e2e::SmallGuide(2));
    std::string pvie;
    for (const std::string& line : e2e::Lines(LinesStarting(probe, "guide-1.dat", "VE(")))
        pvie += "PVIE" + line.substr(2) + "\n";
    const std::string noSolve = ", and no \"Solve\" has run yet; give it after the solve";
    struct Row {
        std::string Before;
        std::string Refusal;
    };
    const Row rows[] = {
        {"CalculateNodal(REAL_E);\n",
         "CalculateNodal(REAL_E) at line @1 of guide.dat: the field is derived from the solution" + noSolve},
        {"CalculateNodal(MOD_H);\n",
         "CalculateNodal(MOD_H) at line @1 of guide.dat: the field is derived from the solution" + noSolve},
        {"ProblemType = CalculateH;\n",
         "\"ProblemType = CalculateH\" at line @1 of guide.dat: the stage derives its fields from the solution" +
             noSolve},
        {"ProblemType = CalculateJ;\n",
         "\"ProblemType = CalculateJ\" at line @1 of guide.dat: the stage derives its fields from the solution" +
             noSolve},
        {"ProblemType = CalculateJouleHeating;\n", "\"ProblemType = CalculateJouleHeating\" at line @1 of guide.dat"},
        {"PROPERTIES[1].COMPLEX_IBC = [1];\n" + pvie + "ProblemType = Project;\n",
         "PVIE at line @2 of guide.dat: the integral reads the solution" + noSolve},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Before);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const std::size_t start = main.find("ElementsGroup");
        const int base = e2e::LineCount(main.substr(0, start));
        main.insert(start, row.Before);
        dir.Write("guide.dat", main);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, WithLines(row.Refusal, base));
        EXPECT_EQ(std::string::npos, r.Err.find("guide-1.dat")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Building linear system")) << r.Out;
    }
}

// A field given a value at a node before any solve takes no solved value: it is printed as it
// stands, as after a solve.
TEST(SolutionRecord, AFieldGivenAtANodeBeforeAnySolveIsPrintedAsItStands)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
    std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    main.insert(main.find("ElementsGroup"), "No[1].MOD_E = 2.5;\nPrint(MOD_E);\n");
    dir.Write("guide.dat", main);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
    const std::vector<const vyx_reader::Result*> found = results.Find("mod(E)");
    ASSERT_EQ(2u, found.size());
    ASSERT_EQ(1u, found[0]->values.count(1));
    EXPECT_EQ(2.5f, found[0]->values.at(1).at(0));
}

// Peak |value| over the nodes of the last result of that name in the results file.
double Peak(const e2e::Scratch& dir, const std::string& name)
{
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
    const std::vector<const vyx_reader::Result*> found = results.Find(name);
    if (found.empty())
        return -1.0;
    double peak = 0.0;
    for (const auto& value : found.back()->values)
        for (std::size_t c = 0; c < 3 && c < value.second.size(); ++c)
            peak = std::max(peak, std::fabs(static_cast<double>(value.second[c])));
    return peak;
}

// A field derived from the solution carries the solve it came from: after a new solve (at 8 GHz,
// after one at 10 GHz), what reads a field derived from the earlier one is refused, naming the
// derivation and the new solve; derived again from the new solve it is that of the 8 GHz guide.
TEST(SolutionRecord, FieldsDerivedFromAnEarlierSolveAreRefusedAfterANewSolve)
{
    const std::string h = "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n";
    const std::string at8 = "ProblemFrequency = 50265482457.43669;\nElementsGroup = Guide;\nProblemType = Build;\n";
    const std::string earlier = " from an earlier solve than the last, \"Solve\" at line 3 of guide-5.dat; derive it "
                                "again from the last solve before reading it";
    e2e::Scratch probe;
    tirvo_tools::WriteWaveguideCase(probe.Path("guide"), e2e::OneCellGuide(2));
    const std::string generated = e2e::ReadFile(probe.Path("guide.dat"));
    const std::string realE =
        "rE was derived by CalculateNodal(REAL_E) at line " + std::to_string(LineOf(generated, "CalculateNodal(REAL_E)")) +
        " of guide.dat" + earlier;
    std::string pvie;
    for (const std::string& line : e2e::Lines(LinesStarting(probe, "guide-1.dat", "VE(")))
        pvie += "PVIE" + line.substr(2) + "\n";
    struct Row {
        const char* Name;
        std::string After;
        std::string Refusal;
    };
    const Row rows[] = {
        {"rE", h + at8 + "Print(REAL_E);\n", "Print(REAL_E) at line @7 of guide.dat: " + realE},
        {"rH", h + at8 + "Print(REAL_H);\n",
         "Print(REAL_H) at line @7 of guide.dat: rH was derived by CalculateNodal(REAL_H) at line @2 of guide.dat" +
             earlier},
        {"mod(E) from rE", h + at8 + "CalculateNodal(MOD_E);\n", "CalculateNodal at line @7 of guide.dat: " + realE},
        {"H at an instant from rH", h + at8 + "TIME = 0.00000000002;\nCreateTimeStep();\nCalculateNodal(H);\n",
         "CalculateNodal at line @9 of guide.dat: rH was derived by CalculateNodal(REAL_H) at line @2 of guide.dat" +
             earlier},
        {"J at an instant from rJ",
         "ProblemType = CalculateJ;\n" + at8 + "TIME = 0.00000000002;\nCreateTimeStep();\nCalculateNodal(J);\n",
         "CalculateNodal at line @7 of guide.dat: rJ was derived by \"ProblemType = CalculateJ\" at line @1 of "
         "guide.dat" + earlier},
        {"the Joule heating from rE", h + at8 + "ProblemType = CalculateJouleHeating;\n",
         "\"ProblemType = CalculateJouleHeating\" at line @7 of guide.dat: " + realE},
        {"integrals of H", "PROPERTIES[1].COMPLEX_IBC = [1];\n" + h + "ProblemType = CalculateJ;\n" + at8 + pvie,
         "PVIE at line @9 of guide.dat: rH was derived by CalculateNodal(REAL_H) at line @3 of guide.dat" + earlier},
        // Derived again from the new solve.
        {"derived again", h + at8 + "CalculateNodal(REAL_E);\nPrint(REAL_E);\n" + h + "Print(REAL_H);\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::OneCellGuide(2));
        dir.Write("guide.dat", generated + row.After);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (!row.Refusal.empty()) {
            e2e::ExpectRefused(r, WithLines(row.Refusal, e2e::LineCount(generated)));
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        // The fields printed last are those of the guide solved at 8 GHz alone.
        e2e::Scratch alone;
        tirvo_tools::WriteWaveguideCase(alone.Path("guide"), e2e::OneCellGuide(2));
        std::string main = generated;
        main.replace(main.find("ProblemFrequency"), main.find('\n', main.find("ProblemFrequency")) -
                                                         main.find("ProblemFrequency"),
                     "ProblemFrequency = 50265482457.43669;");
        alone.Write("guide.dat", main + h + "Print(REAL_H);\n");
        ASSERT_EQ(0, e2e::RunTirvo(alone, "guide").Status);
        for (const char* name : {"rE", "rH"}) {
            SCOPED_TRACE(name);
            EXPECT_GT(Peak(alone, name), 0.0);
            EXPECT_EQ(Peak(alone, name), Peak(dir, name));
        }
    }
}

// A property value that elements of the build took as it assembled them, given another value before
// the solve, is refused at its line: the system (and the solve's own back-transform of the contact
// pairs) has the value the elements took. The value they took given again runs as without it.
TEST(SolutionRecord, AValueTheBuildTookGivenAnotherBeforeTheSolveIsRefusedAtItsLine)
{
    // The generated guide: the permeability of its volume elements after them, in "-2.dat".
    {
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
        const std::string ports = e2e::ReadFile(dir.Path("guide-2.dat"));
        dir.Write("guide-2.dat", ports + "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 2.0;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, "\"PROPERTIES[1]\" at line " + std::to_string(e2e::LineCount(ports) + 1) +
                                  " of guide-2.dat: the elements of property id 1 took another value of its mu_real "
                                  "when the build assembled them (the first at line 2 of guide-1.dat), and the system "
                                  "is solved with the values its elements took; give the property before the build "
                                  "start (\"ElementsGroup\" at line " +
                                  std::to_string(e2e::LineOf(dir, "guide.dat", "ElementsGroup")) +
                                  " of guide.dat), or after the solve for the next build");
    }
    // A dielectric slab across the guide tied by contact statements: its permittivity after the
    // elements, at the end of "-2.dat" or before the solve.
    const BoxGuide slab = ContactSlab(2.5);
    e2e::Scratch reference;
    WriteBoxGuide(reference, "box", slab, "Bi_Conjugate_Gradient", 10e9, 1e-10);
    const e2e::RunResult expected = e2e::RunTirvo(reference, "box");
    ASSERT_EQ(0, expected.Status) << expected.Err;
    struct Row {
        const char* Script;
        std::string Text;
        bool Refused;
    };
    const Row rows[] = {
        {"box-2.dat", "PROPERTIES[4].REAL_ELECTRIC_PERMITTIVITY = 6.0;\n", true},
        {"box-5.dat", "PROPERTIES[4].REAL_ELECTRIC_PERMITTIVITY = 6.0;\n", true},
        {"box-5.dat", "PROPERTIES[4].REAL_ELECTRIC_PERMITTIVITY = 2.5;\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Script) + ": " + row.Text);
        e2e::Scratch dir;
        WriteBoxGuide(dir, "box", slab, "Bi_Conjugate_Gradient", 10e9, 1e-10);
        std::string script = e2e::ReadFile(dir.Path(row.Script));
        // At the end of the port faces, or before the solve.
        const std::size_t at = std::string(row.Script) == "box-2.dat" ? script.size() : script.find("Guide.Solve");
        const int line = e2e::LineCount(script.substr(0, at)) + 1;
        script.insert(at, row.Text);
        dir.Write(row.Script, script);
        const e2e::RunResult r = e2e::RunTirvo(dir, "box");
        if (row.Refused) {
            e2e::ExpectRefused(r, "\"PROPERTIES[4]\" at line " + std::to_string(line) + " of " + row.Script +
                                      ": the elements of property id 4 took another value of its epsilon_real");
            EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(Blocks(expected.Out, "Reflection", "Energy"), Blocks(r.Out, "Reflection", "Energy"));
    }
}

// After a sweep nothing is open to a build until the next build start: the contact statements of
// the next build, read again after the sweep, take nothing for it, and a new permittivity of the
// slab given then gives the S-parameters of a run with it from the start.
TEST(SolutionRecord, ContactStatementsAfterASweepTakeNothingForTheNextBuild)
{
    e2e::Scratch reference;
    WriteBoxGuide(reference, "box", ContactSlab(6.0), "Bi_Conjugate_Gradient", 10e9, 1e-10);
    const e2e::RunResult expected = e2e::RunTirvo(reference, "box");
    ASSERT_EQ(0, expected.Status) << expected.Err;

    e2e::Scratch dir;
    WriteBoxGuide(dir, "box", ContactSlab(2.5), "Bi_Conjugate_Gradient", 10e9, 1e-10);
    dir.Write("box.dat", e2e::ReadFile(dir.Path("box.dat")) +
                             "ProblemType = CreateHONodes;\nProblemType = MakeContact;\n"
                             "PROPERTIES[4].REAL_ELECTRIC_PERMITTIVITY = 6.0;\nElementsGroup = Guide;\n"
                             "ProblemType = Build;\n");
    ExpectLastBuildAsAlone(expected, e2e::RunTirvo(dir, "box"), 2);
}

// A property id that no element of the solve took (one only projection faces use) is no part of
// what the solve was solved on: moved from one inside plane to another after the solve, it
// measures the wave at each in turn, one quarter of a guide wavelength of phase apart.
TEST(SolutionRecord, AProjectionOnlyIdMovesBetweenInsidePlanesAfterTheSolve)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(2);
    guide.nz = 4;
    guide.L = 0.02;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    // Port 2 at z = 5 mm, given before the solve.
    main.insert(main.find("ElementsGroup"), "PROPERTIES[4].COMPLEX_IBC = [2, 0.0];\nPROPERTIES[4].COMPLEX_IBC_2o = [0.0, "
                                            "0.005];\nPROPERTIES[4].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.005, 0.02286, "
                                            "0.0, 0.005];\n");
    // The faces of port 0, and those of the plane k layers of 6 nodes further.
    std::string port0, planes[3];
    for (const std::string& line : e2e::Lines(LinesStarting(dir, "guide-2.dat", "RWP("))) {
        if (line.find(", 2);") == std::string::npos)
            continue;
        port0 += "P" + line + "\n";
        int a, b, c;
        ASSERT_EQ(3, std::sscanf(line.c_str(), "RWP(%d, %d, %d", &a, &b, &c));
        for (int k = 1; k <= 2; ++k)
            planes[k] += "PRWP(" + std::to_string(a + 6 * k) + ", " + std::to_string(b + 6 * k) + ", " +
                         std::to_string(c + 6 * k) + ", 4);\n";
    }
    main += port0 + planes[1] + "ProblemType = Project;\n" +
            "PROPERTIES[4].COMPLEX_IBC_2o = [0.0, 0.01];\nPROPERTIES[4].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.01, "
            "0.02286, 0.0, 0.01];\n" +
            port0 + planes[2] + "ProblemType = Project;\n";
    dir.Write("guide.dat", main);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    const std::vector<std::string> inside = Blocks(r.Out, "Transmision (2)", "\n");
    ASSERT_EQ(2u, inside.size()) << r.Out;
    double magnitude[2], phase[2];
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(2, std::sscanf(inside[k].c_str(), "Transmision (2): (%*s dB) %lf %lf", &magnitude[k], &phase[k]));
    // The empty guide carries the wave unchanged: |S| near 1 at both planes, the phase grown by
    // beta 5 mm (beta = 157.9 rad/m at 10 GHz in this guide).
    EXPECT_NEAR(1.0, magnitude[0], 0.01);
    EXPECT_NEAR(1.0, magnitude[1], 0.01);
    EXPECT_NEAR(157.9 * 0.005, phase[1] - phase[0], 0.05);
}

// Walls given since the solve are no walls of its solution, and projections of it pass them; the
// next build is built with them, and a port face of its own that is a wall is refused. Port 0's
// faces walled after the solve, then a new build projecting port 1 only: refused at the port face
// (built with the walls, |S21| would be 0.0268 where the open guide gives 0.9956).
TEST(SolutionRecord, WallsGivenSinceTheSolveAreWallsOfTheNextBuild)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
    std::string walls, port1;
    for (const std::string& line : e2e::Lines(LinesStarting(dir, "guide-2.dat", "RWP("))) {
        if (line.find(", 2);") != std::string::npos)
            walls += "PEC = Wall([" + line.substr(4, line.find(", 2);") - 4) + "]);\n";
        else
            port1 += "P" + line + "\n";
    }
    std::string solve = e2e::ReadFile(dir.Path("guide-5.dat"));
    solve = solve.substr(0, solve.find("PRWP")) + port1;
    dir.Write("guide-5.dat", solve);
    const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    dir.Write("guide.dat", main + walls + "ElementsGroup = Guide;\nProblemType = Build;\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    e2e::ExpectRefused(r, "RWP at line 2 of guide-2.dat: the port face (1, 2, 5) with property id 2 is a PEC face too, "
                          "given by PEC at line " +
                              std::to_string(e2e::LineCount(main) + 1) + " of guide.dat");
}

// The origin of a port is the data its projection takes (COMPLEX_IBC_2o holds its y and z): in a
// guide along x, port 1's origin moved after the solve to the opposite corner of its rectangle is
// refused (read with it, |S21| would be 0.00314 for 0.995615).
TEST(SolutionRecord, APortOriginMovedAfterTheSolveIsRefusedByItsProjections)
{
    BoxGuide guide(BoxTetMesh(4, 2, 2, 0.03, 0.01016, 0.02286), 0, 2, 1);
    guide.WallAxes = {1, 2};
    e2e::Scratch dir;
    WriteBoxGuide(dir, "box", guide, "Bi_Conjugate_Gradient", 10e9, 1e-10);
    std::string projections;
    for (const std::string& line : e2e::Lines(LinesStarting(dir, "box-5.dat", "PRWP(")))
        projections += line + "\n";
    const std::string main = e2e::ReadFile(dir.Path("box.dat"));
    dir.Write("box.dat", main + "PROPERTIES[3].COMPLEX_IBC_2o = [0.01016, 0.02286];\n" + projections +
                             "ProblemType = Project;\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "box");
    e2e::ExpectRefused(r, " would read the solution with the COMPLEX_IBC_2o of property id 3, which "
                          "\"PROPERTIES[3].COMPLEX_IBC_2o\" at line " +
                              std::to_string(e2e::LineCount(main) + 1) + " of box.dat changed after the solve");
}

} // namespace
