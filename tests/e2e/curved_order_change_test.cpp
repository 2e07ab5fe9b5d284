// Curved elements ("QE") after a build at a straight order, and a straight order after curved
// elements, in one run. "CreateQHONodes" releases the straight high-order nodes that "CreateHONodes"
// made, so that the edges take the mesher's middle nodes: the next build is the build of the curved
// case run alone, to the last bit. Where the made nodes can't be released, or the mesher's nodes
// can't make way for another order, the stage is refused, naming itself and what works. A port face
// of the curved guide bent off its port's plane is refused, where straight elements, which read its
// corners alone, run, on the mesher's middle nodes too; a middle node that bulges beyond the port's
// corners, far from the origin, is allowed what its message states.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/order_change_case.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const char* const kStraightStart = "ProblemType = 2nd;\nProblemType = CreateHONodes;\n";
const char* const kCurvedStart = "ProblemType = QE;\nProblemType = CreateQHONodes;\n";

// The small WR-90 guide of 1 x 1 x 2 cells, 10 mm long, swept at 8 and 10 GHz, writing its final
// solution ("FSWRIF"), as a curved mesh: the mesher's middle nodes follow the corners (ids 13 to 45),
// and guide-6.dat gives each tetrahedron its VEQ line. The middle nodes of the two cell diagonals lie
// 0.5 mm off the straight midpoint along x, so that curved elements give other S-parameters than
// straight ones; with `curvedWalls` those of the diagonals of the wall faces lie 0.5 mm off their
// wall, outwards, instead, so that the walls are curved and their normals at the corners follow the
// curve. `start` takes the place of the order option and "CreateHONodes" of the main script. The
// middle node of the diagonal of port 0's face lies `portBend` along the guide off its midpoint.
void WriteCurvedGuide(const e2e::Scratch& dir, const std::string& start, bool curvedWalls = false,
                      double portBend = 0.0)
{
    const tirvo_tools::WaveguideCase guide = e2e::OneCellGuide(2);
    e2e::WriteSweptGuide(dir, 2);
    std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    std::map<int, std::vector<double> > points;
    std::istringstream lines(main);
    std::size_t afterNodes = 0, at = 0;
    for (std::string line; std::getline(lines, line); at += line.size() + 1) {
        int id = 0;
        double x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "No[%d] = P(%lf, %lf, %lf);", &id, &x, &y, &z) == 4) {
            points[id] = {x, y, z};
            afterNodes = at + line.size() + 1;
        }
    }
    int next = static_cast<int>(points.size());
    std::map<std::pair<int, int>, int> middles;
    std::string nodes, veq;
    std::istringstream volumes(e2e::ReadFile(dir.Path("guide-1.dat")));
    for (std::string line; std::getline(volumes, line);) {
        int v[5];
        if (std::sscanf(line.c_str(), "VE(%d, %d, %d, %d, %d);", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
            continue;
        // The edges n1-n2, n2-n3, n1-n3, n1-n4, n2-n4, n3-n4, as VEQ lists their middle nodes.
        static const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
        veq += "VEQ = T([" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
               std::to_string(v[3]);
        for (const auto& e : edges) {
            const std::pair<int, int> key(std::min(v[e[0]], v[e[1]]), std::max(v[e[0]], v[e[1]]));
            if (!middles.count(key)) {
                middles[key] = ++next;
                std::vector<double> p(3);
                for (int d = 0; d < 3; ++d)
                    p[d] = 0.5 * (points[key.first][d] + points[key.second][d]);
                if (!curvedWalls && (key == std::make_pair(1, 8) || key == std::make_pair(5, 12)))
                    p[0] += 0.0005;
                // A wall diagonal: its corners differ in two coordinates and share x = 0, x = a,
                // y = 0 or y = b.
                const std::vector<double>& u = points[key.first];
                const std::vector<double>& w = points[key.second];
                const bool diagonal = (u[0] != w[0]) + (u[1] != w[1]) + (u[2] != w[2]) == 2;
                const double sides[2] = {guide.a, guide.b};
                for (int d = 0; curvedWalls && diagonal && d < 2; ++d)
                    if (u[d] == w[d])
                        p[d] += u[d] == 0.0 ? -0.0005 : u[d] == sides[d] ? 0.0005 : 0.0;
                if (diagonal && u[2] == 0.0 && w[2] == 0.0)
                    p[2] += portBend;
                nodes += "No[" + std::to_string(next) + "] = P(" + tirvo_tools::CaseNumber(p[0]) + ", " +
                         tirvo_tools::CaseNumber(p[1]) + ", " + tirvo_tools::CaseNumber(p[2]) + ");\n";
            }
            veq += ", " + std::to_string(middles[key]);
        }
        veq += ", " + std::to_string(v[4]) + "]);\n";
    }
    main.insert(afterNodes, nodes);
    const std::size_t options = main.find(kStraightStart);
    ASSERT_NE(std::string::npos, options);
    main.replace(options, std::string(kStraightStart).size(), start);
    dir.Write("guide.dat", main);
    dir.Write("guide-6.dat", veq);
}

TEST(CurvedOrderChange, CurvedElementsAfterAStraightOrderAndBack)
{
    struct Case {
        const char* Name;
        const char* First;  // the options and stage of the first build
        const char* Then;   // the options and stage of the second build
        const char* Direct; // the options and stage of the run alone that the second build repeats
        // What the run is refused with ("" where it runs); the files compared where it runs.
        const char* Refusal;
        std::vector<const char*> Files;
        bool CurvedWalls = false; // the walls curved rather than the inside (see WriteCurvedGuide)
    };
    const std::vector<const char*> all = {"S11.dat", "S12.dat", "vector_Xo.dat", "guide.kempet.res"};
    const std::vector<const char*> reports = {"S11.dat", "S12.dat"};
    const Case cases[] = {
        {"order 2 to curved", kStraightStart, kCurvedStart, kCurvedStart, "", all},
        {"order 3 to curved", "ProblemType = 3rd;\nProblemType = CreateHONodes;\n", kCurvedStart, kCurvedStart, "",
         all},
        {"order 4 to curved", "ProblemType = 4th;\nProblemType = CreateHONodes;\n", kCurvedStart, kCurvedStart, "",
         all},
        // Straight elements read the corners only: on the mesher's middle nodes they give the
        // S-parameters of a straight run, whose solution is numbered otherwise.
        {"curved to straight order 2", kCurvedStart, "ProblemType = LE;\nProblemType = 2nd;\nProblemType = CreateHONodes;\n",
         kStraightStart, "", {"S11.dat", "S12.dat"}},
        {"curved to order 3", kCurvedStart, "ProblemType = LE;\nProblemType = 3rd;\nProblemType = CreateHONodes;\n", "",
         "the high-order nodes of order 2 exist, and order 3 needs its own in their place, but they are the mesher's "
         "nodes given by VEQ statements (\"CreateQHONodes\"), not made by \"CreateHONodes\"; a change between orders "
         "2, 3 and 4 replaces the high-order nodes only in a case without curved elements (\"QE\"), material contact "
         "or periodic faces, whose own nodes all come before \"CreateHONodes\": run this case at order 3 in a run of "
         "its own",
         {}},
        {"curved to order 4", kCurvedStart, "ProblemType = LE;\nProblemType = 4th;\nProblemType = CreateHONodes;\n", "",
         "the high-order nodes of order 2 exist, and order 4 needs its own in their place, but they are the mesher's "
         "nodes",
         {}},
        // The nodes made at order 2 are 46 to 78: node 79 would lose its place with them.
        {"order 2 to curved with a node given after the made ones", kStraightStart,
         "No[79] = P(0.0, 0.0, 0.0);\nProblemType = QE;\nProblemType = CreateQHONodes;\n", "",
         "\"ProblemType = CreateQHONodes\" at line 95 of guide.dat: the straight high-order nodes of order 2 exist, "
         "and curved elements (\"QE\") take the mesher's middle nodes of the VEQ statements in their place, but the "
         "node 79 was given after them, and would keep its id while they go; a change to curved elements replaces "
         "the high-order nodes only in a case without material contact or periodic faces, whose own nodes all come "
         "before \"CreateHONodes\": run the curved case in a run of its own",
         {}},
        // Curved walls: the wall normals at every node of a wall face, corners included, are those
        // of the curved faces, as in the curved case alone; from every order the solve starts from
        // zero, as the curved case alone does.
        {"order 1 to curved walls", "ProblemType = 1st;\nProblemType = CreateHONodes;\n", kCurvedStart, kCurvedStart,
         "", all, true},
        {"order 2 to curved walls", kStraightStart, kCurvedStart, kCurvedStart, "", all, true},
        {"order 3 to curved walls", "ProblemType = 3rd;\nProblemType = CreateHONodes;\n", kCurvedStart, kCurvedStart,
         "", all, true},
        {"order 4 to curved walls", "ProblemType = 4th;\nProblemType = CreateHONodes;\n", kCurvedStart, kCurvedStart,
         "", all, true},
        // and back: the straight faces of the mesher's corners, flat at the corners again.
        {"curved walls to straight order 2", kCurvedStart,
         "ProblemType = LE;\nProblemType = 2nd;\nProblemType = CreateHONodes;\n", kStraightStart, "", reports, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch changed;
        WriteCurvedGuide(changed, c.First, c.CurvedWalls);
        changed.Write("guide.dat", e2e::ReadFile(changed.Path("guide.dat")) + c.Then +
                                       "ElementsGroup = Guide;\nProblemType = Build;\n"
                                       "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nCalculateNodal(MOD_E);\n"
                                       "Print(REAL_E);\nPrint(IMAG_E);\nPrint(MOD_E);\n");
        const e2e::RunResult r = e2e::RunTirvo(changed, "guide");
        if (*c.Refusal) {
            e2e::ExpectRefused(r, c.Refusal);
            EXPECT_NO_THROW(vyx_reader::ReadResultsFile(changed.Path("guide.kempet.res")));
            continue;
        }
        EXPECT_EQ("", r.Err);
        if (r.Status != 0) {
            ADD_FAILURE() << "the run failed";
            continue;
        }

        e2e::Scratch direct;
        WriteCurvedGuide(direct, c.Direct, c.CurvedWalls);
        const e2e::RunResult expected = e2e::RunTirvo(direct, "guide");
        ASSERT_EQ(0, expected.Status) << expected.Err;
        for (const char* file : c.Files) {
            if (std::string(file) == "guide.kempet.res") {
                e2e::ExpectLastResultsAre(direct, changed, "the curved case run alone");
                continue;
            }
            const std::string want = e2e::ReadFile(direct.Path(file));
            ASSERT_FALSE(want.empty()) << file;
            EXPECT_TRUE(want == e2e::ReadFile(changed.Path(file))) << file << " differs";
        }
    }
}

// A curved port face bends through its middle nodes, which must lie in the port's plane as its
// corners do, within 12 times the rounding of the coordinates: 3.00193e-05 m on the curved guide's
// port, 25 mm across near the origin. The curved guide with the middle node of the diagonal of port
// 0's face 0.1 mm or 50 um along the guide is refused at the solve, naming the face, the node and the
// allowance. Straight elements read the corners alone: on the same nodes they run to the
// S-parameters of the straight run alone, also after "CreateQHONodes" has given the edges the
// mesher's middle nodes, the bent one among them.
TEST(CurvedOrderChange, ACurvedRectangularPortFaceBentOffItsPlaneIsRefused)
{
    const std::string straight = "ProblemType = LE;\nProblemType = 2nd;\nProblemType = CreateHONodes;\n";
    const std::string refusal = "RWP at line 2 of guide-2.dat: the middle node 15 of the edge 4-1 of the curved port "
                                "face (1, 2, 4) with property id 2 lies ";
    const std::string allowance =
        " m off the plane fitted to the corners of the port's 2 faces, more than the 3.00193e-05 m that rounding of "
        "the coordinates allows (12 times the larger of 1e-4 of the port's size, 0.0250161 m, and 5e-6 of its largest "
        "coordinate, 0.02286 m); the faces of one port lie in one plane, their middle nodes as well as their corners, "
        "so this face is bent off it at the middle node 15 (found at the solve, when the port is complete)";
    struct Case {
        const char* Name;
        std::string Start;   // in the place of the order option and "CreateHONodes"
        double Bend;         // m, of the port's middle node along the guide
        std::string Refusal; // "" where the case runs to the straight run's S-parameters
    } const cases[] = {
        {"curved, 0.1 mm off", kCurvedStart, 0.0001, refusal + "0.0001" + allowance},
        {"curved, 50 um off", kCurvedStart, 5e-5, refusal + "5e-05" + allowance},
        {"straight", straight, 0.0001, ""},
        {"straight on the mesher's middle nodes", kCurvedStart + straight, 0.0001, ""},
    };
    std::string s11, s12; // of the straight run
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteCurvedGuide(dir, c.Start, false, c.Bend);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (!c.Refusal.empty()) {
            e2e::ExpectRefused(r, c.Refusal);
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        if (s11.empty()) {
            s11 = e2e::ReadFile(dir.Path("S11.dat"));
            s12 = e2e::ReadFile(dir.Path("S12.dat"));
            ASSERT_FALSE(s11.empty());
            continue;
        }
        EXPECT_TRUE(s11 == e2e::ReadFile(dir.Path("S11.dat"))) << "S11.dat differs";
        EXPECT_TRUE(s12 == e2e::ReadFile(dir.Path("S12.dat"))) << "S12.dat differs";
    }
}

// Rewrites the curved guide that WriteCurvedGuide wrote as a guide `height` high whose y runs from
// `shift` (every node's y, and the y of r0, P2 and P3 of each port's data, scaled to the height and
// shifted); the middle node of port 0's top edge 3-4 (at y = height, z = 0) moves `bulge` along y,
// out of the guide, and `off` along the guide, off the port's plane.
void ThinShiftedGuide(const e2e::Scratch& dir, double height, double shift, double bulge, double off)
{
    using tirvo_tools::CaseNumber;
    const tirvo_tools::WaveguideCase guide = e2e::OneCellGuide(2);
    const double scale = height / guide.b;
    std::string main;
    for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide.dat")))) {
        int id = 0;
        double p[6];
        if (std::sscanf(line.c_str(), "No[%d] = P(%lf, %lf, %lf);", &id, &p[0], &p[1], &p[2]) == 4) {
            const bool top = p[0] == 0.5 * guide.a && p[1] == guide.b && p[2] == 0.0;
            p[1] = p[1] * scale + shift + (top ? bulge : 0.0);
            p[2] += top ? off : 0.0;
            main += "No[" + std::to_string(id) + "] = P(" + CaseNumber(p[0]) + ", " + CaseNumber(p[1]) + ", " +
                    CaseNumber(p[2]) + ");\n";
        } else if (std::sscanf(line.c_str(), "PROPERTIES[%d].COMPLEX_IBC_2o = [%lf, %lf];", &id, &p[0], &p[1]) == 3) {
            main += "PROPERTIES[" + std::to_string(id) + "].COMPLEX_IBC_2o = [" + CaseNumber(p[0] * scale + shift) +
                    ", " + CaseNumber(p[1]) + "];\n";
        } else if (std::sscanf(line.c_str(), "PROPERTIES[%d].COMPLEX_NEUMANN_FLOW = [%lf, %lf, %lf, %lf, %lf, %lf];",
                               &id, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]) == 7) {
            p[1] = p[1] * scale + shift;
            p[4] = p[4] * scale + shift;
            main += "PROPERTIES[" + std::to_string(id) + "].COMPLEX_NEUMANN_FLOW = [" + CaseNumber(p[0]);
            for (int k = 1; k < 6; ++k)
                main += ", " + CaseNumber(p[k]);
            main += "];\n";
        } else {
            main += line + "\n";
        }
    }
    dir.Write("guide.dat", main);
}

// A curved port face's middle node that bulges beyond the port's corners, on a port far from the
// origin, is allowed what the plane fitted to rounded corners may move there: max(12, sqrt(3) (2 +
// m)) times the rounding of one coordinate, m = sqrt(p.C^-1 p) for its offset p along the plane from
// the corners' centroid and their covariance C, and the rounding the larger of 1e-4 of the port's
// size and 5e-6 of the largest coordinate of its corners and the node. The curved guide 2 mm high, 1 m
// from the origin along y, the middle node of port 0's top edge 5 mm out of its top wall (m = 6.36):
// the message states that allowance, 14.5 roundings of 5e-6 of the node's own y, 1.007 m (the
// corners reach 1.002 m); the node just inside it runs, just outside it is refused.
TEST(CurvedOrderChange, TheAllowanceOfABulgingMiddleNodeFarFromTheOriginIsTheOneItsMessageStates)
{
    const double height = 0.002, shift = 1.0, bulge = 0.005;
    const tirvo_tools::WaveguideCase guide = e2e::OneCellGuide(2);
    // The rule, from the corners of port 0's faces (1, 2, 4) and (1, 4, 3) as the faces give them.
    const double corner[4][2] = {{0.0, shift}, {guide.a, shift}, {0.0, shift + height}, {guide.a, shift + height}};
    const int faces[6] = {0, 1, 3, 0, 3, 2};
    double centre[2] = {0.0, 0.0}, c[2][2] = {{0.0, 0.0}, {0.0, 0.0}}, radius = 0.0;
    for (const int k : faces)
        for (int d = 0; d < 2; ++d)
            centre[d] += corner[k][d] / 6.0;
    for (const int k : faces) {
        const double r[2] = {corner[k][0] - centre[0], corner[k][1] - centre[1]};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                c[i][j] += r[i] * r[j] / 6.0;
        radius = std::max(radius, std::hypot(r[0], r[1]));
    }
    const double node[2] = {0.5 * guide.a, shift + height + bulge};
    const double p[2] = {node[0] - centre[0], node[1] - centre[1]};
    const double m = std::sqrt((c[1][1] * p[0] * p[0] - 2.0 * c[0][1] * p[0] * p[1] + c[0][0] * p[1] * p[1]) /
                               (c[0][0] * c[1][1] - c[0][1] * c[0][1]));
    const double factor = std::max(12.0, std::sqrt(3.0) * (2.0 + m));
    const double allowance = factor * std::max(1e-4 * 2.0 * radius, 5e-6 * node[1]);
    ASSERT_GT(factor, 14.0);
    ASSERT_GT(5e-6 * node[1], 1e-4 * 2.0 * radius);

    const std::string stated = "RWP at line 3 of guide-2.dat: the middle node 22 of the edge 4-3 of the curved port "
                               "face (1, 4, 3) with property id 2 lies ";
    const std::string rule =
        " m off the plane fitted to the corners of the port's 2 faces, more than the 7.29411e-05 m that rounding of "
        "the coordinates allows there (14.4868 times the larger of 1e-4 of the port's size, 0.0229473 m, and 5e-6 of "
        "its largest coordinate, 1.007 m, as rounding tilts the plane fitted to the corners the more, the farther from "
        "them); the faces of one port lie in one plane, their middle nodes as well as their corners, so this face is "
        "bent off it at the middle node 22 (found at the solve, when the port is complete)";
    EXPECT_NEAR(7.29411e-05, allowance, 1e-10);
    EXPECT_NEAR(14.4868, factor, 1e-4);
    struct Case {
        const char* Name;
        double Off; // along the guide, in the allowance
        bool Runs;
    } const cases[] = {
        {"just inside", 0.999, true},
        {"just outside", 1.001, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        WriteCurvedGuide(dir, kCurvedStart);
        ThinShiftedGuide(dir, height, shift, bulge, k.Off * allowance);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Runs) {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            continue;
        }
        char off[32];
        std::snprintf(off, sizeof off, "%g", k.Off * allowance);
        e2e::ExpectRefused(r, stated + off + rule);
    }
}

// The mesh's curve matters: the curved guide alone gives other S-parameters than its corners at
// order 2, so the comparisons above tell the mesher's middle nodes from straight ones.
TEST(CurvedOrderChange, TheCurvedGuideIsNotTheStraightOne)
{
    e2e::Scratch curved, straight;
    WriteCurvedGuide(curved, kCurvedStart);
    WriteCurvedGuide(straight, kStraightStart);
    ASSERT_EQ(0, e2e::RunTirvo(curved, "guide").Status);
    ASSERT_EQ(0, e2e::RunTirvo(straight, "guide").Status);
    const std::string s11 = e2e::ReadFile(curved.Path("S11.dat"));
    ASSERT_FALSE(s11.empty());
    EXPECT_NE(s11, e2e::ReadFile(straight.Path("S11.dat")));
}

// A VEQ line whose middle node belongs elsewhere is refused, naming the line. The middle node of
// the edge 1-2 (the first of the first line) given, in every line that has the edge, the middle node
// of an edge at the far end of the guide ran to the end with other S-parameters, with no word.
TEST(CurvedOrderChange, AMiddleNodeThatBelongsElsewhereIsRefused)
{
    struct Case {
        const char* Name;
        int Node; // given to the edge 1-2 in place of its own middle node
        const char* Refusal;
    };
    const Case cases[] = {
        {"the middle node of a far edge", 45,
         "VEQ at line 1 of guide-6.dat gives the edge 1-2 the middle node 45, which lies "},
        {"a corner of the mesh", 0, // the line's third corner
         "which is a corner of its own tetrahedron; a middle node lies inside its edge and is no corner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteCurvedGuide(dir, kCurvedStart);
        std::string veq = e2e::ReadFile(dir.Path("guide-6.dat"));
        int edge[3] = {0, 0, 0}, third = 0;
        ASSERT_EQ(4, std::sscanf(veq.c_str(), "VEQ = T([%d, %d, %d, %*d, %d", &edge[0], &edge[1], &third, &edge[2]));
        ASSERT_EQ(1, edge[0]);
        ASSERT_EQ(2, edge[1]);
        // Every line that has the edge lists its middle node; no other node of the mesh has that id.
        const std::string own = ", " + std::to_string(edge[2]) + ",";
        const int node = c.Node != 0 ? c.Node : third;
        for (std::size_t at = veq.find(own); at != std::string::npos; at = veq.find(own, at + 1))
            veq.replace(at, own.size(), ", " + std::to_string(node) + ",");
        dir.Write("guide-6.dat", veq);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, c.Refusal);
        EXPECT_EQ(std::string::npos, r.Out.find("Solving linear system")) << r.Out;
    }
}

// A VEQ line that repeats a corner is refused naming the corner, as a VE line is: the first line given
// the corner 1 in place of its second corner, 2, spoke of "the edge 1-1" and half its length, 0 m.
TEST(CurvedOrderChange, AVEQLineThatRepeatsACornerIsRefused)
{
    e2e::Scratch dir;
    WriteCurvedGuide(dir, kCurvedStart);
    std::string veq = e2e::ReadFile(dir.Path("guide-6.dat"));
    ASSERT_EQ(0u, veq.find("VEQ = T([1, 2, "));
    veq.replace(0, 15, "VEQ = T([1, 1, ");
    const std::string first = veq.substr(0, veq.find('\n'));
    int corners[4];
    ASSERT_EQ(4, std::sscanf(first.c_str(), "VEQ = T([%d, %d, %d, %d", &corners[0], &corners[1], &corners[2], &corners[3]));
    dir.Write("guide-6.dat", veq);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    e2e::ExpectRefused(r, "VEQ at line 1 of guide-6.dat: the tetrahedron 1, 1, " + std::to_string(corners[2]) + ", " +
                              std::to_string(corners[3]) +
                              " repeats the corner 1; a tetrahedron has four distinct corners");
    EXPECT_EQ(std::string::npos, r.Err.find("the edge 1-1")) << r.Err;
}

} // namespace
