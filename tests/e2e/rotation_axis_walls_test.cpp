// A node on the axis of a periodic rotation is one point of every copy of the sector: its field is its
// own image under the turn, so its components across the axis vanish whatever wall holds it, and a wall
// given for a later build leaves it as if every wall had come before the first build. A sector must
// give what its whole model gives: here the box quadrant against the four copies of it turned about
// the z axis, merged into one case without periodic faces.
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"
#include "support/vyx_reader.h"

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

// The whole model of a quadrant: its four copies turned by 90 degrees about the z axis, their nodes
// merged where they meet, every wall given before the build, no periodic faces; the field integrals
// over the first copy, the quadrant's own tetrahedra.
void WriteWholeModel(const std::string& prefix, const GridCase& q)
{
    using tirvo_tools::CaseNumber;
    std::map<std::array<long long, 3>, int> merged;
    std::vector<GridCase::Position> points;
    std::vector<std::map<int, int> > ids(4);
    for (int copy = 0; copy < 4; ++copy)
        for (int id = 1; id <= q.GridCount(); ++id) {
            GridCase::Position p = q.At(id);
            for (int turn = 0; turn < copy; ++turn)
                p = GridCase::Position{-p[1], p[0], p[2]};
            const std::array<long long, 3> key = {std::llround(p[0] * 1e9), std::llround(p[1] * 1e9),
                                                  std::llround(p[2] * 1e9)};
            auto found = merged.emplace(key, static_cast<int>(points.size()) + 1);
            if (found.second)
                points.push_back(p);
            ids[copy][id] = found.first->second;
        }
    std::ostringstream main, volumes, sources, solve;
    for (std::size_t i = 0; i < points.size(); ++i)
        main << "No[" << i + 1 << "] = P(" << CaseNumber(points[i][0]) << ", " << CaseNumber(points[i][1]) << ", "
             << CaseNumber(points[i][2]) << ");\n";
    main << "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\nPROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
         << q.Properties << "ProblemType = 2nd;\nProblemType = CreateHONodes;\n";
    for (int copy = 0; copy < 4; ++copy)
        for (int side = 0; side < 6; ++side)
            if (q.Side[side] == "PEC")
                for (const std::array<int, 3>& f : q.Faces(side)) {
                    auto kind = q.WallKinds.find(f);
                    main << (kind != q.WallKinds.end() ? kind->second : q.Side[side]) << " = Wall(["
                         << ids[copy][f[0]] << ", " << ids[copy][f[1]] << ", " << ids[copy][f[2]] << "]);\n";
                }
    main << q.Frequency << "\nElementsGroup = Model;\nProblemType = Build;\n" << kNodalE;
    solve << "LinearSolver Diagonal = Bi_Conjugate_Gradient(40000, 100000, 0.000000000001);\nModel.Solve(Direct);\n"
          << "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\nProblemType = CalculateJ;\n";
    for (int copy = 0; copy < 4; ++copy)
        for (const std::array<int, 4>& t : q.Tetrahedra()) {
            std::ostringstream corners;
            corners << ids[copy][t[0]] << ", " << ids[copy][t[1]] << ", " << ids[copy][t[2]] << ", " << ids[copy][t[3]];
            volumes << "VE(" << corners.str() << ", 1);\n";
            sources << "JE(" << corners.str() << ", " << q.Source << ");\n";
            if (copy == 0)
                solve << "PVIE(" << corners.str() << ", " << q.Integral << ");\n";
        }
    std::ofstream(prefix + ".dat") << main.str();
    std::ofstream(prefix + "-1.dat") << volumes.str();
    std::ofstream(prefix + "-2.dat") << sources.str();
    std::ofstream(prefix + "-5.dat") << solve.str();
}

// What a run gives: the unknowns of its last build, its integral of |E|^2 over region 1 and the nodal E
// (real and imaginary parts) by position, in micrometres.
struct Outcome {
    int Unknowns = 0;
    double E2 = 0.0;
    std::map<std::array<long long, 3>, std::array<double, 6> > E;
    double Peak = 0.0;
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
    const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(dir.Path("case.kempet.res"));
    const vyx_reader::Result& re = *file.Find("rE").back();
    const vyx_reader::Result& im = *file.Find("iE").back();
    for (const auto& node : file.meshes.back().coordinates) {
        std::array<long long, 3> key;
        for (int d = 0; d < 3; ++d)
            key[d] = std::llround(node.second[d] * 1e6);
        std::array<double, 6>& e = o.E[key];
        for (int d = 0; d < 3; ++d) {
            e[d] = re.At(node.first)[d];
            e[3 + d] = im.At(node.first)[d];
            o.Peak = std::max(o.Peak, std::hypot(e[d], e[3 + d]));
        }
    }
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
        ASSERT_GT(w.Peak, 0.0);
        // The largest difference from the whole model over the quadrant's nodes, and the largest x or y
        // component on the axis, both in parts of the peak of E.
        int onAxis = 0;
        double worst = 0.0, across = 0.0;
        std::string where;
        for (const auto& node : q.E) {
            const auto there = w.E.find(node.first);
            ASSERT_NE(there, w.E.end());
            for (int d = 0; d < 6; ++d) {
                const double difference = std::fabs(there->second[d] - node.second[d]) / w.Peak;
                if (difference > worst) {
                    worst = difference;
                    where = "component " + std::to_string(d) + " at (" + std::to_string(node.first[0]) + ", " +
                            std::to_string(node.first[1]) + ", " + std::to_string(node.first[2]) + ") um";
                }
            }
            if (node.first[0] == 0 && node.first[1] == 0) {
                ++onAxis;
                for (int d : {0, 1, 3, 4})
                    across = std::max(across, std::fabs(node.second[d]) / w.Peak);
            }
        }
        EXPECT_LT(worst, 1e-4) << where;
        EXPECT_LT(across, 1e-6);
        EXPECT_EQ(5, onAxis); // z = 0, 2, 4, 6 and 8 mm
    }
}

} // namespace
