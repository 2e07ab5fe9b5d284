// Mesh statements that used to change the result without a word: an element or face given twice in
// one build, a tetrahedron with a repeated corner, contact statements that tie nodes apart and wall
// faces given after the build start that set the wall frames. Each is refused through the error
// block, naming its statement by script and line (and the earlier statement it clashes with), with
// the results file valid and closed; a case that reads its scripts again in later stages and
// frequencies runs as before.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

using e2e::Lines;

// 1-based number of the first line of a script that starts with `start`.
int LineStartingWith(const e2e::Scratch& dir, const std::string& script, const std::string& start)
{
    const std::vector<std::string> lines = Lines(e2e::ReadFile(dir.Path(script)));
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return static_cast<int>(i) + 1;
    ADD_FAILURE() << start << " not in " << script;
    return 0;
}

std::string LineText(const e2e::Scratch& dir, const std::string& script, int line)
{
    return Lines(e2e::ReadFile(dir.Path(script))).at(static_cast<std::size_t>(line - 1));
}

// Appends a line to a script; returns its line number.
int Append(const e2e::Scratch& dir, const std::string& script, const std::string& line)
{
    const std::string text = e2e::ReadFile(dir.Path(script));
    dir.Write(script, text + line + "\n");
    return static_cast<int>(Lines(text).size()) + 1;
}

// Inserts a line in front of the first line that starts with `before`; returns its line number.
int InsertBefore(const e2e::Scratch& dir, const std::string& script, const std::string& before,
                 const std::string& line)
{
    const int at = LineStartingWith(dir, script, before);
    std::vector<std::string> lines = Lines(e2e::ReadFile(dir.Path(script)));
    lines.insert(lines.begin() + (at - 1), line);
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    dir.Write(script, text);
    return at;
}

std::string Place(int line, const std::string& script)
{
    return "line " + std::to_string(line) + " of " + script;
}

// The scattering-parameter lines of a run.
std::string SLines(const std::string& out)
{
    const std::size_t s = out.find("Reflection");
    if (s == std::string::npos)
        return "";
    return out.substr(s, out.find("Energy", s) - s);
}

void ExpectRefusedWithoutResults(const e2e::RunResult& r, const std::string& cause, const e2e::Scratch& dir)
{
    e2e::ExpectRefused(r, cause);
    EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
    EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
}

TEST(MeshMistakes, AnElementOrFaceGivenTwiceInABuildIsRefusedNamingBothStatements)
{
    struct Case {
        const char* Name;
        // Spoils the case and returns the expected cause.
        std::string (*Spoil)(const e2e::Scratch&);
    };
    const Case cases[] = {
        {"a volume element",
         [](const e2e::Scratch& d) {
             const std::string first = LineText(d, "guide-1.dat", 3);
             int c[5];
             EXPECT_EQ(5, std::sscanf(first.c_str(), "VE(%d, %d, %d, %d, %d);", &c[0], &c[1], &c[2], &c[3], &c[4]));
             const int at = Append(d, "guide-1.dat", first);
             return "VE at " + Place(at, "guide-1.dat") + ": the volume element over the corners " +
                    std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
                    std::to_string(c[3]) + " was given already at " + Place(3, "guide-1.dat") + " in this build";
         }},
        {"a volume element with its corners in another order",
         [](const e2e::Scratch& d) {
             int c[5];
             EXPECT_EQ(5, std::sscanf(LineText(d, "guide-1.dat", 5).c_str(), "VE(%d, %d, %d, %d, %d);", &c[0], &c[1],
                                      &c[2], &c[3], &c[4]));
             std::ostringstream corners;
             corners << c[2] << ", " << c[0] << ", " << c[3] << ", " << c[1];
             const int at = Append(d, "guide-1.dat", "VE(" + corners.str() + ", 1);");
             return "VE at " + Place(at, "guide-1.dat") + ": the volume element over the corners " + corners.str() +
                    " was given already at " + Place(5, "guide-1.dat");
         }},
        {"a port face",
         [](const e2e::Scratch& d) {
             const int first = LineStartingWith(d, "guide-2.dat", "RWP(");
             const int at = Append(d, "guide-2.dat", LineText(d, "guide-2.dat", first));
             return "RWP at " + Place(at, "guide-2.dat") + ": the port face over the corners 1, 2, 5 was given already at " +
                    Place(first, "guide-2.dat") + " in this build";
         }},
        {"a port projection after the solve",
         [](const e2e::Scratch& d) {
             const int first = LineStartingWith(d, "guide-5.dat", "PRWP(");
             const int at = Append(d, "guide-5.dat", LineText(d, "guide-5.dat", first));
             return "PRWP at " + Place(at, "guide-5.dat") +
                    ": the port projection face over the corners 1, 2, 5 was given already at " +
                    Place(first, "guide-5.dat") + " in this build";
         }},
        {"a wall face",
         [](const e2e::Scratch& d) {
             const int first = LineStartingWith(d, "guide.dat", "PEC = Wall(");
             const std::string text = LineText(d, "guide.dat", first);
             const int at = InsertBefore(d, "guide.dat", "ElementsGroup", text);
             return "PEC at " + Place(at, "guide.dat") + ": the PEC face (" + text.substr(12, text.size() - 15) +
                    ") was given already at " + Place(first, "guide.dat") + " since the last build start";
         }},
        {"a wall face with its corners rotated",
         [](const e2e::Scratch& d) {
             const int first = LineStartingWith(d, "guide.dat", "PEC = Wall(");
             int c[3];
             EXPECT_EQ(3, std::sscanf(LineText(d, "guide.dat", first).c_str(), "PEC = Wall([%d, %d, %d]);", &c[0], &c[1],
                                      &c[2]));
             const std::string rotated =
                 std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " + std::to_string(c[0]);
             const int at = InsertBefore(d, "guide.dat", "ElementsGroup", "PEC = Wall([" + rotated + "]);");
             return "PEC at " + Place(at, "guide.dat") + ": the PEC face (" + rotated + ") was given already at " +
                    Place(first, "guide.dat");
         }},
        {"a volume element that a loop runs twice",
         [](const e2e::Scratch& d) {
             const int at = Append(d, "guide-1.dat", "for (TIME = 0; TIME < 2; TIME = TIME + 1) VE(1, 2, 5, 14, 1);");
             return "VE at " + Place(at, "guide-1.dat") +
                    ": the volume element over the corners 1, 2, 5, 14 was given already at " + Place(at, "guide-1.dat");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        const std::string cause = c.Spoil(dir);
        ExpectRefusedWithoutResults(e2e::RunTirvo(dir, "guide"), cause, dir);
    }
}

// The stages that derive fields from the solve read the volume elements again ("CalculateJ" its
// sources too) and take each tetrahedron as the solve did: a loop of the script that gives one again
// in a stage alone (it fires once a variable set after the solve lets it) is refused, naming both
// lines, with the results file valid and closed (taken twice, its conductivity or current would
// count twice at its nodes, where the solve took it once). With the loops idle, the case writes the
// results file of the case without them.
TEST(MeshMistakes, ATetrahedronThatAStageIsGivenTwiceIsRefusedNamingBothLines)
{
    const std::string loop =
        "for (CONVECTION_COEFFICIENT = CONVECTION_COEFFICIENT; CONVECTION_COEFFICIENT > 0.5; "
        "CONVECTION_COEFFICIENT = 0.0) ";
    const std::string stages =
        "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\nProblemType = CalculateJ;\n"
        "Print(REAL_J);\nProblemType = CalculateJouleHeating;\n";
    struct Case {
        const char* Name;
        const char* Stage;  // the stage whose loop fires; none: the loops stay idle
        const char* Script; // where the loop gives the tetrahedron again
        const char* Line;   // the line given again
    } const cases[] = {
        {"a conductor in the \"CalculateJ\" stage", "CalculateJ", "guide-1.dat", "VE(1, 2, 5, 11, 1);"},
        {"a source in the \"CalculateJ\" stage", "CalculateJ", "guide-2.dat", "JE(1, 2, 5, 11, 4);"},
        {"a conductor in the \"CalculateJouleHeating\" stage", "CalculateJouleHeating", "guide-1.dat",
         "VE(1, 2, 5, 11, 1);"},
        {"a conductor in the \"CalculateH\" stage", "CalculateH", "guide-1.dat", "VE(1, 2, 5, 11, 1);"},
        {"the loops idle", nullptr, nullptr, nullptr},
    };
    // The guide of 1 S/m with a current source on one tetrahedron; a loop in guide-1.dat and one in
    // guide-2.dat where `loops` (only in `script` where it is given), the variable that lets them fire
    // set before the stage `firing`.
    const auto run = [&](const e2e::Scratch& dir, bool loops, const char* script, const char* firing) {
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        dir.Write("guide.dat", "PROPERTIES[1].IHL_ELECTRIC_CONDUCTIVITY = 1.0;\n"
                               "PROPERTIES[4].SINUSOIDAL_SURFACE_CURRENT = [0.0, 0.0, 1.0, 0.0, 0.0, 0.0];\n"
                               "PROPERTIES[4].COMPLEX_IBC = [0.0, 0.0];\n" +
                                   e2e::ReadFile(dir.Path("guide.dat")));
        Append(dir, "guide-2.dat", "JE(1, 2, 5, 11, 4);");
        if (loops && (!script || script == std::string("guide-1.dat")))
            Append(dir, "guide-1.dat", loop + "VE(1, 2, 5, 11, 1);");
        if (loops && (!script || script == std::string("guide-2.dat")))
            Append(dir, "guide-2.dat", loop + "JE(1, 2, 5, 11, 4);");
        std::string tail = stages;
        if (firing) {
            const std::string stage = std::string("ProblemType = ") + firing + ";";
            tail.insert(tail.find(stage), "CONVECTION_COEFFICIENT = 1.0;\n");
        }
        Append(dir, "guide.dat", tail);
        return e2e::RunTirvo(dir, "guide");
    };
    e2e::Scratch plainDir;
    const e2e::RunResult plain = run(plainDir, false, nullptr, nullptr);
    ASSERT_EQ(0, plain.Status) << plain.Err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        const e2e::RunResult r = run(dir, true, c.Script, c.Stage);
        if (!c.Stage) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ(e2e::ReadFile(plainDir.Path("guide.kempet.res")), e2e::ReadFile(dir.Path("guide.kempet.res")));
            continue;
        }
        const bool source = c.Line[0] == 'J';
        const int first = LineStartingWith(dir, c.Script, c.Line);
        const int again = LineStartingWith(dir, c.Script, "for (");
        e2e::ExpectRefused(r, std::string(source ? "JE" : "VE") + " at " + Place(again, c.Script) + ": the " +
                                  (source ? "current source" : "volume element") + " over the corners 1, 2, 5, 11" +
                                  (source ? " with property id 4" : "") + " was given already at " +
                                  Place(first, c.Script) + " in this \"" + c.Stage + "\" stage");
        EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
    }
}

// Every frequency of a sweep, every stage that reads the volume elements again and a second build
// after the sweep give their elements anew: none of them is a second copy.
TEST(MeshMistakes, FrequenciesStagesAndLaterBuildsReadTheScriptsAgainUnrefused)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase c = e2e::SmallGuide(2);
    c.sweep = true;
    c.fStart = 9e9;
    c.fEnd = 11e9;
    c.fStep = 1e9;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    InsertBefore(dir, "guide.dat", "ElementsGroup", "ProblemType = FindSing2L;");
    for (const char* line : {"ProblemType = CalculateH;", "CalculateNodal(REAL_H);", "ProblemType = PrintHOMesh;",
                             "ProblemFrequency = 62831853071.7959;", "ElementsGroup = Guide;", "ProblemType = Build;",
                             "ProblemType = Project;", "ProblemType = CalculateH;"})
        Append(dir, "guide.dat", line);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    int blocks = 0;
    for (std::size_t at = r.Out.find("Reflection"); at != std::string::npos; at = r.Out.find("Reflection", at + 1))
        ++blocks;
    EXPECT_EQ(4, blocks) << r.Out;
}

// The reproducer VE(1, 18, 8, 18, 1): rounding gives it a tiny volume, and it used to be assembled.
TEST(MeshMistakes, ATetrahedronWithARepeatedCornerIsRefused)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    const int at = Append(dir, "guide-1.dat", "VE(1, 18, 8, 18, 1);");
    ExpectRefusedWithoutResults(e2e::RunTirvo(dir, "guide"),
                                "VE at " + Place(at, "guide-1.dat") +
                                    ": the tetrahedron 1, 18, 8, 18 repeats the corner 18",
                                dir);
}

// Two tetrahedra of two materials meeting at the triangle z = 0, each with its own nodes there.
TEST(MeshMistakes, ContactStatementsTieOnlyCoincidentNodes)
{
    const std::string nodes = "No[1] = P(0.0, 0.0, 0.0);\nNo[2] = P(0.01, 0.0, 0.0);\nNo[3] = P(0.0, 0.01, 0.0);\n"
                              "No[4] = P(0.002, 0.002, -0.01);\n"
                              "No[5] = P(0.0, 0.0, 0.0);\nNo[6] = P(0.01, 0.0, 0.0);\nNo[7] = P(0.0, 0.01, 0.0);\n"
                              "No[8] = P(0.002, 0.002, 0.01);\n"
                              "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 4.0;\n"
                              "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
                              "PROPERTIES[2].REAL_ELECTRIC_PERMITTIVITY = 1.0;\n"
                              "PROPERTIES[2].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
                              "ProblemFrequency = 62831853071.7959;\nProblemType = 1st;\n"
                              "ProblemType = CreateHONodes;\nProblemType = MakeContact;\nElementsGroup = G;\n";
    struct Case {
        const char* Name;
        const char* Contact;
        const char* Cause; // empty: accepted
    } const cases[] = {
        {"corners in the same order", "CE = Contact([1, 2, 3, 5, 6, 7]);\n", ""},
        {"corners of one face turned", "// the interface\nCE = Contact([1, 2, 3, 6, 7, 5]);\n",
         "CE at line 2 of case-3.dat: the faces 1, 2, 3 and 6, 7, 5 pair the node 1 with the node 6, which lies "
         "0.01 m away, more than 1e-6 times the size of the faces (0.0141421 m); a contact statement ties coincident "
         "nodes"},
        {"a node of the other tetrahedron", "CE = Contact([1, 2, 3, 5, 6, 8]);\n",
         "CE at line 1 of case-3.dat: the faces 1, 2, 3 and 5, 6, 8 pair the node 3 with the node 8"},
        {"corners of both tetrahedra", "CE = Contact([1, 2, 3, 5, 6, 7]);\nCE = Contact([1, 2, 7, 5, 6, 3]);\n",
         "CE at line 2 of case-3.dat: the corners 1, 2, 7 are no face of a tetrahedron read so far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        dir.Write("case.dat", nodes);
        dir.Write("case-1.dat", "VE(1, 2, 3, 4, 1);\nVE(5, 6, 7, 8, 2);\n");
        dir.Write("case-3.dat", c.Contact);
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        if (*c.Cause) {
            e2e::ExpectRefused(r, c.Cause);
        } else {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
        }
        EXPECT_NO_THROW(vyx_reader::ReadResultsFile(dir.Path("case.kempet.res")));
    }
}

// Wall faces take effect at the build start after them. Walls given after the build start that the
// solve uses are refused at the solve; a face given after it waits, with a warning, for a later
// build start, which applies it; wall statements read again after the build start that applied
// them, by the build reading their script, are the faces in force.
TEST(MeshMistakes, WallFacesAfterTheBuildStart)
{
    e2e::Scratch reference;
    tirvo_tools::WriteWaveguideCase(reference.Path("guide"), e2e::SmallGuide(2));
    const e2e::RunResult expected = e2e::RunTirvo(reference, "guide");
    ASSERT_EQ(0, expected.Status) << expected.Err;
    const std::string sLines = SLines(expected.Out);
    ASSERT_NE("", sLines);

    // Every wall line of the main script, moved to the end of another script.
    auto moveWalls = [](const e2e::Scratch& d, const std::string& to) {
        std::string kept, walls;
        for (const std::string& line : Lines(e2e::ReadFile(d.Path("guide.dat"))))
            (line.rfind("PEC = ", 0) == 0 ? walls : kept) += line + "\n";
        d.Write("guide.dat", kept);
        const int first = static_cast<int>(Lines(e2e::ReadFile(d.Path(to))).size()) + 1;
        d.Write(to, e2e::ReadFile(d.Path(to)) + walls);
        return first;
    };

    {
        SCOPED_TRACE("walls among the port faces");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
        const int wall = moveWalls(dir, "guide-2.dat");
        const std::string face = LineText(dir, "guide-2.dat", wall).substr(12);
        const std::string corners = face.substr(0, face.size() - 3);
        const int start = LineStartingWith(dir, "guide.dat", "ElementsGroup");
        const int solve = LineStartingWith(dir, "guide-5.dat", "Guide.Solve");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ExpectRefusedWithoutResults(r,
                                    "Solve at " + Place(solve, "guide-5.dat") + ": the PEC face (" + corners + ") at " +
                                        Place(wall, "guide-2.dat") + " came after the build start at " +
                                        Place(start, "guide.dat") + " and is not part of the system being solved",
                                    dir);
        EXPECT_NE(std::string::npos, r.Err.find("Warning! The PEC face (" + corners + ") at " + Place(wall, "guide-2.dat") +
                                                " comes after the build start at " + Place(start, "guide.dat") +
                                                ", which set the wall frames"))
            << r.Err;
    }
    {
        // A face inside the wall y = 0, away from its edges, whose nodes have the frame of that wall
        // from the first build start already; the second build start applies it to the same frame.
        SCOPED_TRACE("a wall face between two build starts");
        tirvo_tools::WaveguideCase c = e2e::SmallGuide(2);
        c.nx = 4;
        c.ny = 2;
        c.nz = 4;
        c.L = 0.02;
        e2e::Scratch whole, dir;
        tirvo_tools::WriteWaveguideCase(whole.Path("guide"), c);
        const e2e::RunResult wholeRun = e2e::RunTirvo(whole, "guide");
        ASSERT_EQ(0, wholeRun.Status) << wholeRun.Err;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        std::string moved, script;
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide.dat")))) {
            int ids[3];
            bool inside = moved.empty() && std::sscanf(line.c_str(), "PEC = Wall([%d, %d, %d]);", &ids[0], &ids[1], &ids[2]) == 3;
            for (int n = 0; inside && n < 3; ++n) {
                const int i = (ids[n] - 1) % 5, j = (ids[n] - 1) / 5 % 3, k = (ids[n] - 1) / 15;
                inside = j == 0 && i >= 1 && i <= 3 && k >= 1 && k <= 3;
            }
            if (inside)
                moved = line;
            else
                script += line + (line == "ElementsGroup = Guide;" ? "\n" + moved + "\n" + line + "\n" : "\n");
        }
        ASSERT_NE("", moved);
        dir.Write("guide.dat", script);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(0u, r.Err.find("Warning! The PEC face (")) << r.Err;
        EXPECT_EQ(SLines(wholeRun.Out), SLines(r.Out));
    }
    {
        SCOPED_TRACE("walls with the volume elements, read before and after the build start");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(2));
        moveWalls(dir, "guide-1.dat");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        EXPECT_EQ(sLines, SLines(r.Out));
    }
}

} // namespace
