// A node on the axis of a periodic rotation is one point of every copy of the sector: its field is its
// own image under the turn, so its components across the axis vanish whatever wall holds it, and a wall
// given for a later build leaves it as if every wall had come before the first build. A sector must
// give what its whole model gives: here the box quadrant against the four copies of it turned about
// the z axis, merged into one case without periodic faces.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"
#include "e2e/whole_model_support.h"

namespace
{

using e2e::GridCase;

const char* const kNodalE =
    "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nPrint(REAL_E);\nPrint(IMAG_E);\nProblemType = PrintHOMesh;\n";

// The box quadrant between `turn` and `turn` + 90 degrees, its floor (z = 0) and top (z = 8 mm) walls
// of the kinds given, each given before the first build (1) or for the second (2); its corner on the
// axis at the floor raised by `raise` (m), which makes the floor a shallow cone about the axis.
GridCase Quadrant(double turn, bool dependentFirst, const std::string& floor, const std::string& top, int floorBuild,
                  int topBuild, double raise)
{
    GridCase c = e2e::periodic_cases::CurrentBox(turn, dependentFirst, false);
    if (raise != 0.0)
        c = e2e::periodic_cases::Moved(c, c.Id(0, 0, 0), 0.0, 0.0, raise);
    const std::string kinds[2] = {floor, top};
    const int builds[2] = {floorBuild, topBuild};
    for (int s = 0; s < 2; ++s)
        for (const std::array<int, 3>& f : c.Faces(4 + s)) {
            if (kinds[s] != "PEC")
                c.WallKinds[f] = kinds[s];
            if (builds[s] > 1)
                c.WallsLater[f] = builds[s];
        }
    c.AfterBuild = kNodalE;
    return c;
}

// The whole model of a quadrant: its four copies turned by 90 degrees about the z axis, every wall
// given before the build; the field integrals over the first copy, the quadrant's own tetrahedra.
void WriteWholeModel(const std::string& prefix, const GridCase& q)
{
    const e2e::SectorCopies merged = e2e::MergedCopies(q, 4, e2e::QuarterTurns);
    std::ostringstream sources;
    for (const std::map<int, int>& ids : merged.Ids)
        for (const std::array<int, 4>& t : q.Tetrahedra())
            sources << "JE(" << ids.at(t[0]) << ", " << ids.at(t[1]) << ", " << ids.at(t[2]) << ", " << ids.at(t[3])
                    << ", " << q.Source << ");\n";
    e2e::WriteWholeModel(prefix, q, merged, "", sources.str(), kNodalE, 0);
}

// What a run gives: the unknowns of its last build, its integral of |E|^2 over region 1 and its nodal E.
struct Outcome {
    int Unknowns = 0;
    double E2 = 0.0;
    e2e::NodalField E;
};

Outcome RunCase(const e2e::Scratch& dir)
{
    Outcome o;
    const e2e::RunResult r = e2e::RunTirvo(dir, "case");
    EXPECT_EQ(0, r.Status) << r.Err;
    const std::string sizeLabel = "Problem size   : ";
    for (std::size_t at = r.Out.find(sizeLabel); at != std::string::npos; at = r.Out.find(sizeLabel, at + 1))
        o.Unknowns = std::atoi(r.Out.c_str() + at + sizeLabel.size());
    // The report's rows come three by three (E, H, J); the last three are the last build's.
    std::vector<double> e2;
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("V1.dat")))) {
        std::istringstream row(line);
        double values[8];
        if (!line.empty() && line[0] != '#' &&
            row >> values[0] >> values[1] >> values[2] >> values[3] >> values[4] >> values[5] >> values[6] >> values[7])
            e2.push_back(values[7]);
    }
    EXPECT_EQ(0u, e2.size() % 3);
    if (e2.size() >= 3)
        o.E2 = e2[e2.size() - 3];
    o.E = e2e::ReadNodalField(dir.Path("case.kempet.res"), "rE", "iE");
    return o;
}

// The quadrant with walls given for a later build, or with a magnetic floor or top, against the same
// quadrant with every wall before the first build (its unknowns) and against its whole model (the
// integral of |E|^2 over the quadrant, E at every node of the quadrant, and no E across the axis).
// Before the axis rule was made part of every build start's frames, a wall given later at an axis node
// kept the first build's fixed x and y and lost its axial field (175 unknowns for 177, |E|^2 3.43e-07
// for 5.60e-07), and a magnetic wall there left x and y free (Ex = Ey = 0.0456j V/m on the axis).
TEST(RotationAxisWalls, AQuadrantGivesItsWholeModelWhateverTheWallsAndWhenTheyCome)
{
    struct Case {
        const char* Name;
        double Turn;
        bool DependentFirst;
        const char* Floor;
        const char* Top;
        int FloorBuild, TopBuild;
        double Raise;
    } const cases[] = {
        {"PEC floor and top for the second build", 0, true, "PEC", "PEC", 2, 2, 0.0},
        {"PEC top for the second build, quadrant at 200 degrees, its other side dependent", 200, false, "PEC", "PEC",
         1, 2, 0.0},
        {"PMC floor", 0, true, "PMC", "PEC", 1, 1, 0.0},
        {"TEPMC floor, SPEC top", 0, true, "TEPMC", "SPEC", 1, 1, 0.0},
        {"PMC floor for the second build, quadrant at 200 degrees", 200, true, "PMC", "PEC", 2, 1, 0.0},
        {"SPEC floor for the second build, TEPMC top", 0, false, "SPEC", "TEPMC", 2, 1, 0.0},
        // the quadrant's floor faces at the axis lean toward its bisector; those of all four copies do not
        {"PEC floor raised 0.5 mm at the axis", 0, true, "PEC", "PEC", 1, 1, 0.0005},
        {"PMC floor raised 0.5 mm at the axis, for the second build", 0, true, "PMC", "PEC", 2, 1, 0.0005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const GridCase quadrant =
            Quadrant(c.Turn, c.DependentFirst, c.Floor, c.Top, c.FloorBuild, c.TopBuild, c.Raise);
        e2e::Scratch late, first, whole;
        e2e::WriteGridCase(late.Path("case"), quadrant);
        e2e::WriteGridCase(first.Path("case"), Quadrant(c.Turn, c.DependentFirst, c.Floor, c.Top, 1, 1, c.Raise));
        WriteWholeModel(whole.Path("case"), quadrant);
        const Outcome q = RunCase(late), f = RunCase(first), w = RunCase(whole);
        EXPECT_EQ(f.Unknowns, q.Unknowns);
        EXPECT_NEAR(w.E2, q.E2, 2e-6 * w.E2);
        ASSERT_GT(w.E.Peak, 0.0);
        // The largest difference from the whole model over the quadrant's nodes, and the largest x or y
        // component on the axis, both in parts of the peak of E.
        const e2e::FieldDifference difference = e2e::CompareWithWholeModel(q.E, w.E);
        ASSERT_TRUE(difference.EveryNodeFound);
        EXPECT_LT(difference.Worst, 1e-4) << difference.Where;
        int onAxis = 0;
        double across = 0.0;
        for (const auto& node : q.E.At)
            if (node.first[0] == 0 && node.first[1] == 0) {
                ++onAxis;
                for (int d : {0, 1, 3, 4})
                    across = std::max(across, std::fabs(node.second[d]) / w.E.Peak);
            }
        EXPECT_LT(across, 1e-6);
        EXPECT_EQ(5, onAxis); // z = 0, 2, 4, 6 and 8 mm
    }
}

} // namespace
