// The checks of a periodic build start, end to end: the faces of both sides are judged at the
// tolerance given (the partner of every dependent node, the cover of every independent face and the
// independent nodes tied to nothing alike), and a build start ties the periodic faces given before
// it, whenever they were read.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"

namespace
{

using e2e::GridCase;
using namespace e2e::periodic_cases;

// The coaxial line of CoaxSector (radii 1 and 2.3 mm, 10 mm long, 4 layers) between the angles `from`
// and `to`, in four cells across the radius and `around` cells around; the whole line when the
// angles are 360 degrees apart (the grid closes on itself).
GridCase FourRingLine(double from, double to, int around, bool dependentAtFrom)
{
    GridCase c = CoaxSector(from, to, dependentAtFrom, 1.0, false, 0.001, 0.0023, 0.01, around);
    c.n[0] = 4;
    c.Place = [=](int i, int j, int k) {
        const double r = 0.001 + 0.0013 * i / 4, angle = (from + (to - from) * j / around) * kPi / 180.0;
        return GridCase::Position{r * Exact(std::cos(angle)), r * Exact(std::sin(angle)), 0.01 * k / 4};
    };
    if (to - from == 360.0) {
        c.Side[2] = c.Side[3] = "";
        c.WrapJ = true;
    }
    return c;
}

struct CaseRun {
    e2e::RunResult Result;
    std::string S11, S21; // the report files
};

// Runs the case, its main script given the lines `more` after the line `after` (when given).
CaseRun RunCase(const GridCase& c, const std::string& after = "", const std::string& more = "")
{
    e2e::Scratch dir;
    e2e::WriteGridCase(dir.Path("case"), c);
    if (!after.empty()) {
        std::string main = e2e::ReadFile(dir.Path("case.dat"));
        const std::size_t at = main.find(after);
        EXPECT_NE(std::string::npos, at) << after;
        if (at != std::string::npos)
            main.insert(at + after.size(), more);
        dir.Write("case.dat", main);
    }
    CaseRun run;
    run.Result = e2e::RunTirvo(dir, "case");
    run.S11 = e2e::ReadFile(dir.Path("S11.dat"));
    run.S21 = e2e::ReadFile(dir.Path("S12.dat"));
    return run;
}

// |S11| and |S21| of the first frequency of a run.
std::vector<double> Moduli(const CaseRun& run)
{
    std::vector<double> m;
    for (const std::string* text : {&run.S11, &run.S21}) {
        std::vector<double> values;
        for (const std::string& line : e2e::Lines(*text))
            if (!line.empty() && line[0] != '#') {
                double f, db, modulus;
                if (std::sscanf(line.c_str(), "%lf %lf %lf", &f, &db, &modulus) == 3)
                    values.push_back(modulus);
            }
        m.push_back(values.empty() ? -1.0 : values[0]);
    }
    return m;
}

// Sectors whose coordinates are rounded to six significant digits, at the tolerance 1e-8 m, the
// floor of the reach for a model of 10 mm: the rounding leaves a node of a conductor a few 1e-9 m
// from its partner's image, outside the faces of the other side, and the faces there are long and
// thin (2.5 mm along z, 0.325 mm across). Each sector runs and gives its whole line on the same mesh.
TEST(PeriodicChecks, RoundedSectorsAtTheFloorOfTheReachGiveTheirWholeLine)
{
    struct Row {
        const char* Name;
        double From, To;
        bool DependentAtFrom;
    };
    const Row rows[] = {
        {"36 degree sector 200-236 degrees, the dependent side at 200", 200, 236, true},
        {"36 degree sector 10-46 degrees, the dependent side at 46", 10, 46, false},
    };
    const std::vector<double> whole = Moduli(RunCase(FourRingLine(0, 360, 30, true)));
    ASSERT_EQ(2u, whole.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const CaseRun run = RunCase(WithTolerance(Rounded(FourRingLine(row.From, row.To, 3, row.DependentAtFrom)), 1e-6,
                                              1e-8));
        EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
        const std::vector<double> got = Moduli(run);
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(whole[k], got[k], 1e-6) << (k ? "|S21|" : "|S11|");
    }
}

// A dependent node moved 5e-5 m within its side lies within the tolerance (1e-4 m) of the independent
// node at its image, though beyond the reach (3e-5 m, a thousandth of the model's size): that node
// has a dependent node on it, and nothing is warned of.
TEST(PeriodicChecks, TheFinerSideWarningJudgesNodesAtTheTolerance)
{
    GridCase g = WithTolerance(TiedGuide(true), 1e-6, 1e-4); // a reach of 3e-5 m
    g = Moved(g, g.Id(1, 1, 1), 0.0, 5e-5, 0.0);
    const CaseRun run = RunCase(g);
    EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
    EXPECT_EQ(std::string::npos, run.Result.Err.find("Warning!")) << run.Result.Err;
}

// The first line of a report file after its frequency: dB, modulus and phase, as written (seven
// significant digits).
std::string ReportedS(const std::string& text)
{
    for (const std::string& line : e2e::Lines(text))
        if (!line.empty() && line[0] != '#') {
            const std::size_t at = line.find_first_of(" \t");
            return at == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", at));
        }
    return "";
}

// The x-tied guide with its dependent side split finer: the images of its dependent nodes fall inside
// faces of the independent side (and on their diagonals). The tolerance decides only whether a node
// has a partner: its place is the image's to the rounding, so every tolerance below a tenth of the
// model's size, in any unit (lengths and tolerance scaled, frequency divided), gives the S of the
// tolerance 1e-6 m to the digits of the report file. So does a dependent node moved within its side
// beyond the pair's reach of the node at its image: in every unit it is placed in the faces.
TEST(PeriodicChecks, ADependentNodesImageIsPlacedToTheRoundingAtAnyToleranceInAnyUnit)
{
    struct Row {
        const char* Name;
        double Scale, Tolerance; // the tolerance in the case's own unit
    };
    const Row rows[] = {
        {"metres, 1e-6", 1.0, 1e-6},        {"metres, 3e-5 (a hundredth of the shortest edge)", 1.0, 3e-5},
        {"metres, 3e-4", 1.0, 3e-4},        {"metres, 1e-3", 1.0, 1e-3},
        {"millimetres, 0.03", 1e3, 0.03},   {"millimetres, 1", 1e3, 1.0},
        {"micrometres, 1", 1e6, 1.0},       {"micrometres, 1000", 1e6, 1000.0},
        {"kilometres, 3e-8", 1e-3, 3e-8},   {"kilometres, 1e-6", 1e-3, 1e-6},
    };
    const auto finer = [](double scale, double tolerance) {
        GridCase g = WithTolerance(TiedGuide(true, scale), 1e-6 * scale, tolerance);
        g.SplitSide = 1; // x = b, the dependent side
        return g;
    };
    const std::string reference = ReportedS(RunCase(finer(1.0, 1e-6)).S11);
    ASSERT_FALSE(reference.empty());
    EXPECT_NEAR(0.003360719, std::strtod(reference.substr(reference.find_first_of(" \t")).c_str(), nullptr), 6e-10)
        << reference;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const CaseRun run = RunCase(finer(row.Scale, row.Tolerance));
        EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
        EXPECT_EQ(reference, ReportedS(run.S11));
        EXPECT_EQ(std::string::npos, run.Result.Err.find("Warning!")) << run.Result.Err;
    }
    const auto moved = [](double scale) {
        GridCase g = WithTolerance(TiedGuide(true, scale), 1e-6 * scale, 1e-4 * scale); // a reach of 3e-5 m
        return Moved(g, g.Id(1, 1, 1), 0.0, 5e-5 * scale, 0.0);
    };
    const std::string metres = ReportedS(RunCase(moved(1.0)).S11);
    ASSERT_FALSE(metres.empty());
    for (double scale : {1e3, 1e6, 1e-3}) {
        SCOPED_TRACE(testing::Message() << "a dependent node moved 5e-5 m within its side, lengths times " << scale);
        EXPECT_EQ(metres, ReportedS(RunCase(moved(scale)).S11));
    }
}

// A tolerance above a tenth of the model's size ties each dependent node to the nearest node of the
// other side: where that lies beyond the pair's reach of the node's image (the finer-side guide's
// nodes inside the independent faces, 3.8 mm off), a warning names the farthest and its distance;
// sides that match node for node are tied without a word. The nearest is the nearest in a straight
// line, and of the four nodes equally near each image (a corner of its cell face, two middle nodes of
// its sides and the middle node of its diagonal) the one of the lowest id, so that the case scaled to
// other units (lengths and tolerance scaled, frequency divided) ties the same nodes and gives the same
// S to the digits of the report file, and names the same node.
TEST(PeriodicChecks, ATieToANodeBeyondThePairsReachIsWarnedOf)
{
    struct Row {
        const char* Name;
        double Scale;
        const char* Warning;
    } const rows[] = {
        {"metres", 1.0,
         "(3e-05 m), the farthest the node 49 at (0.01016, 0.0025, 0.0028575), whose partner, the node 1, lies "
         "0.00379675 m from its image: the periodic tolerance 0.01 m, above a tenth of the model's size, ties each "
         "right node to the nearest left node wherever it lies"},
        {"millimetres", 1e3,
         "(0.03 m), the farthest the node 49 at (10.16, 2.5, 2.8575), whose partner, the node 1, lies 3.79675 m from "
         "its image: the periodic tolerance 10 m"},
        {"micrometres", 1e6,
         "(30 m), the farthest the node 49 at (10160, 2500, 2857.5), whose partner, the node 1, lies 3796.75 m from "
         "its image: the periodic tolerance 10000 m"},
        {"kilometres", 1e-3,
         "(3e-08 m), the farthest the node 49 at (1.016e-05, 2.5e-06, 2.8575e-06), whose partner, the node 1, lies "
         "3.79675e-06 m from its image: the periodic tolerance 1e-05 m"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        GridCase finer = WithTolerance(TiedGuide(true, row.Scale), 1e-6 * row.Scale, 0.01 * row.Scale);
        finer.SplitSide = 1;
        const CaseRun far = RunCase(finer);
        EXPECT_EQ(0, far.Result.Status) << far.Result.Err;
        EXPECT_NE(std::string::npos,
                  far.Result.Err.find(std::string("Warning! 24 nodes of the right faces (code 21) are tied to the "
                                                  "nearest node of the left faces (code 22) farther from their image "
                                                  "than the pair's reach ") +
                                      row.Warning))
            << far.Result.Err;
        EXPECT_EQ("-2.910335e+01    3.506165e-02    -7.377242e-01", ReportedS(far.S11));
    }
    for (bool xFaces : {true, false}) {
        SCOPED_TRACE(xFaces ? "x-tied guide" : "z-tied guide");
        const CaseRun alike = RunCase(WithTolerance(TiedGuide(xFaces), 1e-6, 0.01));
        EXPECT_EQ(0, alike.Result.Status) << alike.Result.Err;
        EXPECT_EQ(std::string::npos, alike.Result.Err.find("Warning!")) << alike.Result.Err;
    }
}

// Periodic faces read after a build start wait for the next one, which ties them; a face tied at a
// build start and given again after it, its corners turned, is no new face. Either way the solve runs
// and gives the S of the faces given before the build start.
TEST(PeriodicChecks, ABuildStartTiesTheFacesGivenBeforeIt)
{
    const CaseRun tied = RunCase(TiedGuide(true));
    ASSERT_EQ(0, tied.Result.Status) << tied.Result.Err;
    {
        SCOPED_TRACE("periodic faces after the build start, a new build start after them");
        GridCase late = TiedGuide(true);
        late.PeriodicAfterBuildStart = true;
        const CaseRun run = RunCase(late, "ProblemType = ImposePBC;\n", "ElementsGroup = Model;\n");
        EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
        EXPECT_NE(std::string::npos, run.Result.Err.find("take effect only at the next build start")) << run.Result.Err;
        EXPECT_EQ(tied.S11, run.S11);
        EXPECT_EQ(tied.S21, run.S21);
    }
    {
        SCOPED_TRACE("a tied right face given again after the build start, its corners turned");
        const GridCase g = TiedGuide(true);
        const std::array<int, 3> f = g.Faces(1)[0];
        const std::string turned = "PBC(" + std::to_string(f[1]) + ", " + std::to_string(f[2]) + ", " +
                                   std::to_string(f[0]) + ", 7, " + std::to_string(g.SideProperty[1]) + ");\n";
        const CaseRun run = RunCase(g, "ElementsGroup = Model;\n", turned);
        EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
        EXPECT_EQ(std::string::npos, run.Result.Err.find("Warning!")) << run.Result.Err;
        EXPECT_EQ(tied.S11, run.S11);
        EXPECT_EQ(tied.S21, run.S21);
    }
}

} // namespace
