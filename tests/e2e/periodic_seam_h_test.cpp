// Nodal H at a periodic seam: a dependent node and its partner (and, at a corner tied along both
// pairs, every copy of the point) are one point of the whole model, whose H is averaged over the
// tetrahedra around all of its copies. A cell and the same cell among copies of itself, on the same
// mesh, then give the same H at every node, the copies turned by a rotation as the field is.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"
#include "support/vyx_reader.h"

namespace
{

using e2e::GridCase;
using namespace e2e::periodic_cases;

// A node's place and its H (real x, y, z, then imaginary x, y, z), as the results file holds them,
// and its E alike where the run printed it.
struct NodalH {
    std::array<double, 3> At;
    std::array<double, 6> H;
    std::array<double, 6> E;
};

// The case's nodal H (and E, where `withE`). Where `later` is given, the case derives H there, after
// its build (its own stages then derive nothing), and where `tiesLater`, its "ImposePBC" before the
// build is left out.
std::vector<NodalH> SolveForH(GridCase c, const std::string& later = "", bool tiesLater = false, bool withE = false)
{
    if (!later.empty())
        c.Integral = 0;
    else if (!c.Integral) {
        c.Properties += "PROPERTIES[7].COMPLEX_IBC = [1];\n";
        c.Integral = 7; // the case's own stages then derive H after every solve
    }
    c.AfterBuild = later + "ProblemType = PrintHOMesh;\nPrint(REAL_H);\nPrint(IMAG_H);\n";
    if (withE)
        c.AfterBuild += "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nPrint(REAL_E);\nPrint(IMAG_E);\n";
    e2e::Scratch dir;
    e2e::WriteGridCase(dir.Path("case"), c);
    if (tiesLater) {
        std::string main = e2e::ReadFile(dir.Path("case.dat"));
        const std::string ties = "ProblemType = ImposePBC;\n";
        main.erase(main.find(ties), ties.size());
        dir.Write("case.dat", main);
    }
    const e2e::RunResult run = e2e::RunTirvo(dir, "case");
    EXPECT_EQ(0, run.Status) << run.Err;
    std::vector<NodalH> nodes;
    if (run.Status != 0)
        return nodes;
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("case.kempet.res"));
    const std::vector<const vyx_reader::Result*> re = results.Find("rH"), im = results.Find("iH");
    const std::vector<const vyx_reader::Result*> reE = results.Find("rE"), imE = results.Find("iE");
    EXPECT_EQ(withE ? 1u : 0u, reE.size());
    EXPECT_EQ(withE ? 1u : 0u, imE.size());
    EXPECT_EQ(1u, results.meshes.size());
    EXPECT_EQ(1u, re.size());
    EXPECT_EQ(1u, im.size());
    if (results.meshes.size() != 1 || re.size() != 1 || im.size() != 1)
        return nodes;
    // The nodes of the elements: a ring closed on itself keeps the nodes of its grid's last row,
    // unused, where its first row lies.
    std::set<int> used;
    for (const vyx_reader::Element& element : results.meshes[0].elements)
        used.insert(element.nodes.begin(), element.nodes.end());
    for (const auto& node : results.meshes[0].coordinates) {
        if (!used.count(node.first))
            continue;
        const std::vector<float>&r = re[0]->At(node.first), &i = im[0]->At(node.first);
        nodes.push_back({{node.second[0], node.second[1], node.second[2]}, {r[0], r[1], r[2], i[0], i[1], i[2]}, {}});
        if (reE.size() == 1 && imE.size() == 1) {
            const std::vector<float>&rE = reE[0]->At(node.first), &iE = imE[0]->At(node.first);
            nodes.back().E = {rE[0], rE[1], rE[2], iE[0], iE[1], iE[2]};
        }
    }
    return nodes;
}

// The largest difference of H between the cell's nodes and the nodes of the same places in the
// model of several cells, the cell moved by `shift`, relative to the largest |H| component of the
// cell; -1 where a node of the cell has no node at its place.
double LargestDifference(const std::vector<NodalH>& cell, const std::vector<NodalH>& among,
                         const std::array<double, 3>& shift)
{
    double largest = 0.0, scale = 0.0;
    for (const NodalH& n : cell)
        for (double h : n.H)
            scale = std::max(scale, std::fabs(h));
    for (const NodalH& n : cell) {
        const NodalH* same = nullptr;
        for (const NodalH& m : among)
            if (std::fabs(m.At[0] - n.At[0] - shift[0]) < 1e-8 && std::fabs(m.At[1] - n.At[1] - shift[1]) < 1e-8 &&
                std::fabs(m.At[2] - n.At[2] - shift[2]) < 1e-8)
                same = &m;
        if (!same)
            return -1.0;
        for (int c = 0; c < 6; ++c)
            largest = std::max(largest, std::fabs(same->H[c] - n.H[c]) / scale);
    }
    return largest;
}

// The H of the node at the place, or nullptr.
const NodalH* At(const std::vector<NodalH>& nodes, double x, double y, double z)
{
    for (const NodalH& n : nodes)
        if (std::fabs(n.At[0] - x) < 1e-8 && std::fabs(n.At[1] - y) < 1e-8 && std::fabs(n.At[2] - z) < 1e-8)
            return &n;
    return nullptr;
}

double LargestH(const std::vector<NodalH>& nodes, std::array<double, 6> NodalH::*field = &NodalH::H)
{
    double largest = 0.0;
    for (const NodalH& n : nodes)
        for (double h : n.*field)
            largest = std::max(largest, std::fabs(h));
    return largest;
}

// The box quadrant of CurrentBox, or the whole box, with its floor (z = 0) a SPEC wall.
GridCase SpecFloor(GridCase c)
{
    for (const auto& f : c.Faces(4))
        c.WallKinds[f] = "SPEC";
    return c;
}

} // namespace

// Each cell is tied on its seams to itself; the model of several cells holds it once more, on the
// same mesh, with seams of its own elsewhere. Every node of the cell holds the H of the node at its
// place among the others (the results file keeps seven digits; the two solves differ by the solver's
// tolerance). With each side's own average, the four copies of the point (0, 6, 0) mm of the finned
// cell hold Hy of 0, +-0.6 and 0 of its largest H component, and the nodes of the coaxial segment's
// seams 0.17 of it.
TEST(PeriodicSeamH, ACellGivesTheHOfTheSameCellAmongOthers)
{
    struct Row {
        const char* Name;
        std::function<GridCase()> Cell, Among;
        std::vector<std::array<double, 3> > Shifts; // where the cell lies among the others
    };
    const Row rows[] = {
        {"cell between PEC plates with a fin, tied along x and z, among 2 x 2 cells", [] { return FinnedCell(2); },
         [] { return FinnedCell(2, 2); }, {{0.0, 0.0, 0.0}, {0.01, 0.0, 0.0}, {0.01, 0.0, 0.01}}},
        {"45 degree coaxial segment, tied by a rotation (dependent at 0 degrees), in its ring of 8",
         [] { return CoaxSector(0, 45, true, 1.0, false, 0.001, 0.0023, 0.01, 1); }, [] { return CoaxRing(8); },
         {{0.0, 0.0, 0.0}}},
        {"45 degree coaxial segment from 45 to 90 degrees (dependent at 90 degrees), in its ring of 8",
         [] { return CoaxSector(45, 90, false, 1.0, false, 0.001, 0.0023, 0.01, 1); }, [] { return CoaxRing(8); },
         {{0.0, 0.0, 0.0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::vector<NodalH> cell = SolveForH(row.Cell()), among = SolveForH(row.Among());
        ASSERT_FALSE(cell.empty());
        ASSERT_FALSE(among.empty());
        for (const auto& shift : row.Shifts) {
            const double difference = LargestDifference(cell, among, shift);
            EXPECT_GE(difference, 0.0) << "a node of the cell has no node at its place, shifted by (" << shift[0]
                                       << ", " << shift[1] << ", " << shift[2] << ")";
            EXPECT_LT(difference, 1e-5) << "shifted by (" << shift[0] << ", " << shift[1] << ", " << shift[2] << ")";
        }
    }
}

// The H of a solve is averaged over the copies that its own ties made. The finned cell solved with
// no periodic faces, then given them for a next build (its "ImposePBC" and a build start after the
// solve), keeps the H of the cell never tied at every node (averaged over the later ties, the nodes
// of the seams moved by up to 0.72 times the peak of H).
TEST(PeriodicSeamH, TiesForALaterBuildLeaveTheSolvesH)
{
    const std::string derive = "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n";
    const std::vector<NodalH> untied = SolveForH(FinnedCell(2), derive, true);
    const std::vector<NodalH> tiedLater =
        SolveForH(FinnedCell(2), "ProblemType = ImposePBC;\nElementsGroup = Model;\n" + derive, true);
    ASSERT_FALSE(untied.empty());
    ASSERT_EQ(untied.size(), tiedLater.size());
    EXPECT_EQ(0.0, LargestDifference(untied, tiedLater, {0.0, 0.0, 0.0}));
}

// A node of the dependent corner line of a cell tied along both pairs is replaced in the solve by its
// front-back partner, and that by its right-left one; the E written at it after the solve is the E of
// that chain's end, and its H is averaged over the same chain. With every dependent node tied to the
// nearest node of the other side (the tolerance 5 mm), the finned cell of 4 x 4 x 4 cells with its
// node (10, 6, 10) mm moved to y = 6.6 mm ties the node (10, 6, 0) mm front-back to that node and on
// right-left to (0, 7, 10) mm; its right-left tie leads to (0, 6, 0) mm and front-back on to
// (0, 6, 10) mm, another point, whose E differs by 0.24 of the largest E component (written at the
// node, that E would make the cell's integral of |E|^2 2.44076e-08, for 2.44162e-08).
TEST(PeriodicSeamH, ACornerLineNodeFollowsItsFrontBackTieFirst)
{
    GridCase c = WithTolerance(FinnedCell(4), 1e-6, 0.005);
    c = Moved(c, c.Id(4, 3, 4), 0.0, 0.0006, 0.0);
    const std::vector<NodalH> nodes = SolveForH(c, "", false, true);
    ASSERT_FALSE(nodes.empty());
    const NodalH* node = At(nodes, 0.01, 0.006, 0.0);
    const NodalH* frontBackFirst = At(nodes, 0.0, 0.007, 0.01);
    const NodalH* rightLeftFirst = At(nodes, 0.0, 0.006, 0.01);
    ASSERT_TRUE(node && frontBackFirst && rightLeftFirst);
    for (auto field : {&NodalH::H, &NodalH::E}) {
        SCOPED_TRACE(field == &NodalH::H ? "H" : "E");
        const double peak = LargestH(nodes, field);
        double same = 0.0, other = 0.0;
        for (int k = 0; k < 6; ++k) {
            same = std::max(same, std::fabs((node->*field)[k] - (frontBackFirst->*field)[k]) / peak);
            other = std::max(other, std::fabs((node->*field)[k] - (rightLeftFirst->*field)[k]) / peak);
        }
        EXPECT_LT(same, 1e-6);
        EXPECT_GT(other, 1e-3); // the two chains lead to points of other fields
    }
}

// A node on the axis of a rotational pair is a copy of itself in every sector, its field unchanged by
// the turn: its H, averaged over the copies, lies along the axis. The box quadrant about the z axis
// driven by a uniform Jz, its floor a PEC or a SPEC wall: its H circles the axis, and the five nodes
// on the axis hold none (their own averages gave Hx = -Hy of up to 0.028 of the peak of H with the
// PEC floor, 0.024 with the SPEC floor). The whole box, whose mesh is not unchanged by the quarter
// turn, holds up to 0.0094 of it there.
TEST(PeriodicSeamH, AxisNodesHoldNoHAcrossTheAxis)
{
    struct Row {
        const char* Name;
        GridCase Case;
    };
    const Row rows[] = {
        {"PEC floor", CurrentBox(0, true, false)},
        {"SPEC floor", SpecFloor(CurrentBox(0, true, false))},
        {"SPEC floor, the dependent side at 90 degrees", SpecFloor(CurrentBox(0, false, false))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::vector<NodalH> quadrant = SolveForH(row.Case);
        ASSERT_FALSE(quadrant.empty());
        const double peak = LargestH(quadrant);
        int onAxis = 0;
        for (const NodalH& n : quadrant) {
            if (std::fabs(n.At[0]) > 1e-9 || std::fabs(n.At[1]) > 1e-9)
                continue;
            ++onAxis;
            for (int c : {0, 1, 3, 4})
                EXPECT_EQ(0.0, n.H[c] / peak) << "component " << c << " at z = " << n.At[2];
            for (int c : {2, 5})
                EXPECT_LT(std::fabs(n.H[c]), 1e-9 * peak) << "component " << c << " at z = " << n.At[2];
        }
        EXPECT_EQ(5, onAxis);
    }
}
