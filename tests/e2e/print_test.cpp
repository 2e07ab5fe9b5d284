// "Print" of a result that nothing derived would write a zero at every node as if it were the field:
// it is refused, naming the statement, its script and line and what derives the result; a result
// that some node holds (derived, summed by a stage, or assigned) is printed as before.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

tirvo_tools::WaveguideCase SmallGuide()
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 1;
    c.nz = 2;
    c.order = 1;
    return c;
}

std::size_t LineCount(const std::string& text)
{
    std::size_t n = 0;
    for (char ch : text)
        n += ch == '\n';
    return n;
}

std::vector<std::string> ResultNames(const vyx_reader::ResultsFile& results)
{
    std::vector<std::string> names;
    for (const vyx_reader::Result& r : results.results)
        names.push_back(r.name);
    return names;
}

} // namespace

TEST(Print, ResultThatNothingDerivedIsRefused)
{
    struct Case {
        const char* Name;
        std::string Tail;          // appended to the main script; the refused Print is its last line
        std::vector<std::string> Cause;
    };
    const Case cases[] = {
        {"H without its stage", "Print(REAL_H);\n",
         {"Print(REAL_H) in line ", "no node holds a value of rH,", "the \"CalculateH\" stage"}},
        {"modulus of H without its stage", "Print(MOD_H);\n",
         {"Print(MOD_H) in line ", "no node holds a value of mod(H),", "\"CalculateH\""}},
        {"J without its stage", "Print(J);\n", {"Print(J) in line ", "no node holds a value of J,", "\"CalculateJ\""}},
        {"current density without its stage", "Print(REAL_J);\n", {"Print(REAL_J)", "\"CalculateJ\" stage"}},
        {"E from its parts but never itself", "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nPrint(E);\n",
         {"Print(E) in line ", "no node holds a value of E,", "then CalculateNodal(E)"}},
        {"normals never derived", "Print(BOUNDARY_NORMALS);\n",
         {"Print(BOUNDARY_NORMALS)", "CalculateNodal(BOUNDARY_NORMALS)"}},
        {"a variable nothing sets", "Print(Ex);\n", {"Print(Ex) in line ", "nothing has given it a value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), SmallGuide());
        const std::string main = e2e::ReadFile(dir.Path("guide.dat")) + c.Tail;
        dir.Write("guide.dat", main);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        for (const std::string& text : c.Cause)
            e2e::ExpectRefused(r, text);
        const std::string where = " in line " + std::to_string(LineCount(main)) + " of guide.dat:";
        EXPECT_NE(std::string::npos, r.Err.find(where)) << r.Err;

        // The results of the case itself are in the closed file, and nothing of the refused one.
        vyx_reader::ResultsFile results;
        ASSERT_NO_THROW(results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
        EXPECT_EQ((std::vector<std::string>{"rE", "iE", "mod(E)"}), ResultNames(results));
    }
}

TEST(Print, ResultsThatSomeNodeHoldsArePrinted)
{
    struct Case {
        const char* Name;
        std::string Tail;
        std::string Result;
    };
    const Case cases[] = {
        // The real part of H averaged, while the imaginary part still holds the stage's sums.
        {"H averaged by its real part", "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nPrint(REAL_H);\n", "rH"},
        {"modulus of J set by its stage", "ProblemType = CalculateJ;\nPrint(MOD_J);\n", "mod(J)"},
        {"normals after the build", "CalculateNodal(BOUNDARY_NORMALS);\nPrint(BOUNDARY_NORMALS);\n",
         "boundary_normals"},
        {"a value assigned to one node", "No[1].Ex = 2.5;\nPrint(Ex);\n", "Ex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), SmallGuide());
        dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) + c.Tail);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        vyx_reader::ResultsFile results;
        ASSERT_NO_THROW(results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
        const std::vector<const vyx_reader::Result*> found = results.Find(c.Result);
        ASSERT_EQ(1u, found.size());
        if (c.Result == "Ex") {
            EXPECT_FLOAT_EQ(2.5f, found[0]->At(1)[0]);
            EXPECT_FLOAT_EQ(0.0f, found[0]->At(2)[0]);
        }
    }
}
