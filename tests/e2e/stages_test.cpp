// Stages and statements run through the real binary: the result mesh of "PrintHOMesh", and
// statements that keep their own operands inside blocks and loops.
#include <set>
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

TEST(Stages, PrintHOMeshCutsHighOrderElements)
{
    // A quadratic element becomes 8 linear tetrahedra, a cubic one 27, numbered on through the
    // stage, all with the element's property as material and all its nodes used.
    struct Case {
        const char* Order;
        std::size_t Nodes;
        std::size_t Pieces;
    };
    const Case cases[] = {{"2nd", 10, 8}, {"3rd", 20, 27}, {"4th", 35, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Order);
        e2e::Scratch dir;
        dir.Write("case.dat", kTwoTets + "ProblemType = " + c.Order + ";\nProblemType = CreateHONodes;\nProblemType = PrintHOMesh;\n");
        dir.Write("case-1.dat", "VE(1, 2, 3, 4, 7);\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        ASSERT_EQ(0, r.Status) << r.Out << r.Err;
        const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("case.kempet.res"));
        ASSERT_EQ(1u, results.meshes.size());
        const vyx_reader::Mesh& mesh = results.meshes[0];
        EXPECT_EQ(5 + c.Nodes - 4, mesh.node_ids.size());
        ASSERT_EQ(c.Pieces, mesh.elements.size());
        std::set<int> used;
        for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
            EXPECT_EQ(static_cast<int>(e + 1), mesh.elements[e].id);
            EXPECT_EQ(7, mesh.elements[e].material);
            used.insert(mesh.elements[e].nodes.begin(), mesh.elements[e].nodes.end());
        }
        EXPECT_EQ(c.Nodes, used.size());
        EXPECT_EQ(0u, used.count(5));
        // The first piece sits at corner 0.
        EXPECT_EQ(1, mesh.elements[0].nodes[0]);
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
