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

// A node's place and its H (real x, y, z, then imaginary x, y, z), as the results file holds them.
struct NodalH {
    std::array<double, 3> At;
    std::array<double, 6> H;
};

std::vector<NodalH> SolveForH(GridCase c)
{
    if (!c.Integral) {
        c.Properties += "PROPERTIES[7].COMPLEX_IBC = [1];\n";
        c.Integral = 7; // the case's own stages then derive H after every solve
    }
    c.AfterBuild = "ProblemType = PrintHOMesh;\nPrint(REAL_H);\nPrint(IMAG_H);\n";
    e2e::Scratch dir;
    e2e::WriteGridCase(dir.Path("case"), c);
    const e2e::RunResult run = e2e::RunTirvo(dir, "case");
    EXPECT_EQ(0, run.Status) << run.Err;
    std::vector<NodalH> nodes;
    if (run.Status != 0)
        return nodes;
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("case.kempet.res"));
    const std::vector<const vyx_reader::Result*> re = results.Find("rH"), im = results.Find("iH");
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
        nodes.push_back({{node.second[0], node.second[1], node.second[2]}, {r[0], r[1], r[2], i[0], i[1], i[2]}});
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
