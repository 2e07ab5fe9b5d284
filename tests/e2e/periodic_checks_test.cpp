// The checks of a periodic build start, end to end: the faces of both sides are judged at the
// tolerance given (the partner of every dependent node, the cover of every independent face and the
// independent nodes tied to nothing alike), and a build start ties the periodic faces given before
// it, whenever they were read.
#include <array>
#include <cmath>
#include <cstdio>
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
