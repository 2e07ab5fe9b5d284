// A curved tetrahedron that folds over itself is refused at its VEQ line, before anything is built;
// curved meshes whose tetrahedra do not fold run as before.

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "curved_box_case.h"
#include "e2e_support.h"

namespace
{

std::string IntegralOfE2(const std::string& out)
{
    const std::string key = "intVol(|E|^2) = ";
    const std::size_t at = out.find(key);
    return at == std::string::npos ? "" : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
}

} // namespace

// The closed box (10 x 8 x 10 mm, 384 curved tetrahedra, 5 GHz) with its interior middle nodes moved
// a tenth of their edges' lengths, each its own way (within half the edge's length of the midpoint,
// as the VEQ check asks): 39 tetrahedra fold (det J down to -0.49 times the straight det J), the
// first at line 9, where det J falls to -0.17 at its corner 33, mostly from the middle node 148 (of
// the edge 2-33), and the run gave ∫|E|² 1.39995e-08 with status 0. Moved half as far, no tetrahedron
// folds (det J 0.22 times the straight det J or more): the run gives ∫|E|² 1.41258e-08, as before
// the check, and the straight box 1.41627e-08.
TEST(CurvedMesh, AFoldedTetrahedronIsRefusedAtItsLine)
{
    struct Case {
        const char* Name;
        double Move;          // of the interior middle nodes, in their edges' lengths
        std::string Refusal;  // "" when the case runs
        std::string Integral; // ∫|E|² printed, when it runs
    } const cases[] = {
        {"moved a tenth", 0.1,
         "VEQ at line 9 of box-6.dat gives a curved tetrahedron (corners 2, 8, 7, 33) that folds over itself: its "
         "Jacobian falls to -0.173612 times that of the straight tetrahedron through its corners (at (0.005, 0.002, "
         "0.0025) m), and must stay above zero in it; the middle node 148 of the edge 2-33 folds it most (it lies "
         "0.000406202 m from the edge's midpoint): move it toward the midpoint, or make the cells there smaller",
         ""},
        {"moved a twentieth", 0.05, "", "1.41258e-08"},
        {"straight", 0.0, "", "1.41627e-08"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        e2e::WriteCurvedBox(dir.Path("box"), e2e::MakeCurvedBox(k.Move));
        const e2e::RunResult r = e2e::RunTirvo(dir, "box");
        if (!k.Refusal.empty()) {
            e2e::ExpectRefused(r, k.Refusal);
            EXPECT_EQ(k.Refusal + "\n", r.Err);
            EXPECT_EQ(std::string::npos, r.Out.find("Solving")) << r.Out;
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        EXPECT_EQ(k.Integral, IntegralOfE2(r.Out)) << r.Out;
    }
}

// A middle node a quarter of its edge from a corner makes det J vanish at that corner, and nowhere
// else: zero to the rounding of the coordinates, which the refusal calls vanishing rather than a
// fall to a tiny ratio. The box of straight tetrahedra with the middle node of the edge n1-n2 of its
// line 7 moved so, a quarter of the edge from its corner at (5, 0, 0) mm (det J there rounds to
// -1.4e-15 of the straight one), is refused at that line.
TEST(CurvedMesh, AJacobianThatVanishesAtACornerIsRefusedAsVanishing)
{
    e2e::CurvedBox box = e2e::MakeCurvedBox(0.0);
    const std::array<int, 10>& t = box.Tetrahedra[6];
    const e2e::GridCase::Position a = box.Nodes[t[0]], b = box.Nodes[t[1]];
    for (int c = 0; c < 3; ++c)
        box.Nodes[t[4]][c] = 0.25 * a[c] + 0.75 * b[c];
    e2e::Scratch dir;
    e2e::WriteCurvedBox(dir.Path("box"), box);
    const e2e::RunResult r = e2e::RunTirvo(dir, "box");
    e2e::ExpectRefused(r, "VEQ at line 7 of box-6.dat gives a curved tetrahedron (corners " + std::to_string(t[0]) +
                              ", " + std::to_string(t[1]) + ", " + std::to_string(t[2]) + ", " +
                              std::to_string(t[3]) +
                              ") whose Jacobian vanishes at (0.005, 0, 0) m, and must stay above zero in it; the "
                              "middle node " + std::to_string(t[4]) + " of the edge");
    EXPECT_EQ(std::string::npos, r.Err.find("falls to")) << r.Err;
}
