// The frequency between builds. A build assembles and solves its system at one frequency; once its
// solve has run, a "ProblemFrequency" or "SweepFrequency" in its scripts sets the next build's
// frequency as the main script would, while what reads the solution keeps refusing another
// frequency than the solve's. A sweep's steps keep their own frequencies. Two frequencies within a
// relative 1e-9 are one frequency, and a refusal names both with the digits that tell them apart and
// the statements that set them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

using e2e::LineCount;
using e2e::LineOf;

// Appends `text` to a script and returns the line it starts on.
int Append(const e2e::Scratch& dir, const std::string& script, const std::string& text)
{
    const std::string s = e2e::ReadFile(dir.Path(script));
    dir.Write(script, s + text);
    return LineCount(s) + 1;
}

void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

// The lines of standard output that report results: each frequency and its scattering parameters.
std::string ReportLines(const std::string& out)
{
    std::string lines;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        for (const char* key : {"Frequency :", "Reflection", "Transmision", "Energy"})
            if (line.compare(0, std::string(key).size(), key) == 0)
                lines += line + "\n";
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// The main script's build (from its build start to its end) given once more, for a second build.
std::string SecondBuild(const e2e::Scratch& dir)
{
    const std::string s = e2e::ReadFile(dir.Path("guide.dat"));
    return s.substr(s.find("ElementsGroup"));
}

} // namespace

// A frequency or a sweep set at the end of CASE-5.dat, after the solve and the projections, is the
// next build's: two builds give what the same statement between them in the main script gives, the
// report lines, the report files and the results file alike. The statement runs again at the end of
// the second build (the sweep then given again inside its own sweep, which changes nothing).
TEST(FrequencyChange, AFrequencySetAfterTheSolveIsTheNextBuilds)
{
    struct Case {
        const char* Name;
        const char* Statement;
        std::vector<const char*> Frequencies; // the "Frequency :" lines of the two builds, in order
        std::vector<const char*> ReportFiles;
    };
    const Case cases[] = {
        {"a frequency", "ProblemFrequency = 69115038378.97549;\n", {"1e+10", "1.1e+10"}, {}},
        {"a sweep", "SweepFrequency = Band(56548667764.6163, 62831853071.7959, 6283185307.17959);\n",
         {"1e+10", "9e+09", "1e+10"}, {"S11.dat", "S12.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch inBuild, inMain;
        for (const e2e::Scratch* dir : {&inBuild, &inMain})
            tirvo_tools::WriteWaveguideCase(dir->Path("guide"), e2e::SmallGuide(1));
        Append(inBuild, "guide-5.dat", c.Statement);
        Append(inBuild, "guide.dat", SecondBuild(inBuild));
        Append(inMain, "guide.dat", c.Statement + SecondBuild(inMain));

        const e2e::RunResult r = e2e::RunTirvo(inBuild, "guide");
        const e2e::RunResult reference = e2e::RunTirvo(inMain, "guide");
        ASSERT_EQ(0, reference.Status) << reference.Err;
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(reference.Err, r.Err);
        EXPECT_EQ(ReportLines(reference.Out), ReportLines(r.Out)) << r.Out;
        std::vector<std::string> frequencies;
        for (const char* f : c.Frequencies)
            frequencies.push_back(std::string("Frequency : ") + f + "\n");
        EXPECT_EQ("", e2e::MissingInSequence(ReportLines(r.Out), frequencies)) << r.Out;
        for (const char* file : c.ReportFiles)
            EXPECT_EQ(e2e::ReadFile(inMain.Path(file)), e2e::ReadFile(inBuild.Path(file))) << file;
        EXPECT_EQ(e2e::ReadFile(inMain.Path("guide.kempet.res")), e2e::ReadFile(inBuild.Path("guide.kempet.res")));
    }
}

// A frequency statement refused where it would change what a system or a sweep measures, and the
// readers of a solution refusing the frequency set for the next build; each names the statements
// that set the two frequencies. %L is the line of the appended statement, %S the line of the main
// script's frequency or sweep.
TEST(FrequencyChange, AFrequencyThatWouldChangeWhatIsMeasuredIsRefusedNamingItsStatements)
{
    struct Case {
        const char* Name;
        bool Sweep;
        const char* Script; // the statement is appended to it
        const char* Statement;
        const char* Main;   // appended to the main script
        const char* Cause;
    };
    const Case cases[] = {
        {"the magnetic field after the frequency of the next build", false, "guide-5.dat",
         "ProblemFrequency = 69115038378.97549;\n", "ProblemType = CalculateH;\n",
         "would read at 1.1e+10 Hz (set by \"ProblemFrequency\" at line "
         "%L of guide-5.dat) the solution solved at 1e+10 Hz (set by \"ProblemFrequency\" at line %S of guide.dat); "
         "keep the frequency of the solve until everything that reads its solution has run"},
        {"a frequency after a sweep step's solve", true, "guide-5.dat", "ProblemFrequency = 69115038378.97549;\n", "",
         "\"ProblemFrequency\" in line %L of guide-5.dat: the frequency cannot change while the sweep of "
         "\"SweepFrequency\" at line %S of guide.dat runs; each step of a sweep is built, solved and reported at its "
         "own frequency"},
        {"another sweep inside a sweep", true, "guide-5.dat", "SweepFrequency = Band(1, 2, 1);\n", "",
         "\"SweepFrequency\" in line %L of guide-5.dat: the frequency cannot change while the sweep of "
         "\"SweepFrequency\" at line %S of guide.dat runs"},
        {"a frequency among the volume elements", false, "guide-1.dat", "ProblemFrequency = 69115038378.97549;\n", "",
         "\"ProblemFrequency\" in line %L of guide-1.dat: the frequency cannot change from 1e+10 Hz (set by "
         "\"ProblemFrequency\" at line %S of guide.dat) to 1.1e+10 Hz while the \"Build\" stage assembles its system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1, c.Sweep));
        const int set = LineOf(dir, "guide.dat", c.Sweep ? "SweepFrequency" : "ProblemFrequency");
        const int line = Append(dir, c.Script, c.Statement);
        Append(dir, "guide.dat", c.Main);
        std::string cause = c.Cause;
        ReplaceAll(cause, "%L", std::to_string(line));
        ReplaceAll(cause, "%S", std::to_string(set));
        e2e::ExpectRefused(e2e::RunTirvo(dir, "guide"), cause);
    }
}

// A sweep of 8 to 12 GHz by 0.5 GHz reaches its last angular frequency 2 units of the last place
// below 2 pi x 12 GHz written out. What reads its solution takes any frequency within a relative
// 1e-9 of the solve's, and names one farther off with the digits that tell the two apart.
TEST(FrequencyChange, FrequenciesWithinOnePartInABillionAreOne)
{
    struct Case {
        const char* Frequency; // rad/s, given after the sweep
        const char* Cause;     // "" where the magnetic field is derived
    };
    const Case cases[] = {
        {"75398223686.15503", ""},  // 2 pi x 12 GHz
        {"75398223723.85414", ""},  // 0.5e-9 above it
        {"75398223836.95148",       // 2e-9 above it
         "would read at 1.200000002e+10 Hz (set by \"ProblemFrequency\" at line %L of guide.dat) the solution solved "
         "at 1.2e+10 Hz (set by frequency 9 of the sweep of \"SweepFrequency\" at line %S of guide.dat)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Frequency);
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1, true);
        guide.fStart = 8e9;
        guide.fEnd = 12e9;
        guide.fStep = 0.5e9;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        const int set = LineOf(dir, "guide.dat", "SweepFrequency");
        const int line =
            Append(dir, "guide.dat", std::string("ProblemFrequency = ") + c.Frequency + ";\nProblemType = CalculateH;\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (*c.Cause == 0) {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            continue;
        }
        std::string cause = c.Cause;
        ReplaceAll(cause, "%L", std::to_string(line));
        ReplaceAll(cause, "%S", std::to_string(set));
        e2e::ExpectRefused(r, cause);
    }
}
