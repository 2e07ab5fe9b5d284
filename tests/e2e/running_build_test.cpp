// Statements inside a running build. A build assembles one system from its scripts (CASE-1.dat,
// CASE-2.dat and CASE-5.dat up to the solve) at one frequency, one element order and one field
// mode, and none of its statements may be skipped: a stage, an option that would change the order,
// the curved option or the field mode, a frequency change, and "FreeC" on a component that the
// build start numbered fixed are refused there, naming the statement, the script and the line. Options that change nothing the build depends on leave it
// running, so every element after them is assembled.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{


// Inserts `text` in front of the `nth` line of a script (1-based; 0 appends) and returns the line
// the text starts on.
int InsertAtLine(const e2e::Scratch& dir, const std::string& script, int nth, const std::string& text)
{
    std::string s = e2e::ReadFile(dir.Path(script));
    if (nth == 0) {
        int lines = 0;
        for (char ch : s)
            lines += ch == '\n';
        dir.Write(script, s + text);
        return lines + 1;
    }
    std::size_t at = 0;
    for (int line = 1; line < nth; ++line)
        at = s.find('\n', at) + 1;
    dir.Write(script, s.insert(at, text));
    return nth;
}

// The frequency text of the generated main script: the single frequency, or a sweep's start.
std::string FrequencyText(const e2e::Scratch& dir)
{
    const std::string s = e2e::ReadFile(dir.Path("guide.dat"));
    for (const char* key : {"ProblemFrequency = ", "SweepFrequency = Band("}) {
        const std::size_t at = s.find(key);
        if (at != std::string::npos) {
            const std::size_t from = at + std::string(key).size();
            return s.substr(from, s.find_first_of(",;", from) - from);
        }
    }
    return "";
}

// Replaces the first `key` in `text`.
std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    const std::size_t at = text.find(key);
    if (at != std::string::npos)
        text.replace(at, key.size(), value);
    return text;
}

using e2e::LineOf;

// The scattering-parameter lines of a run (single frequency: the "Project" block; sweep: every
// frequency's block).
std::string SLines(const std::string& out)
{
    std::string lines;
    std::size_t at = 0;
    while ((at = out.find("Reflection", at)) != std::string::npos) {
        const std::size_t end = out.find("Energy", at);
        lines += out.substr(at, end - at);
        at = end;
    }
    return lines;
}

std::string ReferenceSLines(const tirvo_tools::WaveguideCase& c)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Err;
    return SLines(r.Out);
}

TEST(RunningBuild, StagesOptionsAndFrequenciesThatWouldSplitTheSystemAreRefused)
{
    struct Case {
        const char* Name;
        int Order;
        bool Sweep;
        const char* Script;
        int Line;            // inserted in front of this line; 0 appends; -1: in front of the solve
        const char* Text;
        const char* Cause;   // after "<statement>" in line N of SCRIPT
    };
    const Case cases[] = {
        {"higher order among the volume elements", 1, false, "guide-1.dat", 5, "ProblemType = 2nd;\n",
         "\"ProblemType = 2nd\" in line %L of guide-1.dat: the \"Build\" stage is assembling its system, and this "
         "option would change the element order from 1 to 2; one system is built at one element order and one "
         "field mode"},
        {"lower order among the port faces", 2, false, "guide-2.dat", 3, "ProblemType = 1st;\n",
         "\"ProblemType = 1st\" in line %L of guide-2.dat: the \"Build\" stage is assembling its system, and this "
         "option would change the element order from 2 to 1"},
        {"curved elements", 2, false, "guide-2.dat", 2, "ProblemType = QE;\n",
         "would change curved elements (\"QE\") from off to on"},
        {"field mode", 1, false, "guide-2.dat", 2, "ProblemType = Ez3D;\n",
         "\"ProblemType = Ez3D\" in line %L of guide-2.dat: the \"Build\" stage is assembling its system, and this "
         "option would change the field mode from E3D to Ez3D"},
        {"order between the solver statement and the solve", 1, false, "guide-5.dat", -1, "ProblemType = 3rd;\n",
         "\"ProblemType = 3rd\" in line %L of guide-5.dat"},
        {"stage among the volume elements", 1, false, "guide-1.dat", 4, "ProblemType = CalculateH;\n",
         "\"ProblemType = CalculateH\" in line %L of guide-1.dat: a stage cannot start while the \"Build\" stage "
         "is assembling its system"},
        {"stage before the solve", 1, false, "guide-5.dat", 1, "ProblemType = MakeContact;\n",
         "\"ProblemType = MakeContact\" in line %L of guide-5.dat: a stage cannot start"},
        {"frequency among the port faces", 1, false, "guide-2.dat", 3, "ProblemFrequency = 6283185307.2;\n",
         "\"ProblemFrequency\" in line %L of guide-2.dat: the frequency cannot change from 1e+10 Hz"},
        // After the solve the frequency is the next build's; the projections refuse to read at it.
        {"frequency between the solve and the projections", 1, false, "guide-5.dat", 4,
         "ProblemFrequency = 6283185307.2;\n",
         "would read at 1e+09 Hz (set by \"ProblemFrequency\" at line %L of guide-5.dat) the solution solved at "
         "1e+10 Hz"},
        {"sweep among the volume elements", 1, false, "guide-1.dat", 3, "SweepFrequency = S(1, 2, 1);\n",
         "\"SweepFrequency\" in line %L of guide-1.dat: the frequency cannot change"},
        {"the sweep's own start frequency in a sweep", 1, true, "guide-2.dat", 2,
         "ProblemFrequency = %F;\n", "\"ProblemFrequency\" in line %L of guide-2.dat"},
        // The build start numbered the equations with the component fixed (node 2 lies on the wall
        // y = 0): freed later it reached no system, and the build solved without it.
        {"fixed component freed among the volume elements", 1, false, "guide-1.dat", 3, "No[2].Ey.FreeC;\n",
         "\"No[2].Ey.FreeC\" in line %L of guide-1.dat: the component is fixed in the equations numbered at the "
         "build start (ElementsGroup at line %E of guide.dat), which the build solves, so freeing it now would reach "
         "no system; give \"FreeC\" before \"ElementsGroup\""},
        {"fixed component freed after the solve in a sweep", 1, true, "guide-5.dat", 0, "No[2].Ez.FreeC;\n",
         "\"No[2].Ez.FreeC\" in line %L of guide-5.dat: the component is fixed in the equations numbered at the "
         "build start (ElementsGroup at line %E of guide.dat), which every frequency of the sweep of "
         "\"SweepFrequency\" at line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(c.Order, c.Sweep));
        const std::string text = Replace(c.Text, "%F", FrequencyText(dir));
        const int line = c.Line >= 0 ? InsertAtLine(dir, c.Script, c.Line, text)
                                     : InsertAtLine(dir, c.Script, LineOf(dir, c.Script, "Guide.Solve"), text);
        const std::string cause = Replace(Replace(c.Cause, "%L", std::to_string(line)), "%E",
                                          std::to_string(LineOf(dir, "guide.dat", "ElementsGroup")));
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, cause);
        // Nothing was measured from a system built half one way and half another.
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
        EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
    }
}

TEST(RunningBuild, OptionsThatChangeNothingTheBuildDependsOnLeaveItRunning)
{
    // Each word goes in the middle of the volume or port elements: every element after it is still
    // assembled, and the scattering parameters are those of the untouched case.
    const std::string reference1 = ReferenceSLines(e2e::SmallGuide(1));
    const std::string reference2 = ReferenceSLines(e2e::SmallGuide(2));
    ASSERT_NE(std::string::npos, reference1.find("Transmision (1)"));
    struct Case {
        int Order;
        const char* Script;
        const char* Text;
        const char* Err; // on standard error ("" for nothing)
    };
    const Case cases[] = {
        {1, "guide-1.dat", "ProblemType = 1st;\n", ""},
        // (CASE-1.dat of a higher order is read by "CreateHONodes" too; options met by that stage and by
        // the stages after the build are tested with the stages.)
        {2, "guide-2.dat", "ProblemType = 2nd;\n", ""},
        {2, "guide-2.dat", "ProblemType = LE;\n", ""},
        {1, "guide-1.dat", "ProblemType = E3D;\n", ""},
        {1, "guide-1.dat", "ProblemType = 2pr;\n", ""},
        {1, "guide-1.dat", "ProblemType = GAv;\n", ""},
        {1, "guide-1.dat", "ProblemType = NWRIF;\n", ""},
        {1, "guide-1.dat", "ProblemType = Project;\n", ""},
        {1, "guide-1.dat", "ProblemType = Frist;\n", "Warning! Unknown ProblemType ignored: Frist\n"},
        // A component that the numbering left free, freed again.
        {1, "guide-1.dat", "No[2].Ex.FreeC;\n", ""},
        {1, "guide-2.dat", "ProblemType = 1st;\n", ""},
        {1, "guide-5.dat", "ProblemType = FSWRIF;\n", ""},
        // Writing the result mesh changes nothing of the system: the port faces after it still count.
        {1, "guide-2.dat", "ProblemType = PrintHOMesh;\n", ""},
        {2, "guide-5.dat", "ProblemType = PrintHOMesh;\n", ""},
        // The frequency the build already has, in a build of one frequency, also as written with
        // other digits (62831853071.7959 rad/s is 10 GHz).
        {1, "guide-2.dat", "ProblemFrequency = %F;\n", ""},
        {1, "guide-2.dat", "ProblemFrequency = 62831853071.8;\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Script) + ": " + c.Text);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(c.Order));
        InsertAtLine(dir, c.Script, 3, Replace(c.Text, "%F", FrequencyText(dir)));
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(c.Err, r.Err);
        EXPECT_EQ(c.Order == 1 ? reference1 : reference2, SLines(r.Out)) << r.Out;
    }
}

// A PMC wall fixes the first component of its nodes (the normal one, in the wall's frame), which
// the build start numbers as fixed: freed among the volume elements it would reach no system.
TEST(RunningBuild, TheFirstComponentAWallFixedIsNotFreedAfterTheBuildStart)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    for (std::size_t at = main.find("PEC = Wall"); at != std::string::npos; at = main.find("PEC = Wall", at))
        main.replace(at, 3, "PMC");
    dir.Write("guide.dat", main);
    const int line = InsertAtLine(dir, "guide-1.dat", 3, "No[2].Ex.FreeC;\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    e2e::ExpectRefused(r, "\"No[2].Ex.FreeC\" in line " + std::to_string(line) +
                              " of guide-1.dat: the component is fixed in the equations numbered at the build start "
                              "(ElementsGroup at line " +
                              std::to_string(LineOf(dir, "guide.dat", "ElementsGroup")) + " of guide.dat)");
}

} // namespace
