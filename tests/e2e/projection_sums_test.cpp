// Port projection sums and field integral sums belong to the solve they measured. Sums that no
// report used ("Project" or the end of a sweep step) are dropped with a warning at the next build
// start, or at the next solve when they were taken after a build start, so that S and the integrals
// are those of one build only; a report uses its sums up.
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

const char* const kTenGHz = "62831853071.7959";
const char* const kEightGHz = "50265482457.43669";

using e2e::LineCount;
using e2e::LineOf;

// The lines of standard output that start with one of `keys`: by default, those that report
// S-parameters and field integrals.
std::string ReportLines(const std::string& out,
                        std::initializer_list<const char*> keys = {"Frequency :", "Reflection", "Transmision", "Energy",
                                                                   "Volume [", "Surface [", "intVol", "intSurf"})
{
    std::string lines;
    for (const std::string& line : e2e::Lines(out))
        for (const char* key : keys)
            if (line.compare(0, std::string(key).size(), key) == 0)
                lines += line + "\n";
    return lines;
}

// The lines that report field integrals.
std::string IntegralLines(const std::string& out)
{
    return ReportLines(out, {"Volume [", "Surface [", "intVol", "intSurf"});
}

// The regions of the integrals: 1 for the guide's tetrahedra, 2 for its port faces.
const char* const kRegions = "PROPERTIES[7].COMPLEX_IBC = [1];\nPROPERTIES[8].COMPLEX_IBC = [2];\n";

// The stages that derive H and J from the last solve, which the integrals read.
const char* const kDerive = "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n"
                            "ProblemType = CalculateJ;\n";

// The integration statements of the guide in `dir`: a "PVIE" for each tetrahedron, a "PSIE" for each
// port face.
std::string Integrals(const e2e::Scratch& dir)
{
    std::string text;
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide-1.dat"))))
        if (line.compare(0, 3, "VE(") == 0)
            text += "PVIE" + line.substr(2, line.rfind(',') - 1) + " 7);\n";
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide-2.dat"))))
        if (line.compare(0, 4, "RWP(") == 0)
            text += "PSIE" + line.substr(3, line.rfind(',') - 2) + " 8);\n";
    return text;
}

// The report lines of the small guide built alone at `hz`, with "Project" after its build, and
// with its field integrals before it when `integrals`.
std::string AloneAt(double hz, bool integrals = false)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
    guide.frequency = hz;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    if (integrals) {
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.rfind("ProblemType = Project;\n"), kRegions + std::string(kDerive) + Integrals(dir));
        dir.Write("guide.dat", main);
    }
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    if (integrals) {
        // The guide's volume, 22.86 mm x 10.16 mm x 10 mm.
        EXPECT_NE(std::string::npos, r.Out.find("Volume [1]: 2.32258e-06 m^3")) << r.Out;
    }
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

// A report holds the S of the ports projected since the last report only: a later build that
// projects port 0 alone prints no transmission (it printed the earlier build's S21, 0.924715 at
// 10 GHz in an 8 GHz report, and counted it in the energy).
TEST(ProjectionSums, AReportHoldsOnlyThePortsItsOwnProjectionsReach)
{
    const std::string tenAlone = AloneAt(10e9);
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    // The projections of port 1 (property id 3) leave the solve's script for the first build's
    // "Project" alone.
    std::string fifth, portOne;
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide-5.dat"))))
        (line.compare(0, 4, "PRWP") == 0 && line.find(", 3);") != std::string::npos ? portOne : fifth) += line + "\n";
    ASSERT_NE("", portOne);
    dir.Write("guide-5.dat", fifth);
    std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    main.insert(main.rfind("ProblemType = Project;\n"), portOne);
    dir.Write("guide.dat", main + "ProblemFrequency = " + kEightGHz +
                               ";\nElementsGroup = Guide;\nProblemType = Build;\nProblemType = Project;\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    const std::string report = ReportLines(r.Out);
    ASSERT_EQ(0u, report.find(tenAlone)) << report;
    const std::string second = report.substr(tenAlone.size());
    EXPECT_EQ(0u, second.find("Frequency : 8e+09\nReflection")) << second;
    EXPECT_EQ(std::string::npos, second.find("Transmision")) << second;
}

// The field integrals of two builds, each with its integration statements: the first build's sums
// are dropped at the second build start when no "Project" printed them (without that, one "Project"
// at the end printed the sums of both builds, the guide's volume twice), and at the solve when they
// were taken after a build start (without that, the build's own statements were refused as given
// twice). The report is that of each build alone, and the warning names the first statement of the
// dropped sums, their number, their frequency and where they are dropped.
TEST(IntegralSums, SumsOfAnEarlierBuildNeverReachAnotherBuildsIntegrals)
{
    const std::string tenAlone = AloneAt(10e9, true), eightAlone = AloneAt(8e9, true);
    ASSERT_NE(std::string::npos, tenAlone.find("intVolEy = ")) << tenAlone;
    ASSERT_NE(tenAlone, eightAlone);

    // 8 GHz with its integrals and no "Project", then 10 GHz with its integrals and one "Project".
    {
        SCOPED_TRACE("unused sums at the next build start");
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
        guide.frequency = 8e9;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        const std::string integrals = Integrals(dir);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.erase(main.rfind("ProblemType = Project;\n"));
        main += kRegions + std::string(kDerive);
        const int first = LineCount(main) + 1;
        main += integrals;
        const int start = LineCount(main) + 2;
        dir.Write("guide.dat", main + "ProblemFrequency = " + kTenGHz + ";\nElementsGroup = Guide;\nProblemType = "
                                   "Build;\n" + kDerive + integrals + "ProblemType = Project;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(tenAlone, ReportLines(r.Out));
        EXPECT_NE(std::string::npos,
                  r.Err.find("Warning! The field integral sums of the " + std::to_string(LineCount(integrals)) +
                             " integration statements from PVIE at line " + std::to_string(first) +
                             " of guide.dat on, measured on the solution at 8e+09 Hz, were never reported and are "
                             "dropped at the build start (ElementsGroup at line " +
                             std::to_string(start) + " of guide.dat)"))
            << r.Err;
    }
    // 10 GHz reported, then its solution integrated again after the next build start (one "PSIE"),
    // and an 8 GHz build with its own integrals.
    {
        SCOPED_TRACE("sums taken after a build start, at its solve");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        const std::string integrals = Integrals(dir);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.rfind("ProblemType = Project;\n"), kRegions + std::string(kDerive) + integrals);
        const int psie = LineCount(main) + 2;
        dir.Write("guide.dat", main + "ElementsGroup = Guide;\n" + integrals.substr(integrals.find("PSIE")) +
                                   "ProblemFrequency = " + kEightGHz + ";\nProblemType = Build;\n" + kDerive +
                                   integrals + "ProblemType = Project;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(tenAlone + eightAlone, ReportLines(r.Out));
        EXPECT_NE(std::string::npos,
                  r.Err.find("Warning! The field integral sums of the 8 integration statements from PSIE at line " +
                             std::to_string(psie) +
                             " of guide.dat on, measured on the solution at 1e+10 Hz, were never reported and are "
                             "dropped at the solve (Solve at line " +
                             std::to_string(LineOf(dir, "guide-5.dat", ".Solve(")) + " of guide-5.dat)"))
            << r.Err;
    }
}

// "Project" prints the integrals of its build and leaves them for a later report of the same
// build and for the end of a sweep's frequency: a second "Project" prints them again, the next build
// start lets them go without a warning (they were reported), and a sweep whose solve script ends
// with "Project" still writes its V1.dat, byte for byte that of the sweep without it (taking them
// away at "Project" left the report file unwritten without a word).
TEST(IntegralSums, AReportLeavesTheSumsToItsBuild)
{
    const std::string ten = IntegralLines(AloneAt(10e9, true)), eight = IntegralLines(AloneAt(8e9, true));
    {
        SCOPED_TRACE("single-frequency builds");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        const std::string integrals = Integrals(dir);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.rfind("ProblemType = Project;\n"), kRegions + std::string(kDerive) + integrals);
        dir.Write("guide.dat", main + "ProblemType = Project;\nProblemFrequency = " + kEightGHz +
                                   ";\nElementsGroup = Guide;\nProblemType = Build;\n" + kDerive + integrals +
                                   "ProblemType = Project;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        EXPECT_EQ(ten + ten + eight, IntegralLines(r.Out));
    }
    std::string reports[2];
    for (bool project : {false, true})
    {
        SCOPED_TRACE(project ? "a sweep with Project" : "a sweep");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1, true));
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.find("ElementsGroup"), kRegions);
        dir.Write("guide.dat", main);
        dir.Write("guide-5.dat", e2e::ReadFile(dir.Path("guide-5.dat")) + kDerive + Integrals(dir) +
                                     (project ? "ProblemType = Project;\n" : ""));
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        reports[project] = e2e::ReadFile(dir.Path("V1.dat"));
    }
    EXPECT_NE(std::string::npos, reports[0].find("E")) << reports[0];
    EXPECT_EQ(reports[0], reports[1]);
}

// Sums that no report prints are dropped with a warning that names the first statement no report
// printed and their number: at the end of the run as at a build start. Projections after the last
// solve without a "Project" used to end with the run unseen. Integrals given after a "Project" are
// counted from the first of them: after a "Project" of 24 "PVIE" sums, 8 "PSIE" sums were told as
// "the 32 integration statements from PVIE ... on".
TEST(DroppedSums, SumsThatNoReportPrintedAreNamedWhenDropped)
{
    struct Case {
        const char* Name;
        bool Integrals;     // "PVIE" sums, a "Project", then "PSIE" sums; otherwise no "Project"
        bool NextBuild;     // an 8 GHz build (with its "Project") follows
        const char* Where;  // "the end of the run", or the build start of the next build
    };
    const Case cases[] = {
        {"projections after the last solve", false, false, "the end of the run"},
        {"integrals after a report, at the end of the run", true, false, "the end of the run"},
        {"integrals after a report, at the next build start", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        const std::string integrals = Integrals(dir);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.erase(main.rfind("ProblemType = Project;\n"));
        int first = LineOf(dir, "guide-5.dat", "PRWP");
        if (c.Integrals) {
            const std::size_t psie = integrals.find("PSIE");
            main += kRegions + std::string(kDerive) + integrals.substr(0, psie) + "ProblemType = Project;\n";
            first = LineCount(main) + 1;
            main += integrals.substr(psie);
            ASSERT_EQ(24, LineCount(integrals.substr(0, psie)));
        }
        std::string where = c.Where;
        if (c.NextBuild) {
            where = "the build start (ElementsGroup at line " + std::to_string(LineCount(main) + 2) + " of guide.dat)";
            main += "ProblemFrequency = " + std::string(kEightGHz) +
                    ";\nElementsGroup = Guide;\nProblemType = Build;\nProblemType = Project;\n";
        }
        dir.Write("guide.dat", main);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        const std::string sums =
            c.Integrals ? "field integral sums of the 8 integration statements from PSIE at line " + std::to_string(first) +
                              " of guide.dat on"
                        : "port projection sums of the 8 projection statements from PRWP at line " +
                              std::to_string(first) + " of guide-5.dat on";
        EXPECT_EQ(0u, r.Err.find("Warning! The " + sums + ", measured on the solution at 1e+10 Hz, were never " +
                                 (c.Integrals ? "reported" : "turned into S-parameters") + " and are dropped at " +
                                 where + ": "))
            << r.Err;
        EXPECT_EQ(std::string::npos, r.Err.find("Warning!", 1)) << "warned more than once: " << r.Err;
    }
}
