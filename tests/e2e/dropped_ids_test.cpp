// Statements given more ids than they take, and contact statements in a wrong order or sense. Ids
// beyond what a statement takes used to be dropped with no word; now a face given with more corners
// than a triangle's, and a VEQ line with more entries than a tetrahedron's, are refused, and ids
// after the six of a CE line are warned of. Contact faces of mixed turning senses name the lines
// turned the other way, contact statements read after the build start say so, and a material of
// zero permeability is named by its property id.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

// Two materials meeting at the square z = 0, split into the triangles (1, 2, 3) and (1, 3, 4); the
// side z > 0 has its own copies 6 to 9 of the corners 1 to 4.
const char* const kNodes = "No[1] = P(0.0, 0.0, 0.0);\nNo[2] = P(0.01, 0.0, 0.0);\nNo[3] = P(0.01, 0.01, 0.0);\n"
                           "No[4] = P(0.0, 0.01, 0.0);\nNo[5] = P(0.005, 0.005, -0.01);\n"
                           "No[6] = P(0.0, 0.0, 0.0);\nNo[7] = P(0.01, 0.0, 0.0);\nNo[8] = P(0.01, 0.01, 0.0);\n"
                           "No[9] = P(0.0, 0.01, 0.0);\nNo[10] = P(0.005, 0.005, 0.01);\n"
                           "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 4.0;\n"
                           "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
                           "PROPERTIES[2].REAL_ELECTRIC_PERMITTIVITY = 1.0;\n"
                           "PROPERTIES[2].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
                           "PROPERTIES[3].COMPLEX_IBC = [13.0, 0.001];\n"
                           "ProblemFrequency = 62831853071.7959;\nProblemType = 1st;\n";
// Four tetrahedra: those with apex 5 take property 1 (below the square), those with apex 10 take
// property 2 (above it); the last entry of each VE is its property id.
const char* const kVolumes = "VE(1, 2, 3, 5, 1);\nVE(1, 3, 4, 5, 1);\nVE(6, 7, 8, 10, 2);\nVE(6, 8, 9, 10, 2);\n";
// Each CE pairs a triangle of the lower side with its copy on the upper side, so it takes six ids:
// (1, 2, 3) with (6, 7, 8), and (1, 3, 4) with (6, 8, 9).
const char* const kContacts = "CE = C([1, 2, 3, 6, 7, 8]);\nCE = C([1, 3, 4, 6, 8, 9]);\n";

// The text of each file that RunSquare writes. Stages and Walls go into case.dat, Contacts into
// case-3.dat, Curved into case-6.dat and Periodic into case-7.dat. By default, contact pairs are
// made after the high-order nodes and before the build start.
struct SquareCase {
    std::string Stages = "ProblemType = CreateHONodes;\nProblemType = MakeContact;\n";
    std::string Walls;
    std::string Contacts = kContacts;
    std::string Curved;
    std::string Periodic;
};

e2e::RunResult RunSquare(const e2e::Scratch& dir, const SquareCase& c)
{
    dir.Write("case.dat", kNodes + c.Stages + c.Walls + "ElementsGroup = G;\n");
    dir.Write("case-1.dat", kVolumes);
    dir.Write("case-3.dat", c.Contacts);
    dir.Write("case-6.dat", c.Curved);
    dir.Write("case-7.dat", c.Periodic);
    return e2e::RunTirvo(dir, "case");
}

// The middle shared by the face refusals. Each case puts the statement, its place and its id count
// before it, and the dropped ids and their closing parenthesis after it.
const std::string kFaceTakes = "node ids given, but a face statement takes the three corners of one triangle; the ids "
                               "after the first 3 (";

TEST(DroppedIds, StatementsGivenMoreIdsThanTheyTakeAreRefusedOrWarnedOf)
{
    struct Case {
        const char* Name;
        SquareCase Input;
        const char* Refusal; // empty: the run goes on
        const char* Warning; // empty: nothing on standard error
    };
    SquareCase sound;
    sound.Walls = "PEC = W([1, 2, 5]);\nSPEC = W([2, 3, 5]);\nPMC = W([6, 7, 10]);\nTEPMC = W([7, 8, 10]);\n";
    sound.Contacts += "CCN = N([1, 2, 3]);\n";
    // c comes by value, so each case gets its own copy, and the text is added to the member the
    // pointer names. with({}, ...) starts from a default SquareCase, so the default contacts and
    // stages stay.
    auto with = [](SquareCase c, std::string SquareCase::*field, const std::string& text) {
        c.*field += text;
        return c;
    };
    // Worked example: W([1, 2, 3, 4]) gives 4 ids. The first 3 make the triangle and the 4 is
    // named as dropped. In the same way, the six ids of the TEPMC case leave 1, 3, 4.
    const std::string pecQuad = "PEC at line 20 of case.dat: 4 " + kFaceTakes + "4) would be dropped";
    const std::string spec = "SPEC at line 20 of case.dat: 5 " + kFaceTakes + "4, 7) would be dropped";
    const std::string pmc = "PMC at line 20 of case.dat: 4 " + kFaceTakes + "9) would be dropped";
    const std::string tepmc = "TEPMC at line 20 of case.dat: 6 " + kFaceTakes + "1, 3, 4) would be dropped";
    const std::string ccn = "CCN at line 3 of case-3.dat: 4 " + kFaceTakes + "4) would be dropped";
    const Case cases[] = {
        {"every statement with the ids it takes", sound, "", ""},
        {"a quadrilateral as one wall face", with({}, &SquareCase::Walls, "PEC = W([1, 2, 3, 4]);\n"), pecQuad.c_str(),
         ""},
        {"a SPEC face with five corners", with({}, &SquareCase::Walls, "SPEC = W([1, 2, 3, 4, 7]);\n"), spec.c_str(), ""},
        {"a PMC face with four corners", with({}, &SquareCase::Walls, "PMC = W([6, 7, 8, 9]);\n"), pmc.c_str(), ""},
        {"two TEPMC faces in one statement", with({}, &SquareCase::Walls, "TEPMC = W([1, 2, 3, 1, 3, 4]);\n"),
         tepmc.c_str(), ""},
        {"a CCN face with four corners", with({}, &SquareCase::Contacts, "CCN = N([1, 2, 3, 4]);\n"), ccn.c_str(), ""},
        {"a CE line with a seventh id", {SquareCase().Stages, "", "CE = C([1, 2, 3, 6, 7, 8, 9]);\nCE = C([1, 3, 4, 6, 8, 9]);\n", "", ""},
         "",
         "Warning! CE at line 1 of case-3.dat gives 7 node ids, but a contact statement takes six, the three corners "
         "of each of its two faces: the ids after the first 6 (9) are dropped.\n"},
        // Two pairs on one line: the second is taken only from its own line.
        {"a CE line of twelve ids",
         {SquareCase().Stages, "", "CE = C([1, 2, 3, 6, 7, 8, 1, 3, 4, 6, 8, 9]);\nCE = C([1, 3, 4, 6, 8, 9]);\n", "", ""},
         "",
         "Warning! CE at line 1 of case-3.dat gives 12 node ids, but a contact statement takes six, the three corners "
         "of each of its two faces: the ids after the first 6 (1, 3, 4, 6, 8, 9) are dropped.\n"},
        {"a VEQ line with twelve entries",
         {"ProblemType = QE;\nProblemType = CreateQHONodes;\n", "", "", "VEQ = T([1, 2, 3, 5, 6, 7, 8, 9, 10, 4, 1, 2]);\n", ""},
         "VEQ at line 1 of case-6.dat: 12 entries given, but a quadratic tetrahedron takes 11, its ten nodes and, last, "
         "its property id; the entries after the first 11 (2) would be dropped and the entry 1 read as the property id",
         ""},
        {"a periodic face of no pair's code",
         {SquareCase().Stages + "ProblemType = ImposePBC;\n", "", kContacts, "", "PBC(1, 2, 5, 1, 3);\n"},
         "PBC at line 1 of case-7.dat: property 3 gives the face code 13 in \"cIBC\", which is none of 11 (front, "
         "dependent) and 12 (back), for faces z = constant, 21 (right, dependent) and 22 (left)",
         ""},
    };
    // A case with an empty Refusal must run to the end. Its standard error must equal Warning
    // exactly, so a case with no warning must print nothing there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        const e2e::RunResult r = RunSquare(dir, c.Input);
        // Refusal is never null. Its first character is nonzero only when a refusal text is given.
        if (*c.Refusal) {
            e2e::ExpectRefused(r, c.Refusal);
        } else {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ(c.Warning, r.Err);
        }
    }
}

TEST(DroppedIds, ContactFacesThatTurnTheOtherWayAreNamed)
{
    SquareCase c;
    c.Contacts = "CE = C([1, 2, 3, 6, 7, 8]);\n// turned\nCE = C([1, 4, 3, 6, 9, 8]);\n";
    e2e::Scratch dir;
    e2e::ExpectRefused(RunSquare(dir, c),
                       "material contact: the contact face normals at node 1 cancel out, so the node has no contact "
                       "normal: the faces of CE at line 3 of case-3.dat face the other way from those of CE at line 1 "
                       "of case-3.dat; the faces of the CE statements must all turn "
                       "the same way");
}

TEST(DroppedIds, ContactStatementsAfterTheBuildStartAreSentBeforeIt)
{
    SquareCase c;
    c.Stages = "ProblemType = CreateHONodes;\nElementsGroup = G;\nProblemType = MakeContact;\n";
    e2e::Scratch dir;
    e2e::ExpectRefused(RunSquare(dir, c),
                       "CE at line 1 of case-3.dat: the corners 1, 2, 3 are no face of a tetrahedron read so far: the "
                       "build start at line 19 of case.dat set the contact pairs and released the tetrahedra that "
                       "\"CreateHONodes\" read for them; \"MakeContact\" must come before the build start "
                       "(\"ElementsGroup\"), after \"CreateHONodes\"");
}

TEST(DroppedIds, AZeroPermeabilityNamesItsPropertyId)
{
    e2e::Scratch dir;
    // Every line of the generated main file is kept except the permeability of property 1, and
    // each kept line gets its line break back, so that property is left with no permeability.
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    std::string main;
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide.dat"))))
        if (line != "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;")
            main += line + "\n";
    dir.Write("guide.dat", main);
    e2e::ExpectRefused(e2e::RunTirvo(dir, "guide"),
                       "VE at line 2 of guide-1.dat: the magnetic permeability (mu_real, mu_imag) of property id 1 is "
                       "zero; set its REAL_MAGNETIC_PERMEABILITY");
}

} // namespace
