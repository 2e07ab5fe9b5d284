// What a run says about input that it accepts but that is most likely a mistake, and the console
// lines that must not mislead.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace
{

// A misspelt "ProblemType" word and a comment that is never closed are not errors: the run goes on
// exactly as without them, with one warning line on standard error that points at the mistake.
TEST(Console, TyposWarnOnStandardErrorAndChangeNothingElse)
{
    const std::string nodes = "No[1] = P(0, 0, 0);\nNo[2] = P(1, 0, 0);\nNo[3] = P(0, 1, 0);\nNo[4] = P(0, 0, 1);\n";
    const std::string main = nodes + "ProblemType = 1st;\nProblemType = PrintHOMesh;\n";
    const std::string elements = "VE(1, 2, 3, 4, 1);\n";

    e2e::Scratch plain;
    plain.Write("case.dat", main);
    plain.Write("case-1.dat", elements);
    const e2e::RunResult reference = e2e::RunTirvo(plain, "case");
    ASSERT_EQ(0, reference.Status) << reference.Err;
    ASSERT_EQ("", reference.Err);

    struct Case {
        const char* Name;
        std::string Main;
        std::string Script1;
        std::string Warning;
    };
    const Case cases[] = {
        {"unknown word", "ProblemType = Biuld;\n" + main, elements, "Warning! Unknown ProblemType ignored: Biuld\n"},
        {"unclosed comment", main, elements + "\n/* VE(1, 2, 3, 4, 2);\n*\n/",
         "Warning! Comment opened in line 3 of case-1.dat is not closed: the rest of the script is skipped.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        dir.Write("case.dat", c.Main);
        dir.Write("case-1.dat", c.Script1);
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        EXPECT_EQ(0, r.Status);
        EXPECT_EQ(reference.Out, r.Out);
        EXPECT_EQ(c.Warning, r.Err);
    }
}

// A solver chosen before anything was built took no building time.
TEST(Console, SolverBeforeAnyBuildReportsNoBuildingTime)
{
    e2e::Scratch dir;
    dir.Write("case.dat", "LinearSolver Diagonal = Bi_Conjugate_Gradient(100, 10, 0.001);\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "case");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("TIRVO analysis started...\n\nReading nodes...\nBuilding finished in 0 seconds.\n\n\n"
              "TIRVO analysis finished.\n",
              r.Out);
}

} // namespace
