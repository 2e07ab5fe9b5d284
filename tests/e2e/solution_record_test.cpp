// What reads a solution reads the values of its solve, with what the solve was solved on: after a
// release of the high-order nodes holding solved values ("CreateHONodes", "CreateQHONodes") or a
// property it takes given another value since the solve, it refuses, naming the change; a build
// start leaves the solved values alone, and whatever changed nothing a reader takes leaves its
// results those of the solve.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/order_change_case.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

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
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        const std::vector<std::string> reports = Blocks(r.Out, row.Between, row.Until);
        ASSERT_EQ(2u, reports.size()) << r.Out;
        EXPECT_EQ(reports[0], reports[1]);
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
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    const std::vector<std::string> want = Blocks(expected.Out, "Reflection", "Energy");
    const std::vector<std::string> got = Blocks(r.Out, "Reflection", "Energy");
    ASSERT_EQ(1u, want.size());
    ASSERT_EQ(2u, got.size());
    EXPECT_NE(want[0], got[0]);
    EXPECT_EQ(want[0], got[1]);
}

} // namespace
