// Option words in CASE-1.dat, the script that the build and the stages before and after it read.
// An option that changes nothing a stage depends on leaves the stage running, so every element
// after it still counts; one that would change what the stage depends on in the middle of it (the
// order of the nodes it creates, of the mesh it writes, of the solution it reads) is refused,
// naming the statement, its script and line, and the stage.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const char* const kOrderWords[] = {"", "1st", "2nd", "3rd", "4th"};

// Inserts `text` in front of the first line of a script that holds `key`.
void InsertBefore(const e2e::Scratch& dir, const std::string& script, const std::string& key, const std::string& text)
{
    std::string s = e2e::ReadFile(dir.Path(script));
    const std::size_t at = s.find(key);
    ASSERT_NE(std::string::npos, at) << key;
    dir.Write(script, s.insert(s.rfind('\n', at) + 1, text));
}

// Inserts `text` in front of line 3 of CASE-1.dat, among the volume elements; returns that line.
int InsertAmongTheVolumes(const e2e::Scratch& dir, const std::string& text)
{
    std::string s = e2e::ReadFile(dir.Path("guide-1.dat"));
    const std::size_t third = s.find('\n', s.find('\n') + 1) + 1;
    dir.Write("guide-1.dat", s.insert(third, text));
    return 3;
}

// The small guide with every stage that reads CASE-1.dat: the high-order nodes (order 2 and up),
// the singularity layers, the build, the derived fields and the result mesh.
void WriteEveryStage(const e2e::Scratch& dir, int order)
{
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(order));
    InsertBefore(dir, "guide.dat", "ElementsGroup = Guide;",
                 "No[5].Sg.Fix(6.0);\nProblemType = FindSing2L;\nProblemType = FindSing3L;\nProblemType = FindSing4L;\n"
                 "ProblemType = FindSing5L;\nProblemType = FindSing6L;\n");
    dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) +
                               "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n"
                               "CalculateNodal(MOD_H);\nPrint(MOD_H);\nProblemType = CalculateJ;\n"
                               "ProblemType = CalculateJouleHeating;\nProblemType = PrintHOMesh;\n");
}

TEST(StageOptions, AnOptionThatChangesNothingLeavesEveryStageRunning)
{
    struct Case {
        int Order;
        std::string Word;
        std::size_t Pieces; // linear tetrahedra per element in the result mesh
    };
    const Case cases[] = {{1, "1st", 1}, {2, "2nd", 8}, {2, "LE", 8}, {3, "E3D", 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kOrderWords[c.Order]) + " order, " + c.Word);
        e2e::Scratch reference;
        WriteEveryStage(reference, c.Order);
        const e2e::RunResult expected = e2e::RunTirvo(reference, "guide");
        ASSERT_EQ(0, expected.Status) << expected.Err;

        e2e::Scratch dir;
        WriteEveryStage(dir, c.Order);
        InsertAmongTheVolumes(dir, "ProblemType = " + c.Word + ";\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);

        // The results are those of the case without the line: fields, derived fields, mesh.
        EXPECT_EQ(vyx_reader::ReadGzFile(reference.Path("guide.kempet.res")),
                  vyx_reader::ReadGzFile(dir.Path("guide.kempet.res")));
        const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
        const std::vector<const vyx_reader::Result*> modH = results.Find("mod(H)");
        ASSERT_EQ(1u, modH.size());
        float largest = 0.0f;
        for (const auto& value : modH[0]->values)
            largest = std::max(largest, value.second.at(0));
        EXPECT_GT(largest, 1.0f); // about 2.7 A/m at the walls for the unit-power mode
        ASSERT_EQ(1u, results.meshes.size());
        EXPECT_EQ(24 * c.Pieces, results.meshes[0].elements.size());
    }
}

TEST(StageOptions, AnOptionThatWouldChangeWhatAStageDependsOnInTheMiddleOfItIsRefused)
{
    // The option stands in a loop that runs its body only while TIME is 1, which the main script
    // sets right before the stage under test, so that no earlier stage meets it.
    struct Case {
        const char* Stage;
        const char* Word;
        const char* Change;
    };
    const Case cases[] = {
        {"CreateHONodes", "3rd", "the element order from 2 to 3"},
        {"FindSing2L", "QE", "curved elements (\"QE\") from off to on"},
        {"CalculateH", "1st", "the element order from 2 to 1"},
        {"CalculateJ", "QE", "curved elements (\"QE\") from off to on"},
        {"CalculateJouleHeating", "3rd", "the element order from 2 to 3"},
        {"PrintHOMesh", "4th", "the element order from 2 to 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stage);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
        const std::string stage = std::string("ProblemType = ") + c.Stage + ";";
        const std::string script = e2e::ReadFile(dir.Path("guide.dat"));
        if (script.find(stage) != std::string::npos)
            InsertBefore(dir, "guide.dat", stage, "TIME = 1;\n");
        else
            dir.Write("guide.dat", script + "TIME = 1;\n" + stage + "\n");
        const int line = InsertAmongTheVolumes(
            dir, std::string("for (TIME = TIME; TIME == 1; TIME = 0) ProblemType = ") + c.Word + ";\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, std::string("\"ProblemType = ") + c.Word + "\" in line " + std::to_string(line) +
                                  " of guide-1.dat: the \"" + c.Stage +
                                  "\" stage is running, and this option would change " + c.Change +
                                  " in the middle of it; give the options before the stage");
    }
}

// Every frequency of a sweep is built anew with the options of the sweep's build. An option after
// the solve of a sweep's frequency (the last line of CASE-5.dat) that would change them is refused
// there: "1st" at order 2 wrote S11.dat rows of order 1 after the first, with status 0, "QE" built the
// later frequencies curved, and "Ez3D" made the empty guide reflect most of the power at them; "3rd"
// was refused only at the next frequency, by its volume statements. An option that changes nothing
// leaves every row as it was.
TEST(StageOptions, AnOptionAfterTheSolveOfASweepCannotChangeItsNextFrequencies)
{
    e2e::Scratch reference;
    tirvo_tools::WriteWaveguideCase(reference.Path("guide"), e2e::SmallGuide(2, true));
    const e2e::RunResult expected = e2e::RunTirvo(reference, "guide");
    ASSERT_EQ(0, expected.Status) << expected.Err;
    const std::string rows = e2e::ReadFile(reference.Path("S11.dat"));
    ASSERT_EQ(5, e2e::LineCount(rows)) << rows; // three lines of heading, two frequencies

    struct Case {
        const char* Word;
        const char* Change; // empty: accepted
    };
    const Case cases[] = {
        {"1st", "the element order from 2 to 1"},
        {"3rd", "the element order from 2 to 3"},
        {"4th", "the element order from 2 to 4"},
        {"QE", "curved elements (\"QE\") from off to on"},
        {"Ez3D", "the field mode from E3D to Ez3D"},
        {"2nd", ""},
        {"LE", ""},
        {"E3D", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2, true));
        const std::string solve = e2e::ReadFile(dir.Path("guide-5.dat"));
        dir.Write("guide-5.dat", solve + "ProblemType = " + c.Word + ";\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (!*c.Change) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            EXPECT_EQ(rows, e2e::ReadFile(dir.Path("S11.dat")));
            continue;
        }
        e2e::ExpectRefused(r, std::string("\"ProblemType = ") + c.Word + "\" in line " +
                                  std::to_string(e2e::LineCount(solve) + 1) + " of guide-5.dat: the sweep of "
                                  "\"SweepFrequency\" at line " +
                                  std::to_string(e2e::LineOf(dir, "guide.dat", "SweepFrequency")) +
                                  " of guide.dat is running, and this option would change " + c.Change +
                                  " for its next frequencies; every frequency of a sweep is built with the same "
                                  "options: give the options before the build");
    }
}

} // namespace
