// Periodic faces as a mesher writes them, in any unit and of any sector, run end to end: each case
// gives what its exact model gives (a translation or a rotation of the same model, or the same model
// in another unit), or is refused, naming the cause.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/coax_case.h"
#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"

namespace
{

using e2e::GridCase;
using namespace e2e::periodic_cases;

// The moduli of S11 and S21 (port 0 excited), or the moduli of the integrals of Ez and of |E|^2
// over region 1, of the first frequency.
std::vector<double> Measure(const e2e::Scratch& dir, bool integrals)
{
    std::vector<double> values;
    if (!integrals) {
        for (const char* name : {"S11.dat", "S12.dat"}) {
            const std::vector<e2e::ReportRow> rows = e2e::ReportRows(dir.Path(name));
            values.push_back(rows.empty() ? -1.0 : rows[0].Magnitude);
        }
        return values;
    }
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("V1.dat")))) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        double v[9];
        for (double& x : v)
            row >> x;
        if (row)
            values = {v[5], v[7]};
        break;
    }
    return values;
}

struct Outcome {
    e2e::RunResult Run;
    std::vector<double> Values;
};

Outcome Solve(const GridCase& c, bool integrals)
{
    e2e::Scratch dir;
    e2e::WriteGridCase(dir.Path("case"), c);
    Outcome o;
    o.Run = e2e::RunTirvo(dir, "case");
    if (o.Run.Status == 0)
        o.Values = Measure(dir, integrals);
    return o;
}

// The nodes of the grid column i = 0, k = 0 (on the y axis) or i = 0, j = 0 (on the z axis) moved
// off the axis, as a mesher's rounding leaves them.
GridCase OffYAxis(GridCase c, double dx, double dz)
{
    for (int j = 0; j <= c.n[1]; ++j)
        c = Moved(c, c.Id(0, j, 0), dx, 0.0, dz);
    return c;
}

GridCase OffZAxis(GridCase c, double d)
{
    for (int k = 0; k <= c.n[2]; ++k)
        c = Moved(c, c.Id(0, 0, k), d, d, 0.0);
    return c;
}

// The z-tied guide with a node inside its back face moved within the face, so that front nodes face
// points inside back faces.
GridCase BackMeshedApart(double scale)
{
    GridCase g = TiedGuide(false, scale);
    return Moved(g, g.Id(1, 1, 1), 0.0023 * scale, 0.0015 * scale, 0.0);
}

// The z-tied guide with both nodes inside its back face moved within the face, so that its faces are
// thin and the lattice of their coordinates alone finds no point within the tolerance for some front
// nodes.
GridCase BackMeshedThin(double scale)
{
    GridCase g = TiedGuide(false, scale);
    g = Moved(g, g.Id(1, 1, 1), 0.004572 * scale, 0.0015 * scale, 0.0);
    return Moved(g, g.Id(1, 2, 1), -0.0017145 * scale, 0.004 * scale, 0.0);
}

// The case with one more node, at (x, 0, 0), that no element uses.
GridCase WithUnused(GridCase c, double x)
{
    c.Unused.push_back(GridCase::Position{x, 0.0, 0.0});
    return c;
}

// The case with one more node at the origin that no element uses, written first: node 1.
GridCase WithLeadingUnused(GridCase c)
{
    c.Leading.push_back(GridCase::Position{0.0, 0.0, 0.0});
    return c;
}

// The case with its periodic faces given once more, each with its corners turned (the second first).
GridCase PeriodicFacesTurned(GridCase c)
{
    for (int side = 0; side < 6; ++side)
        if (c.Side[side] == "PBC")
            for (const auto& f : c.Faces(side))
                c.MorePeriodic += "PBC(" + std::to_string(f[1]) + ", " + std::to_string(f[2]) + ", " +
                                  std::to_string(f[0]) + ", 7, " + std::to_string(c.SideProperty[side]) + ");\n";
    return c;
}

// The x-tied guide of 1 x 2 x 2 cells (22.86 x 30 mm along z and y, 10.16 mm along x, TE10 ports at
// y = 0 and y = 30 mm, 10 GHz), its right faces at x = b tied to its left faces at x = 0.
GridCase TiedGuideOfTwoCells()
{
    GridCase c = TiedGuide(true);
    const double a = 0.02286, b = 0.01016, L = 0.03;
    c.n[1] = 2;
    c.Place = [=](int i, int j, int k) { return GridCase::Position{b * i, L * j / 2, a * k / 2}; };
    return c;
}

// The case with the periodic face of the corners given (in that order) given again `times` times,
// under key 7 and the property of the grid side that holds it.
GridCase GivenAgain(GridCase c, const std::array<int, 3>& corners, int times = 1)
{
    for (int side = 0; side < 6; ++side)
        for (const auto& f : c.Faces(side))
            if (c.Side[side] == "PBC" && std::is_permutation(f.begin(), f.end(), corners.begin()))
                for (int k = 0; k < times; ++k)
                    c.MorePeriodic +=
                        "PBC(" + e2e::Corners(corners) + ", 7, " + std::to_string(c.SideProperty[side]) + ");\n";
    return c;
}

// The case with the faces of one grid side, those whose index is at least `from`, left out.
GridCase FacesLeftOut(GridCase c, int side, std::size_t from, std::size_t every = 1)
{
    const std::vector<std::array<int, 3> > faces = c.Faces(side);
    for (std::size_t f = from; f < faces.size(); f += every)
        c.Dropped.insert(faces[f]);
    return c;
}

// The z-tied guide with its front node 5 moved (+4, -4) mm within the front side and one of the front
// faces around it left out.
GridCase FrontNodeMovedFaceLeftOut(const std::array<int, 3>& leftOut)
{
    GridCase g = TiedGuide(false);
    g = Moved(g, g.Id(1, 1, 0), 0.004, -0.004, 0.0);
    g.Dropped.insert(leftOut);
    return g;
}

// The mode that solves the azimuthal component alone, the faces through the y axis left open (the
// axis nodes then have no wall frame).
GridCase Axisymmetric(GridCase c)
{
    c.Options = "ProblemType = Ea3D;\n";
    c.Side[0] = c.Side[4] = "";
    return c;
}

// The 45-90 degree coaxial sector with its right faces (at 90 degrees, in x = 0) given as its left
// faces too: one half-plane, no turn.
GridCase OneHalfPlane()
{
    GridCase c = CoaxSector(45, 90, false);
    c.Side[2] = "PMC";
    for (const auto& f : c.Faces(3))
        c.MorePeriodic += "PBC(" + e2e::Corners(f) + ", 7, 6);\n";
    return c;
}

// The case with its inner conductor (the grid side i = 0) a PMC wall.
GridCase InnerPMC(GridCase c)
{
    c.Side[0] = "PMC";
    return c;
}

// A coaxial case of one grid cell per segment with its conductors (or its inner conductor alone)
// walled segment by segment, alternately of the kinds `even` and `odd` from the angle 0.
GridCase SegmentWalls(GridCase c, const char* even, const char* odd, bool innerOnly = false)
{
    for (int side = 0; side < (innerOnly ? 1 : 2); ++side) {
        const std::vector<std::array<int, 3> > faces = c.Faces(side);
        for (std::size_t f = 0; f < faces.size(); ++f)
            c.WallKinds[faces[f]] = (f / (2 * c.n[2])) % 2 ? odd : even; // the faces run along z within a segment
    }
    return c;
}

// The 90 degree sector of two 45 degree segments, the dependent side at 0 degrees or at 90.
GridCase TwoSegments(bool dependentAtFrom)
{
    return CoaxSector(0, 90, dependentAtFrom, 1.0, false, 0.001, 0.0023, 0.01, 2);
}

// The case with its wall faces of the kind given only for the build `build` (2: after the first).
GridCase KindGivenLater(GridCase c, const std::string& kind, int build = 2)
{
    for (const auto& face : c.WallKinds)
        if (face.second == kind)
            c.WallsLater[face.first] = build;
    return c;
}

// A case and its exact model: the moduli of S11 and S21, or of the integrals of Ez and |E|^2.
struct ExactRow {
    const char* Name;
    std::function<GridCase()> Model, Exact;
    bool Integrals;
    double Relative = 1e-5; // of the integrals
    double Absolute = 1e-5; // of |S11| and |S21|
};

// Each case runs and gives what its exact model gives: S to 1e-5, the integrals (of a rotated or
// slightly moved mesh) to the row's part of their value.
template <std::size_t N>
void ExpectExactModels(const ExactRow (&rows)[N])
{
    for (const ExactRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const Outcome model = Solve(row.Model(), row.Integrals), exact = Solve(row.Exact(), row.Integrals);
        EXPECT_EQ(0, model.Run.Status) << model.Run.Err;
        EXPECT_EQ(0, exact.Run.Status) << exact.Run.Err;
        if (model.Values.size() != 2 || exact.Values.size() != 2) {
            ADD_FAILURE() << "no values measured";
            continue;
        }
        for (std::size_t k = 0; k < 2; ++k) {
            const double tolerance = row.Integrals ? row.Relative * std::fabs(exact.Values[k]) : row.Absolute;
            EXPECT_NEAR(exact.Values[k], model.Values[k], tolerance) << "value " << k;
        }
    }
}

// A sector or a cell is the whole model cut: where its seam meets a wall, the wall's frame there is
// the whole model's, from the wall faces of both sides. Each sector gives its whole line on the same
// mesh to the last printed digit.
TEST(PeriodicFaces, ASectorGivesItsWholeModelOnTheSameMesh)
{
    const double printed = 1e-7;
    const ExactRow rows[] = {
        {"45 degree coaxial sector, its conductor faces split by a diagonal (3 cells of 15 degrees)",
         [] { return CoaxSector(0, 45, true); }, [] { return CoaxRing(24); }, false, 1e-5, printed},
        {"one of eight 45 degree segments of a coaxial ring",
         [] { return CoaxSector(0, 45, true, 1.0, false, 0.001, 0.0023, 0.01, 1); }, [] { return CoaxRing(8); },
         false, 1e-5, printed},
        {"two of eight 45 degree segments, the dependent side at 90 degrees",
         [] { return CoaxSector(0, 90, false, 1.0, false, 0.001, 0.0023, 0.01, 2); }, [] { return CoaxRing(8); },
         false, 1e-5, printed},
        {"four of eight 45 degree segments",
         [] { return CoaxSector(0, 180, true, 1.0, false, 0.001, 0.0023, 0.01, 4); }, [] { return CoaxRing(8); },
         false, 1e-5, printed},
        // wall faces that meet across the seam at a right angle or sharper: the sense of the faces
        // brought over is the one the whole model gives them along the edges they share
        {"90 degree sector from 10 degrees of a line of 90 degree cells (square conductors, the seams through "
         "their corners)",
         [] { return CoaxSector(10, 100, true, 1.0, false, 0.001, 0.0023, 0.01, 1); }, [] { return CoaxRing(4); },
         false, 1e-5, printed},
        {"two 90 degree cells from 10 degrees", [] { return CoaxSector(10, 190, true, 1.0, false, 0.001, 0.0023, 0.01, 2); },
         [] { return CoaxRing(4); }, false, 1e-5, printed},
        {"45 degree coaxial sector whose inner conductor is a PMC wall", [] { return InnerPMC(CoaxSector(0, 45, true)); },
         [] { return InnerPMC(CoaxRing(24)); }, false, 1e-5, printed},
        {"a period of the zig-zag guide cut at a kink", [] { return ZigZagGuide(0.0); },
         [] { return ZigZagGuide(0.0015); }, false, 1e-5, printed},
        {"three periods of the zig-zag guide cut at kinks", [] { return ZigZagGuide(0.0, 3); },
         [] { return ZigZagGuide(0.0015); }, false, 1e-5, printed},
        {"zig-zag strips that meet across the seam alone", [] { return ZigZagStrips(0.0, false); },
         [] { return ZigZagStrips(0.0015, false); }, false, 1e-5, printed},
        {"zig-zag strips that meet across the seam alone, the one at the dependent side given in the other sense",
         [] { return ZigZagStrips(0.0, true); }, [] { return ZigZagStrips(0.0015, false); }, false, 1e-5, printed},
        // the same strips tied front to back: a corner of a face at a dependent node lies one period back
        {"zig-zag strips tied front to back, the one at the dependent side given in the other sense",
         [] { return ZigZagStrips(0.0, true, true); }, [] { return ZigZagStrips(0.0015, false); }, false, 1e-5,
         printed},
        // a fin standing on the wall where the period is cut: the edge of its foot at the seam is held
        // by three wall faces, which tells none of them the sense of another
        {"a period of the zig-zag guide with a fin, cut between kinks", [] { return ZigZagFin(0.0015); },
         [] { return ZigZagFin(0.0); }, false, 1e-5, printed},
        {"three periods of the zig-zag guide with a fin, cut at kinks", [] { return ZigZagFin(0.0, 3); },
         [] { return ZigZagFin(0.0); }, false, 1e-5, printed},
        // walls of two kinds across the seam: the frame of a point of the seam is that of the faces
        // of both kinds around it, whatever kind its node's own faces are
        {"two 45 degree segments walled PEC and PMC, the dependent side on the PEC segment",
         [] { return SegmentWalls(TwoSegments(true), "PEC", "PMC"); },
         [] { return SegmentWalls(CoaxRing(8), "PEC", "PMC"); }, false, 1e-5, printed},
        {"two 45 degree segments walled PMC and PEC, the dependent side on the PEC segment",
         [] { return SegmentWalls(TwoSegments(false), "PMC", "PEC"); },
         [] { return SegmentWalls(CoaxRing(8), "PMC", "PEC"); }, false, 1e-5, printed},
        {"two 45 degree segments walled SPEC and TEPMC, the dependent side on the SPEC segment",
         [] { return SegmentWalls(TwoSegments(true), "SPEC", "TEPMC"); },
         [] { return SegmentWalls(CoaxRing(8), "SPEC", "TEPMC"); }, false, 1e-5, printed},
        {"two 45 degree segments, the inner conductor alone walled PEC and PMC",
         [] { return SegmentWalls(TwoSegments(true), "PEC", "PMC", true); },
         [] { return SegmentWalls(CoaxRing(8), "PEC", "PMC", true); }, false, 1e-5, printed},
        {"30 degree segment of a coaxial line, its conductors marked singular",
         [] { return ConductorsMarked(CoaxSector(0, 30, true, 1.0, false, 0.001, 0.0023, 0.01, 1)); },
         [] { return ConductorsMarked(CoaxRing(12)); }, false, 1e-5, printed},
        // periodic faces given again change nothing, as wall faces
        {"45 degree coaxial sector, its periodic faces given again with their corners turned",
         [] { return PeriodicFacesTurned(CoaxSector(0, 45, true)); }, [] { return CoaxSector(0, 45, true); }, false,
         1e-5, 0.0},
    };
    ExpectExactModels(rows);
}

// The same build given four times in one run, its periodic faces given again before each build start,
// gives the first build's S every time: the wall frames at the seam come from the wall faces.
TEST(PeriodicFaces, EveryBuildOfOneModelGivesTheSameS)
{
    auto build = [](bool again) {
        GridCase c = CoaxSector(0, 45, true);
        c.Sweep = false;
        c.Frequency = "ProblemFrequency = 62831853071.795862;";
        for (int b = 0; b < 3; ++b)
            c.AfterBuild += std::string(again ? "ProblemType = ImposePBC;\n" : "") +
                            "ElementsGroup = Model;\nProblemType = Build;\nProblemType = Project;\n";
        e2e::Scratch dir;
        e2e::WriteGridCase(dir.Path("case"), c);
        const e2e::RunResult run = e2e::RunTirvo(dir, "case");
        EXPECT_EQ(0, run.Status) << run.Err;
        std::vector<std::string> lines;
        for (const std::string& line : e2e::Lines(run.Out))
            if (line.rfind("Reflection", 0) == 0 || line.rfind("Transmision", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> once = build(false), again = build(true);
    ASSERT_EQ(8u, once.size());
    ASSERT_EQ(8u, again.size());
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(once[k % 2], once[k]) << "build " << k / 2 + 1;
        EXPECT_EQ(once[k % 2], again[k]) << "build " << k / 2 + 1 << ", periodic faces given again";
    }
}

// A wall given for a later build joins the walls in force at the nodes they share: the second build
// is the build of every wall given before the first, in its S (to the report files' digits) and in
// its number of unknowns, at a point of a periodic seam too, whichever kind comes first.
TEST(PeriodicFaces, WallsGivenForALaterBuildGiveTheBuildOfEveryWall)
{
    // The guide tied on its x faces with its lower wall of the kinds given on its cells of y < 10 mm,
    // 10 to 20 mm and beyond: the nodes at y = 10 and 20 mm on it, one of each dependent, have a
    // face of two kinds.
    auto splitWall = [](const char* first, const char* second, const char* third) {
        GridCase c = TiedGuide(true);
        const char* kinds[3] = {first, second, third};
        const std::vector<std::array<int, 3> > faces = c.Faces(4);
        for (std::size_t f = 0; f < faces.size(); ++f)
            c.WallKinds[faces[f]] = kinds[(f / 2) % c.n[1]]; // the faces run along y
        return c;
    };
    struct Row {
        const char* Name;
        std::function<GridCase()> Later, Once;
    } const rows[] = {
        {"ring of 45 degree segments walled PEC and PMC, the PEC faces given later",
         [] { return KindGivenLater(SegmentWalls(CoaxRing(8), "PEC", "PMC"), "PEC"); },
         [] { return SegmentWalls(CoaxRing(8), "PEC", "PMC"); }},
        {"ring of 45 degree segments walled PEC and PMC, the PMC faces given later",
         [] { return KindGivenLater(SegmentWalls(CoaxRing(8), "PEC", "PMC"), "PMC"); },
         [] { return SegmentWalls(CoaxRing(8), "PEC", "PMC"); }},
        {"x-tied guide whose lower wall is PMC, then PEC, the PEC faces given later",
         [=] { return KindGivenLater(splitWall("PMC", "PMC", "PEC"), "PEC"); },
         [=] { return splitWall("PMC", "PMC", "PEC"); }},
        // a dependent node whose frame comes after the build that tied it, of PMC and then of PEC too
        {"x-tied guide whose lower wall is SPEC, PMC and PEC, the PMC faces for a second build and the PEC faces "
         "for a third",
         [=] { return KindGivenLater(KindGivenLater(splitWall("SPEC", "PMC", "PEC"), "PMC", 2), "PEC", 3); },
         [=] { return splitWall("SPEC", "PMC", "PEC"); }},
    };
    auto run = [](const GridCase& c, std::vector<double>& s, std::string& size) {
        e2e::Scratch dir;
        e2e::WriteGridCase(dir.Path("case"), c);
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        EXPECT_EQ(0, r.Status) << r.Err;
        s = Measure(dir, false);
        size.clear();
        for (const std::string& line : e2e::Lines(r.Out))
            if (line.rfind("Problem size", 0) == 0)
                size = line; // the last build's
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<double> later, once;
        std::string laterSize, onceSize;
        run(row.Later(), later, laterSize);
        run(row.Once(), once, onceSize);
        ASSERT_EQ(2u, later.size());
        ASSERT_EQ(2u, once.size());
        EXPECT_NE("", onceSize);
        EXPECT_EQ(onceSize, laterSize);
        EXPECT_NEAR(once[0], later[0], 1e-7);
        EXPECT_NEAR(once[1], later[1], 1e-7 * once[1]);
    }
    // the whole ring's figures
    std::vector<double> ring;
    std::string size;
    run(SegmentWalls(CoaxRing(8), "PEC", "PMC"), ring, size);
    ASSERT_EQ(2u, ring.size());
    EXPECT_NEAR(0.9769642, ring[0], 1e-7);
    EXPECT_NEAR(1.559273e-05, ring[1], 1e-11);
}

// The console's reflection and transmission lines of a run of the case, which must end with status 0.
std::vector<std::string> ReportedS(const std::function<void(const std::string&)>& write)
{
    e2e::Scratch dir;
    write(dir.Path("case"));
    const e2e::RunResult run = e2e::RunTirvo(dir, "case");
    EXPECT_EQ(0, run.Status) << run.Err;
    std::vector<std::string> lines;
    for (const std::string& line : e2e::Lines(run.Out))
        if (line.rfind("Reflection", 0) == 0 || line.rfind("Transmision", 0) == 0)
            lines.push_back(line);
    return lines;
}

// A sector of a curved (quadratic, "QE") coaxial line gives the whole line on the same mesh, build
// after build, its conductors marked singular or not.
TEST(PeriodicFaces, ACurvedSectorGivesItsWholeLineBuildAfterBuild)
{
    for (int marked : {0, 2}) {
        SCOPED_TRACE(marked ? "conductors marked singular" : "no marks");
        e2e::CoaxCase whole;
        whole.curved = true;
        whole.marked = marked;
        e2e::CoaxCase sector = whole;
        sector.span = 4; // a quarter of the 16 sectors
        sector.builds = 3;
        const std::vector<std::string> expected =
            ReportedS([&](const std::string& prefix) { e2e::WriteCoaxCase(prefix, whole); });
        const std::vector<std::string> got =
            ReportedS([&](const std::string& prefix) { e2e::WriteCoaxCase(prefix, sector); });
        ASSERT_EQ(2u, expected.size());
        ASSERT_EQ(6u, got.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(expected[k % 2], got[k]) << "build " << k / 2 + 1;
    }
}

// A periodic face given again, its corners in any order, is the face given once: the case runs with
// the S of the case without the repeat, to the last bit, whichever side the face is of and whatever
// the tolerance.
TEST(PeriodicFaces, AFaceGivenAgainIsTheFaceGivenOnce)
{
    const Outcome once = Solve(TiedGuideOfTwoCells(), false);
    ASSERT_EQ(0, once.Run.Status) << once.Run.Err;
    ASSERT_EQ(2u, once.Values.size());
    EXPECT_NEAR(0.0217048, once.Values[0], 5e-8);
    const auto nearest = [](GridCase c) { return WithTolerance(c, 1e-6, 30.0); };
    const ExactRow rows[] = {
        {"a left face given twice", [] { return GivenAgain(TiedGuideOfTwoCells(), {1, 3, 9}); },
         [] { return TiedGuideOfTwoCells(); }, false, 1e-5, 0.0},
        {"a left face given twice, its corners turned", [] { return GivenAgain(TiedGuideOfTwoCells(), {3, 9, 1}); },
         [] { return TiedGuideOfTwoCells(); }, false, 1e-5, 0.0},
        {"a left face given twice, its corners reversed", [] { return GivenAgain(TiedGuideOfTwoCells(), {9, 3, 1}); },
         [] { return TiedGuideOfTwoCells(); }, false, 1e-5, 0.0},
        {"a left face given twice, every dependent node tied to the nearest node (tolerance 30 m)",
         [=] { return GivenAgain(nearest(TiedGuideOfTwoCells()), {3, 9, 1}); },
         [=] { return nearest(TiedGuideOfTwoCells()); }, false, 1e-5, 0.0},
        {"a right face given 1,000 times more, its corners turned",
         [] { return GivenAgain(TiedGuideOfTwoCells(), {10, 4, 2}, 1000); }, [] { return TiedGuideOfTwoCells(); },
         false, 1e-5, 0.0},
    };
    ExpectExactModels(rows);
}

// A dependent side meshed more coarsely than the independent side leaves independent nodes tied to
// nothing: warned of, naming one; the other way round nothing is warned of.
TEST(PeriodicFaces, AnIndependentSideFinerThanTheDependentSideIsWarnedOf)
{
    const char* warning = "Warning! 24 nodes of the left faces (code 22) have no node of the right faces (code 21) "
                          "at their image, the first the node 40 at (0, 0.0025, 0.0028575): the right faces are tied "
                          "to the left faces at their own nodes only, so the field at such a node is tied to nothing "
                          "and the two sides match only as finely as the right side is meshed. Make the finer side "
                          "the dependent one (code 21), or mesh both sides alike.";
    for (int side : {0, 1}) {
        SCOPED_TRACE(side == 0 ? "independent side split" : "dependent side split");
        GridCase c = TiedGuide(true);
        c.SplitSide = side; // x = 0: the independent side; x = b: the dependent side
        e2e::Scratch dir;
        e2e::WriteGridCase(dir.Path("case"), c);
        const e2e::RunResult run = e2e::RunTirvo(dir, "case");
        EXPECT_EQ(0, run.Status) << run.Err;
        EXPECT_EQ(side == 0, run.Err.find(warning) != std::string::npos) << run.Err;
        EXPECT_EQ(side == 0, run.Err.find("have no node of the right faces") != std::string::npos) << run.Err;
    }
}

TEST(PeriodicFaces, EveryCaseGivesWhatItsExactModelGives)
{
    const ExactRow rows[] = {
        // one pair kind per pair, from both sides against the tolerance
        {"x-tied guide, a dependent node 1e-9 m off its plane",
         [] { GridCase g = TiedGuide(true); return Moved(g, g.Id(1, 1, 1), 1e-9, 0, 0); },
         [] { return TiedGuide(true); }, false},
        {"x-tied guide at x = 0.5 m, a dependent node 2e-14 m off its plane",
         [] { GridCase g = TiedGuide(true, 1.0, 0.5); return Moved(g, g.Id(1, 1, 1), 2e-14, 0, 0); },
         [] { return TiedGuide(true); }, false},
        // rotations of any sector, either side dependent
        {"coaxial sector 45-90 degrees, the dependent side in x = 0", [] { return CoaxSector(45, 90, false); },
         [] { return CoaxSector(45, 90, true); }, false},
        {"coaxial sector 30-60 degrees, neither side in x = 0", [] { return CoaxSector(30, 60, true); },
         [] { return CoaxSector(60, 90, true); }, false},
        {"coaxial sector 200-290 degrees, the dependent side at 290", [] { return CoaxSector(200, 290, false); },
         [] { return CoaxSector(0, 90, true); }, false},
        {"box sector 45-135 degrees, the independent side in x = y", [] { return CurrentBox(45, false, false); },
         [] { return CurrentBox(0, true, false); }, true},
        // the axis as a mesher writes it
        {"box quadrant, its axis nodes 1e-9 m off the axis", [] { return OffZAxis(CurrentBox(0, true, false), 1e-9); },
         [] { return CurrentBox(0, true, false); }, true},
        {"coaxial sector at 1e-11 m scale", [] { return CoaxSector(45, 90, true, 1e-11); },
         [] { return CoaxSector(45, 90, true); }, false},
        // nodes of the curved conductors within the tolerance of their partners' images
        // the moved node tilts the wall faces of its own side only, by some 4e-5 rad: the wall frame at
        // that point of the seam, from the faces of both sides, leans by 1.3e-5 rad, and the unmarked
        // facets turn that into 1.5e-5 of |S11|
        {"coaxial sector 0-45 degrees, a dependent node on the inner conductor moved 1e-8 m within its side",
         [] { GridCase c = CoaxSector(0, 45, true); return Moved(c, c.Id(0, 0, 0), 1e-8, 0, 0); },
         [] { return CoaxSector(0, 45, true); }, false, 1e-5, 3e-5},
        {"coaxial sector 45-90 degrees, an independent node on the inner conductor moved 1e-8 m along z",
         [] { GridCase c = CoaxSector(45, 90, true); return Moved(c, c.Id(0, 3, 2), 0, 0, 1e-8); },
         [] { return CoaxSector(45, 90, true); }, false},
        {"coaxial sector 0-45 degrees, its coordinates rounded to six significant digits",
         [] { return Rounded(CoaxSector(0, 45, true)); }, [] { return CoaxSector(0, 45, true); }, false},
        // a loop source on its axis
        {"loop source, the axis nodes 2e-11 m off the axis", [] { return OffYAxis(LoopBox(), 2e-11, 2e-11); },
         [] { return LoopBox(); }, true},
        {"loop source, the axis nodes 1e-17 m off the axis", [] { return OffYAxis(LoopBox(), 1e-17, -1e-17); },
         [] { return LoopBox(); }, true},
        {"loop source, the axis nodes 8e-9 m off the axis, beyond a millionth of a cell, within one of the box",
         [] { return OffYAxis(LoopBox(), 8e-9, 0.0); }, [] { return LoopBox(); }, true},
        {"loop source in the axisymmetric mode, the axis nodes 2e-11 m off the axis",
         [] { return OffYAxis(Axisymmetric(LoopBox()), 2e-11, 2e-11); }, [] { return Axisymmetric(LoopBox()); }, true},
        // the same cases in other units: lengths, frequency and tolerance scaled together
        {"z-tied guide in micrometres", [] { return TiedGuide(false, 1e-6); }, [] { return TiedGuide(false); }, false},
        {"z-tied guide in kilometres", [] { return TiedGuide(false, 1e3); }, [] { return TiedGuide(false); }, false},
        {"x-tied guide in micrometres", [] { return TiedGuide(true, 1e-6); }, [] { return TiedGuide(true); }, false},
        {"x-tied guide in kilometres", [] { return TiedGuide(true, 1e3); }, [] { return TiedGuide(true); }, false},
        // the tolerance against the model's size: a hundredth of the edges in millimetres, and above a tenth
        // of the model's size (every dependent node tied to the nearest node)
        {"x-tied guide in millimetres of tolerance 0.11", [] { return WithTolerance(TiedGuide(true, 1e3), 1e-3, 0.11); },
         [] { return TiedGuide(true); }, false},
        {"x-tied guide of tolerance 0.05 m", [] { return WithTolerance(TiedGuide(true), 1e-6, 0.05); },
         [] { return TiedGuide(true); }, false},
        {"z-tied guide in kilometres, its back face meshed apart from its front face",
         [] { return BackMeshedApart(1e3); }, [] { return BackMeshedApart(1.0); }, false},
        {"z-tied guide in kilometres, its back face meshed apart in thin faces", [] { return BackMeshedThin(1e3); },
         [] { return BackMeshedThin(1.0); }, false},
        {"coaxial sector in micrometres, the dependent side in x = 0",
         [] { return CoaxSector(45, 90, false, 1e-6); }, [] { return CoaxSector(45, 90, true); }, false},
        {"coaxial sector in kilometres, the dependent side in x = 0", [] { return CoaxSector(45, 90, false, 1e3); },
         [] { return CoaxSector(45, 90, true); }, false},
        // lengths far out of the usual whose faces still have a normal
        {"x-tied guide at 1e-74 m scale, its faces' edges about 1e-76 m", [] { return TiedGuide(true, 1e-74); },
         [] { return TiedGuide(true); }, false},
        {"x-tied guide at 1e+78 m scale, its faces' edges about 1e+76 m", [] { return TiedGuide(true, 1e78); },
         [] { return TiedGuide(true); }, false},
    };
    ExpectExactModels(rows);
}

// A pair is judged from its own faces and from the nodes its elements use: a node that no element
// uses changes nothing, the kind that fits the sides best is taken, and a node of both sides of a
// rotation lies on the axis.
TEST(PeriodicFaces, PairsAreJudgedFromTheirOwnFacesAndElements)
{
    const ExactRow rows[] = {
        // a node that no element uses changes nothing
        {"coaxial sector 0-45 degrees, a node that no element uses at 1100 m",
         [] { return WithUnused(CoaxSector(0, 45, true), 1100.0); }, [] { return CoaxSector(0, 45, true); }, false},
        {"coaxial sector 0-45 degrees of tolerance 1.2 mm, a node that no element uses at 2 m",
         [] { return WithTolerance(WithUnused(CoaxSector(0, 45, true), 2.0), 1e-6, 1.2e-3); },
         [] { return WithTolerance(CoaxSector(0, 45, true), 1e-6, 1.2e-3); }, false},
        {"loop source, a node that no element uses at 6000 m", [] { return WithUnused(LoopBox(), 6000.0); },
         [] { return LoopBox(); }, true},
        // the kind of pair that fits the sides best
        {"10 degree sector of a thin coaxial line (80-90 degrees) of tolerance 1e-4 m, within which its 80 degree "
         "side is also a plane x = constant",
         [] { return ThinCoaxSector(80, 90, 1e-4); }, [] { return ThinCoaxSector(80, 90, 1e-6); }, false},
        {"1 degree wedge of a thin coaxial line (89-90 degrees) of tolerance 1e-4 m, its sides within it of one "
         "plane x = constant, its independent side at 89 degrees within it of the y axis",
         [] { return ThinCoaxSector(89, 90, 1e-4, false); }, [] { return ThinCoaxSector(89, 90, 1e-6); }, false},
        // a node that both sides of a rotation hold lies on the axis: moving a node 1.1e-6 m in cells of 5 mm
        // changes the integrals by some 2e-4 of their value
        {"box quadrant, the middle node of its axis edge 1.1e-6 m off the axis, beyond the axis's reach",
         [] {
             GridCase c = CurrentBox(0, true, false);
             const double d = 1.1e-6 / std::sqrt(2.0);
             return Moved(c, c.Id(0, 0, 1), d, d, 0.0);
         },
         [] { return CurrentBox(0, true, false); }, true, 1e-3},
        {"box quadrant, its axis nodes 1.1e-6 m off the axis along the bisector: the middle nodes of the axis "
         "edges on the axis too",
         [] { return OffZAxis(CurrentBox(0, true, false), 1.1e-6 / std::sqrt(2.0)); },
         [] { return CurrentBox(0, true, false); }, true, 1e-3},
    };
    ExpectExactModels(rows);
}

TEST(PeriodicFaces, PairsThatTieNothingRightAreRefused)
{
    struct Row {
        const char* Name;
        std::function<GridCase()> Model;
        std::string Cause;
    };
    const Row rows[] = {
        {"z-tied guide, a back face left out",
         [] {
             GridCase g = TiedGuide(false);
             g.Dropped.insert(g.Faces(5)[1]);
             return g;
         },
         "PBC at line 2 of case-7.dat (corners 1, 5, 4): the node 34 at (0, 0.005, 0) of this front face (key 7) has "
         "no partner on the back faces of key 7: the nearest point of them lies 0.005 m from the node's image, "
         "farther than the periodic tolerance (1e-06 m); a back face is left out, or the faces do not match"},
        {"z-tied guide in millimetres, a back face left out",
         [] {
             GridCase g = TiedGuide(false, 1e3);
             g.Dropped.insert(g.Faces(5)[1]);
             return g;
         },
         "the node 34 at (0, 5, 0) of this front face (key 7) has no partner on the back faces of key 7: the nearest "
         "point of them lies 5 m from the node's image, farther than the periodic tolerance (0.001 m)"},
        {"z-tied guide in millimetres, its tolerance kept in metres, a back face left out",
         [] {
             GridCase g = TiedGuide(false, 1e3);
             g.Dropped.insert(g.Faces(5)[1]);
             const std::string scaled = "0.001];", kept = "0.000001];";
             for (std::size_t at = g.Properties.find(scaled); at != std::string::npos; at = g.Properties.find(scaled))
                 g.Properties.replace(at, scaled.size(), kept);
             return g;
         },
         "the node 34 at (0, 5, 0) of this front face (key 7) has no partner on the back faces of key 7: the nearest "
         "point of them lies 5 m from the node's image, farther than the pair's reach (3e-05 m: the rounding of the "
         "model's size, a millionth of it, above the periodic tolerance of 1e-06 m)"},
        // below the rounding of the model's size (3e-8 m), a tolerance leaves the pair's reach
        {"z-tied guide of tolerance 1e-12 m, a back face left out",
         [] {
             GridCase g = WithTolerance(TiedGuide(false), 1e-6, 1e-12);
             g.Dropped.insert(g.Faces(5)[1]);
             return g;
         },
         "the nearest point of them lies 0.005 m from the node's image, farther than the pair's reach (3e-08 m: the "
         "rounding of the model's size, a millionth of it, above the periodic tolerance of 1e-12 m); a back face is "
         "left out"},
        {"x-tied guide of tolerance 1e-12 m, a right face left out",
         [] {
             GridCase g = WithTolerance(TiedGuide(true), 1e-6, 1e-12);
             g.Dropped.insert({10, 18, 20});
             return g;
         },
         "this left face (key 7) is covered by no right face of key 7: its point at (0, 0.00333333, 0.01905) lies "
         "0.00250872 m from the image of the nearest right face, farther than the pair's reach (3e-08 m: the "
         "rounding of the model's size, a millionth of it, above the periodic tolerance of 1e-12 m)"},
        {"x-tied guide, a dependent node 1e-4 m off its plane",
         [] {
             GridCase g = TiedGuide(true);
             return Moved(g, g.Id(1, 1, 1), 1e-4, 0, 0);
         },
         "PBC: the right faces (code 21) and the left faces (code 22) are neither two planes x = constant apart, tied "
         "by a translation along x, nor two half-planes through the z axis, tied by a rotation about it, within 1e-06 "
         "m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth of it): the "
         "right faces stand up to 5e-05 m off "
         "the plane x = 0.01021 (the node 12, of PBC at line 13 of case-7.dat (corners 2, 12, 4)) and up to 0.00962311 m "
         "off the half-plane through the z axis and the node farthest from it (the node 16, of PBC at line 21 of "
         "case-7.dat (corners 6, 16, 8); the node 2, of PBC at line 13 of case-7.dat (corners 2, 12, 4), stands "
         "farthest off it); the left faces stand up to 0 m off the plane x = 0 (the node 1, of PBC at line 1 of "
         "case-7.dat (corners 1, 3, 11)) and up to 0 m off the half-plane through the z axis and the node farthest "
         "from it (the node 7, of PBC at line 9 of case-7.dat (corners 5, 7, 15))"},
        {"x-tied guide of tolerance 1e-4 m, a dependent node 5e-5 m off its plane, beyond a thousandth of the model",
         [] {
             GridCase g = TiedGuide(true);
             const std::string given = "0.000001];", wide = "0.0001];";
             for (std::size_t at = g.Properties.find(given); at != std::string::npos; at = g.Properties.find(given))
                 g.Properties.replace(at, given.size(), wide);
             return Moved(g, g.Id(1, 1, 1), 5e-5, 0, 0);
         },
         "within 3e-05 m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth of "
         "it)"},
        {"x-tied guide, a right face left out",
         [] {
             GridCase g = TiedGuide(true);
             g.Dropped.insert({10, 18, 20});
             return g;
         },
         "PBC at line 4 of case-7.dat (corners 9, 19, 17): this left face (key 7) is covered by no right face of key "
         "7: its point at (0, 0.00333333, 0.01905) lies 0.00250872 m from the image of the nearest right face, "
         "farther than the periodic tolerance (1e-06 m); a right face is left out, or the faces do not match"},
        {"z-tied guide, a front face left out",
         [] {
             GridCase g = TiedGuide(false);
             g.Dropped.insert(g.Faces(4)[3]);
             return g;
         },
         "this back face (key 7) is covered by no front face of key 7"},
        {"coaxial sector 45-90 degrees, a right face left out",
         [] {
             GridCase c = CoaxSector(45, 90, true);
             c.Dropped.insert(c.Faces(2)[5]);
             return c;
         },
         "this left face (key 7) is covered by no right face of key 7"},
        {"x-tied guide, the faces of its cells of y > L/3 left faces of key 8 with no right faces",
         [] {
             GridCase g = TiedGuide(true);
             const std::vector<std::array<int, 3> > left = g.Faces(0), right = g.Faces(1);
             for (std::size_t f = 4; f < left.size(); ++f) {
                 g.Dropped.insert(left[f]);
                 g.Dropped.insert(right[f]);
                 g.MorePeriodic += "PBC(" + e2e::Corners(left[f]) + ", 8, 6);\n";
             }
             return g;
         },
         "this left face (key 8) is covered by no right face of key 8: no right face has that key, so nothing is "
         "tied to it; the right faces are left out, or the keys of the two sides differ"},
        {"coaxial sector 45-90 degrees whose left faces are its right faces", [] { return OneHalfPlane(); },
         "within 1e-06 m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth "
         "of it): both sides lie in one half-plane through the z axis"},
        {"10 degree sector of a thin coaxial line of tolerance 1e-4 m, a node 1e-7 m off its side: both kinds fit "
         "within the tolerance, neither to the rounding",
         [] {
             GridCase c = ThinCoaxSector(80, 90, 1e-4);
             return Moved(c, c.Id(1, 3, 2), 1e-7, 0.0, 0.0);
         },
         "PBC: the right faces (code 21) and the left faces (code 22) fit both kinds of pair alike within 5e-05 m "
         "(the periodic tolerance, at most a thousandth of the model's size and at least a millionth of it): they "
         "spread up to 1.73648e-05 m in x about two planes x = constant 0.000390658 m apart (a translation along "
         "x), and stand up to 1e-07 m off two half-planes through the z axis turned 0.000400916 m apart at their "
         "nodes farthest from the axis (a rotation about it); give a periodic tolerance between the two, so that "
         "one kind alone fits"},
        // the model's extent from the nodes its tetrahedra use, whatever node comes first
        {"x-tied guide at x = 100 m, its node 1 a node that no element uses at the origin, a dependent node "
         "5e-6 m off its plane",
         [] {
             GridCase g = WithLeadingUnused(TiedGuide(true, 1.0, 100.0));
             return Moved(g, g.Id(1, 1, 1), 5e-6, 0, 0);
         },
         "the right faces stand up to 2.5e-06 m off the plane x = 100.01"},
        {"1 degree wedge of a thin coaxial line of tolerance 1e-4 m, a dependent node 4.5e-5 m off its side, "
         "more than the sides' turn",
         [] {
             GridCase c = ThinCoaxSector(0, 1, 1e-4);
             return Moved(c, c.Id(1, 0, 2), 0.0, -4.5e-5, 0.0);
         },
         "within 5e-05 m (the periodic tolerance, at most a thousandth of the model's size and at least a millionth "
         "of it): the right faces stand up to 4.5e-05 m off the half-plane through the z axis and their node farthest "
         "from it (the node 15, of PBC at line 3 of case-7.dat (corners 2, 14, 15); the node 26, of PBC at line 5 of "
         "case-7.dat (corners 13, 25, 26), stands farthest off it), more than the two half-planes are turned apart "
         "(4.01421e-05 m at their nodes farthest from the axis), so that a node's side cannot be told"},
        {"box quadrant, its axis nodes 1.13e-6 m behind both half-planes",
         [] {
             GridCase c = CurrentBox(0, true, false);
             for (int k = 0; k <= c.n[2]; ++k)
                 c = Moved(c, c.Id(0, 0, k), -0.8e-6, -0.8e-6, 0.0);
             return c;
         },
         "up to 1.13137e-06 m off the half-plane through the z axis"},
        // every face of both sides accounted for, edge to edge, in any unit and at any tolerance
        {"x-tied guide, its right faces of y > L/3 left out", [] { return FacesLeftOut(TiedGuide(true), 1, 4); },
         "this left face (key 7) is covered by no right face of key 7: its point at (0, 0.0166667, 0.00381) lies "
         "0.00666667 m from the image of the nearest right face"},
        {"x-tied guide whose right side spans 0.97 of its width",
         [] {
             GridCase g = TiedGuide(true);
             for (int j = 0; j <= g.n[1]; ++j) {
                 GridCase::Position p = g.Place0(g.Id(1, j, 2));
                 g = Moved(g, g.Id(1, j, 2), 0.0, 0.0, -0.03 * p[2]);
             }
             return g;
         },
         "PBC at line 3 of case-7.dat (corners 9, 11, 19): this left face (key 7) is covered by no right face of key "
         "7: its node 19 at (0, 0.01, 0.02286) lies 0.0006858 m from the image of the nearest right face, farther "
         "than the periodic tolerance (1e-06 m)"},
        {"z-tied guide, a front node moved (+4, -4) mm within its face and a face beside it left out",
         [] { return FrontNodeMovedFaceLeftOut({2, 6, 5}); },
         "PBC at line 1 of case-7.dat (corners 1, 2, 5): this front face (key 7) borders a gap in the front faces of "
         "key 7: its edge from node 2 to node 5 is held by no other front face, yet its middle node 28 at (0.01343, "
         "0.003, 0) lies 0.003 m inside the outline of the back faces, farther than the periodic tolerance (1e-06 m); "
         "a front face is left out, or the faces do not match"},
        {"z-tied guide, a front node moved (+4, -4) mm within its face, a face beside it left out and the three "
         "faces around the gap given again",
         [] {
             GridCase g = FrontNodeMovedFaceLeftOut({2, 6, 5});
             return GivenAgain(GivenAgain(GivenAgain(g, {5, 1, 2}), {3, 6, 2}), {9, 5, 6});
         },
         "PBC at line 1 of case-7.dat (corners 1, 2, 5): this front face (key 7) borders a gap in the front faces of "
         "key 7: its edge from node 2 to node 5 is held by no other front face"},
        {"z-tied guide, a front node moved (+4, -4) mm within its face and that face left out",
         [] { return FrontNodeMovedFaceLeftOut({1, 2, 5}); },
         "this back face (key 7) is covered by no front face of key 7: its point at (0.009525, 0.00166667, 0.01016) "
         "lies 0.00189866 m from the image of the nearest front face"},
        {"x-tied guide in millimetres of tolerance 0.11, a right face left out",
         [] { return FacesLeftOut(WithTolerance(TiedGuide(true, 1e3), 1e-3, 0.11), 1, 2, 100); },
         "this left face (key 7) is covered by no right face of key 7: its point at (0, 6.66667, 15.24) lies 2.50872 m "
         "from the image of the nearest right face, farther than the periodic tolerance (0.11 m)"},
        {"x-tied guide of tolerance 0.05 m, every other right face left out",
         [] { return FacesLeftOut(WithTolerance(TiedGuide(true), 1e-6, 0.05), 1, 0, 2); },
         "this left face (key 7) is covered by no right face of key 7: its point at (0, 0.00666667, 0.00381) lies "
         "0.00250872 m from the image of the nearest right face, farther than the pair's reach (3e-05 m: a periodic "
         "tolerance above a tenth of the model's size ties each dependent node to the nearest node of the other "
         "side, and the faces of the two sides must still match within a thousandth of the model's size)"},
        {"x-tied guide of tolerance 0.05 m, every other left face left out",
         [] { return FacesLeftOut(WithTolerance(TiedGuide(true), 1e-6, 0.05), 0, 0, 2); },
         "this right face (key 7) is covered by no left face of key 7: its point at (0.01016, 0.00666667, 0.00381) "
         "lies 0.00250872 m from the nearest left face, farther than the pair's reach"},
        {"z-tied guide, a front face given again as a back face",
         [] {
             GridCase g = TiedGuide(false);
             g.MorePeriodic = "PBC(" + e2e::Corners(g.Faces(4)[0]) + ", 7, 6);\n";
             return g;
         },
         "PBC: the front faces (code 11) and the back faces (code 12) are not two planes z = constant apart, tied by "
         "a translation along z, within 1e-06 m (the periodic tolerance, at most a thousandth of the model's size and "
         "at least a millionth of it): the back faces stand up to 0.00508 m off the plane z = 0.00508 (the node 13, "
         "of PBC at line 13 of case-7.dat (corners 13, 17, 14))"},
        {"z-tied guide without front faces", [] { return FacesLeftOut(TiedGuide(false), 4, 0); },
         "this back face (key 7) is covered by no front face of key 7: no front face has that key"},
        {"z-tied guide, its back faces of y > L/3 given under key 8, which no front face has",
         [] {
             GridCase g = TiedGuide(false);
             const std::vector<std::array<int, 3> > back = g.Faces(5);
             for (std::size_t f = 4; f < back.size(); ++f) {
                 g.Dropped.insert(back[f]);
                 g.MorePeriodic += "PBC(" + e2e::Corners(back[f]) + ", 8, 6);\n";
             }
             return g;
         },
         "this back face (key 8) is covered by no front face of key 8: no front face has that key"},
        {"x-tied guide, its right faces of y > L/3 given under key 8, which no left face has",
         [] {
             GridCase g = TiedGuide(true);
             const std::vector<std::array<int, 3> > right = g.Faces(1);
             for (std::size_t f = 4; f < right.size(); ++f) {
                 g.Dropped.insert(right[f]);
                 g.MorePeriodic += "PBC(" + e2e::Corners(right[f]) + ", 8, 5);\n";
             }
             return g;
         },
         "PBC at line 17 of case-7.dat (corners 4, 14, 6): this right face (key 8) has no left face of key 8 to be "
         "tied to: no left face has that key, so its nodes would be tied to nothing; the left faces are left out, or "
         "the keys of the two sides differ"},
        // periodic faces read after the build start wait for the next one, as wall faces do
        {"x-tied guide, its periodic faces given after the build start",
         [] {
             GridCase g = TiedGuide(true);
             g.PeriodicAfterBuildStart = true;
             return g;
         },
         "Solve at line 2 of case-5.dat: the periodic face (1, 3, 11) of PBC at line 1 of case-7.dat came after the "
         "build start (ElementsGroup at line 50 of case.dat) and is not part of the system being solved; periodic "
         "faces take effect at the build start (\"ElementsGroup\") after them: give \"ImposePBC\" before the build "
         "start, or a new build start after it"},
        {"a guide at 1e-100 m scale", [] { return TiedGuide(true, 1e-100); }, "the lengths are out of range"},
        {"a guide at 1e+100 m scale", [] { return TiedGuide(true, 1e100); }, "the lengths are out of range"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        e2e::Scratch dir;
        e2e::WriteGridCase(dir.Path("case"), row.Model());
        e2e::ExpectRefused(e2e::RunTirvo(dir, "case"), row.Cause);
    }
}

} // namespace
