// Stages and statements run through the real binary: the result mesh of "PrintHOMesh", operations
// that are not available yet, and statements that keep their own operands inside blocks and loops.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const std::string kTwoTets =
    "No[1] = P(0, 0, 0);\nNo[2] = P(1, 0, 0);\nNo[3] = P(0, 1, 0);\nNo[4] = P(0, 0, 1);\nNo[5] = P(1, 1, 1);\n";

TEST(Stages, PrintHOMeshWritesTheLinearMesh)
{
    e2e::Scratch dir;
    dir.Write("case.dat", kTwoTets + "ProblemType = 1st;\nProblemType = PrintHOMesh;\nProblemType = PrintHOMesh;\n");
    dir.Write("case-1.dat", "VE(1, 2, 3, 4, 7);\nVE(2, 3, 4, 5, 8);\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "case");
    ASSERT_EQ(0, r.Status) << r.Out << r.Err;
    EXPECT_EQ("", e2e::MissingInSequence(r.Out, {"Printing result mesh...\n", "Result mesh printed.\n\n",
                                                 "Printing result mesh...\n", "Result mesh printed.\n\n",
                                                 "TIRVO analysis finished.\n"}))
        << r.Out;

    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("case.kempet.res"));
    // Each stage writes the mesh again, its elements numbered from 1.
    ASSERT_EQ(2u, results.meshes.size());
    for (const vyx_reader::Mesh& mesh : results.meshes) {
        EXPECT_EQ(4, mesh.nodes_per_element);
        EXPECT_EQ(5u, mesh.node_ids.size());
        EXPECT_EQ(1.0f, mesh.coordinates.at(5)[2]);
        ASSERT_EQ(2u, mesh.elements.size());
        EXPECT_EQ(1, mesh.elements[0].id);
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), mesh.elements[0].nodes);
        EXPECT_EQ(7, mesh.elements[0].material);
        EXPECT_EQ(2, mesh.elements[1].id);
        EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), mesh.elements[1].nodes);
        EXPECT_EQ(8, mesh.elements[1].material);
    }
}

TEST(Stages, OperationsNotAvailableYetAreRefused)
{
    struct Case {
        const char* Main;
        const char* First; // case-1.dat
    };
    const Case cases[] = {
        {"ProblemType = FindSing3L;", "VE(1, 2, 3, 4, 1);"},
        {"ProblemType = FindSing2L;", "VE(1, 2, 3, 4, 1);"},
        {"ProblemType = CalculateH;", "VE(1, 2, 3, 4, 1);"},
        {"ProblemType = CalculateJ;", "VE(1, 2, 3, 4, 1);"},
        {"ProblemType = CalculateJouleHeating;", "VE(1, 2, 3, 4, 1);"},
        {"ProblemType = 2nd; ProblemType = CreateHONodes; ProblemType = PrintHOMesh;", "VE(1, 2, 3, 4, 1);"},
        {"CE = C([1, 2]);", ""},
        {"CCN = C([1, 2, 3]);", ""},
        {"PBC(1, 2, 3, 1, 1);", ""},
        {"PVIE(1, 2, 3, 4, 1);", ""},
        {"PSIE(1, 2, 3, 1);", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Main);
        e2e::Scratch dir;
        dir.Write("case.dat", kTwoTets + "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1;\nProblemType = 1st;\n" + c.Main + "\n");
        dir.Write("case-1.dat", c.First);
        dir.Write("case-2.dat", "");
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        EXPECT_EQ(1, r.Status);
        EXPECT_NE(std::string::npos, r.Err.find("not available yet")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        // What was written before the refusal stays readable.
        EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")));
    }
}

// Console lines of the scattering parameters.
std::string SLines(const std::string& out)
{
    std::string lines;
    std::size_t at = out.find("Frequency : ");
    while (at != std::string::npos) {
        const std::size_t end = out.find("Energy: ", at);
        lines += out.substr(at, end - at);
        at = out.find("Frequency : ", end);
    }
    return lines;
}

TEST(Stages, StatementsInBlocksAndLoopsKeepTheirOperands)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 1;
    c.nz = 2;
    c.order = 1;

    e2e::Scratch plain;
    tirvo_tools::WriteWaveguideCase(plain.Path("guide"), c);
    const e2e::RunResult reference = e2e::RunTirvo(plain, "guide");
    ASSERT_EQ(0, reference.Status) << reference.Err;
    ASSERT_NE("", SLines(reference.Out));

    // The same volume elements and port faces, each script wrapped into one block; the solver is
    // chosen by a statement that runs twice in a loop.
    e2e::Scratch wrapped;
    tirvo_tools::WriteWaveguideCase(wrapped.Path("guide"), c);
    for (const char* suffix : {"-1.dat", "-2.dat"}) {
        const std::string name = wrapped.Path(std::string("guide") + suffix);
        wrapped.Write(std::string("guide") + suffix, "{\n" + e2e::ReadFile(name) + "}\n");
    }
    std::string solve = e2e::ReadFile(wrapped.Path("guide-5.dat"));
    const std::size_t solver = solve.find("LinearSolver");
    solve.insert(solver, "for (PHASE = 0; PHASE < 2; PHASE = PHASE + 1) ");
    wrapped.Write("guide-5.dat", solve);
    const e2e::RunResult r = e2e::RunTirvo(wrapped, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(SLines(reference.Out), SLines(r.Out));
    EXPECT_EQ("", e2e::MissingInSequence(r.Out, {"Building finished in ", "Building finished in ",
                                                 "Iterative solver: Bi-Conjugate Gradient\n",
                                                 "Preconditioner  : Diagonal\n"}))
        << r.Out;
}

} // namespace
