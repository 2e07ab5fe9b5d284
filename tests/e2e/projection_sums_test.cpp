// Port projection sums belong to the solve they measured. Sums that no S-parameters used ("Project"
// or the end of a sweep step) are dropped with a warning at the next build start, or at the next
// solve when they were taken after a build start, so that S is that of one build only.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

const char* const kTenGHz = "62831853071.7959";
const char* const kEightGHz = "50265482457.43669";

int LineCount(const std::string& text)
{
    int lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    return lines;
}

// The line of a script on which `text` first stands.
int LineOf(const e2e::Scratch& dir, const std::string& script, const std::string& text)
{
    const std::string s = e2e::ReadFile(dir.Path(script));
    return LineCount(s.substr(0, s.find(text))) + 1;
}

// The lines of standard output that report S-parameters.
std::string ReportLines(const std::string& out)
{
    std::string lines;
    for (const std::string& line : e2e::Lines(out))
        for (const char* key : {"Frequency :", "Reflection", "Transmision", "Energy"})
            if (line.compare(0, std::string(key).size(), key) == 0)
                lines += line + "\n";
    return lines;
}

// The report lines of the small guide built alone at `hz`, with "Project" after its build.
std::string AloneAt(double hz)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
    guide.frequency = hz;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    return ReportLines(r.Out);
}

} // namespace

// Two builds whose first projections reach no "Project": the first build's sums are dropped at the
// second build start (without that, one "Project" at the end printed S of both builds summed,
// S21 0.888516 where 10 GHz alone gives 0.924715). Projections taken between a build start and its
// solve measure the earlier solve: dropped at the solve (without that, the build's own projections
// were refused as given twice). Either way the report is that of each build alone, and the warning
// names the first statement of the dropped sums, their frequency and where they are dropped.
TEST(ProjectionSums, SumsOfAnEarlierBuildNeverReachAnotherBuildsS)
{
    const std::string tenAlone = AloneAt(10e9), eightAlone = AloneAt(8e9);
    ASSERT_NE(std::string::npos, tenAlone.find("Frequency : 1e+10\n")) << tenAlone;
    ASSERT_NE(std::string::npos, eightAlone.find("Frequency : 8e+09\n")) << eightAlone;

    // 8 GHz with its projections and no "Project", then 10 GHz and one "Project".
    {
        SCOPED_TRACE("unused sums at the next build start");
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
        guide.frequency = 8e9;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.erase(main.rfind("ProblemType = Project;\n"));
        const int start = LineCount(main) + 2;
        dir.Write("guide.dat", main + "ProblemFrequency = " + kTenGHz +
                                   ";\nElementsGroup = Guide;\nProblemType = Build;\nProblemType = Project;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(tenAlone, ReportLines(r.Out));
        EXPECT_NE(std::string::npos,
                  r.Err.find("Warning! The port projection sums of the 8 projection statements from PRWP at line " +
                             std::to_string(LineOf(dir, "guide-5.dat", "PRWP")) +
                             " of guide-5.dat on, measured on the solution at 8e+09 Hz, were never turned into "
                             "S-parameters and are dropped at the build start (ElementsGroup at line " +
                             std::to_string(start) + " of guide.dat)"))
            << r.Err;
    }
    // 10 GHz reported, then its solution projected again after the next build start, and an 8 GHz
    // build with its own projections.
    {
        SCOPED_TRACE("sums taken after a build start, at its solve");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        const std::string fifth = e2e::ReadFile(dir.Path("guide-5.dat"));
        std::string projections;
        for (const std::string& line : e2e::Lines(fifth))
            if (line.compare(0, 4, "PRWP") == 0)
                projections += line + "\n";
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const int first = LineCount(main) + 2;
        dir.Write("guide.dat", main + "ElementsGroup = Guide;\n" + projections + "ProblemFrequency = " + kEightGHz +
                                   ";\nProblemType = Build;\nProblemType = Project;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(tenAlone + eightAlone, ReportLines(r.Out));
        EXPECT_NE(std::string::npos,
                  r.Err.find("Warning! The port projection sums of the 8 projection statements from PRWP at line " +
                             std::to_string(first) +
                             " of guide.dat on, measured on the solution at 1e+10 Hz, were never turned into "
                             "S-parameters and are dropped at the solve (Solve at line " +
                             std::to_string(LineOf(dir, "guide-5.dat", ".Solve(")) + " of guide-5.dat)"))
            << r.Err;
    }
}
