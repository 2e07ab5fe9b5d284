// Misuse of the result mesh of "PrintHOMesh" is refused like any bad input, and the results file
// stays a complete, readable file holding what was written before the refusal. A run writes its
// results file anew.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"

namespace
{

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(ResultMesh, MisuseIsRefusedAndTheFileStaysReadable)
{
    const std::string start = "No[1] = P(0, 0, 0);\nNo[2] = P(1, 0, 0);\nNo[3] = P(0, 1, 0);\nNo[4] = P(0, 0, 1);\n"
                              "ProblemType = 1st;\nProblemType = PrintHOMesh;\n";
    const std::string element = "VE(1, 2, 3, 4, 1);\n";
    struct Case {
        const char* Name;
        std::string AfterStage; // case.dat, after the stage
        std::string Script1;    // case-1.dat
        std::string Script3;    // case-3.dat
        std::string Cause;
        bool MeshPrinted;       // the stage itself succeeded
    };
    const Case cases[] = {
        // The stage's flag stays raised after its mesh is closed.
        {"element after the stage", element, element, "", "result mesh element 2 can't be written: no result mesh is open",
         true},
        {"stage started from its own script", "", element + "ProblemType = PrintHOMesh;\n", "",
         "stage PrintHOMesh would read case-1.dat again", false},
        {"stage started through another script", "", element + "ProblemType = MakeContact;\n",
         "ProblemType = PrintHOMesh;\n", "stage PrintHOMesh would read case-1.dat again", false},
        {"result printed inside the mesh", "", element + "Print(REAL_E);\n", "",
         "result rE can't be written while the result mesh is open", false},
        {"failure inside the stage", "", element + "VE(1, 2, 3, 9, 1);\n", "", "node 9", false},
    };
    // Checks one case; a failed assertion ends only that case.
    auto check = [&](const Case& c) {
        e2e::Scratch dir;
        dir.Write("case.dat", start + c.AfterStage);
        dir.Write("case-1.dat", c.Script1);
        dir.Write("case-3.dat", c.Script3);
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        e2e::ExpectRefused(r, c.Cause);
        EXPECT_EQ(1u, Count(r.Out, "Printing result mesh...\n")) << r.Out;
        EXPECT_EQ(c.MeshPrinted ? 1u : 0u, Count(r.Out, "Result mesh printed.")) << r.Out;

        // The mesh holds the element written before the refusal, and nothing else was written.
        vyx_reader::ResultsFile results;
        ASSERT_NO_THROW(results = vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")));
        EXPECT_TRUE(results.results.empty());
        ASSERT_EQ(1u, results.meshes.size());
        ASSERT_EQ(1u, results.meshes[0].elements.size());
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), results.meshes[0].elements[0].nodes);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        check(c);
    }
}

// The mesh stores its coordinates as 32-bit floats. A guide scaled by 1e41 (its frequency by 1e-41)
// is refused at its linearised second-order mesh, naming the first node beyond the largest float,
// and nothing of the mesh is written; scaled by 1e30 it fits, and gives the S-parameters of the
// guide at its own size.
TEST(ResultMesh, CoordinatesBeyondTheFilesFloatsAreRefused)
{
    auto run = [](const e2e::Scratch& dir, double scale) {
        tirvo_tools::WaveguideCase c = e2e::SmallGuide(2);
        c.a *= scale;
        c.b *= scale;
        c.L *= scale;
        c.frequency /= scale;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const std::string build = "ProblemType = Build;\n";
        main.replace(main.find(build), build.size(), build + "ProblemType = PrintHOMesh;\n");
        dir.Write("guide.dat", main);
        return e2e::RunTirvo(dir, "guide");
    };
    auto reflection = [](const std::string& out) {
        const std::size_t at = out.find("Reflection");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    e2e::Scratch own;
    const e2e::RunResult sized = run(own, 1.0);
    ASSERT_EQ(0, sized.Status) << sized.Err;

    e2e::Scratch huge;
    const e2e::RunResult refused = run(huge, 1e41);
    e2e::ExpectRefused(refused, "PrintHOMesh: at node 2 the x coordinate is 1.143e+39, which does not fit the "
                                "results file's 32-bit floats (largest 3.40282e+38)");
    EXPECT_EQ(0u, Count(refused.Out, "Printing result mesh...")) << refused.Out;
    EXPECT_TRUE(vyx_reader::ReadResultsFile(huge.Path("guide.kempet.res")).meshes.empty());

    e2e::Scratch large;
    const e2e::RunResult fits = run(large, 1e30);
    ASSERT_EQ(0, fits.Status) << fits.Err;
    EXPECT_EQ(reflection(sized.Out), reflection(fits.Out));
    const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(large.Path("guide.kempet.res"));
    ASSERT_EQ(1u, file.meshes.size());
    EXPECT_EQ(static_cast<float>(0.01143e30), file.meshes[0].coordinates.at(2)[0]);
}

// The results file is truncated as it is opened: a shorter run after a longer one under the same
// case name leaves none of the longer run's bytes behind its own.
TEST(ResultsFile, AShorterRunAfterALongerOneLeavesNoneOfTheOldBytes)
{
    const std::string nodes = "No[1] = P(0, 0, 0);\nNo[2] = P(1, 0, 0);\nNo[3] = P(0, 1, 0);\nNo[4] = P(0, 0, 1);\n"
                              "ProblemType = 1st;\n";
    e2e::Scratch dir, alone;
    for (const e2e::Scratch* d : {&dir, &alone})
        d->Write("case-1.dat", "VE(1, 2, 3, 4, 1);\n");
    dir.Write("case.dat", nodes + "ProblemType = PrintHOMesh;\n");
    ASSERT_EQ(0, e2e::RunTirvo(dir, "case").Status);
    const std::string longer = e2e::ReadFile(dir.Path("case.kempet.res"));

    dir.Write("case.dat", nodes);
    alone.Write("case.dat", nodes);
    ASSERT_EQ(0, e2e::RunTirvo(dir, "case").Status);
    ASSERT_EQ(0, e2e::RunTirvo(alone, "case").Status);
    const std::string shorter = e2e::ReadFile(alone.Path("case.kempet.res"));
    ASSERT_LT(shorter.size(), longer.size());
    EXPECT_EQ(shorter, e2e::ReadFile(dir.Path("case.kempet.res")));
}

} // namespace
