// The axisymmetric mode fixes the azimuthal field of the nodes on the y axis at the build start,
// judged within a millionth of the model's size: the extent of the nodes its tetrahedra use. At the
// build start of an order-1 case run without "CreateHONodes" no tetrahedron has been read yet, and
// the extent is that of every node read; the solve measures it again from the tetrahedra read since.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/periodic_case.h"

namespace
{

using e2e::GridCase;

// The loop box of 2 x 2 x 2 cells (10 x 12 x 8 mm, one edge on the y axis) in the axisymmetric mode at
// order 1, its faces on the axis no walls; with one more node, at (x, 0, 0), that no element uses when
// `unused` is above zero.
GridCase AxisymmetricLoopBox(double unused)
{
    GridCase c = e2e::periodic_cases::LoopBox();
    c.Order = 1;
    c.Options = "ProblemType = Ea3D;\n";
    c.Side[0] = c.Side[4] = "";
    if (unused > 0.0)
        c.Unused.push_back(GridCase::Position{unused, 0.0, 0.0});
    return c;
}

// A node that no element uses changes nothing, whether the tetrahedra are read before the build start
// ("CreateHONodes") or by the build. Where it widens the extent of every node read so far that the
// build start takes a node 5 mm from the axis onto it (a node at 6000 m, a millionth of which is
// 6 mm), the solve refuses the system, naming the node: its field was fixed to zero where it is free
// (the run went on, its integral of Ex 9.92e-09 instead of the box's 2.40e-08). A node at 1 m takes
// no node of the box onto the axis, and the case runs.
TEST(AxisAtBuildStart, ANodeNoElementUsesChangesNothingOrIsRefused)
{
    struct Case {
        const char* Name;
        double Unused;        // m, 0 for none
        bool ReadBeforeBuild; // "ProblemType = CreateHONodes" before the build start
        std::string Refused;  // "" when the case runs
    } const cases[] = {
        {"tetrahedra read before the build start", 0.0, true, ""},
        {"tetrahedra read before the build start, a node that no element uses at 6000 m", 6000.0, true, ""},
        {"tetrahedra read by the build", 0.0, false, ""},
        {"tetrahedra read by the build, a node that no element uses at 1 m", 1.0, false, ""},
        {"tetrahedra read by the build, a node that no element uses at 6000 m", 6000.0, false,
         "Solve at line 2 of case-5.dat: the axisymmetric mode (\"Ea3D\") fixed the azimuthal field of the node 5, "
         "0.005 m from the y axis, to zero at the build start (ElementsGroup at line 69 of case.dat) as a node on "
         "the axis: no tetrahedron had been read, so a millionth of the extent of every node read, 6000 m, took it "
         "to the axis; the nodes of the tetrahedra read since extend 0.012 m, and against that the node lies off "
         "the axis, where its field is free. A node that no element uses widens the extent of every node read: "
         "read the tetrahedra before the build start (\"ProblemType = CreateHONodes\" before \"ElementsGroup\"), "
         "or leave out the nodes that no element uses"},
    };
    std::string expected; // the integrals' report of the box
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        e2e::WriteGridCase(dir.Path("case"), AxisymmetricLoopBox(c.Unused));
        if (!c.ReadBeforeBuild) {
            std::string main;
            for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("case.dat"))))
                if (line != "ProblemType = CreateHONodes;")
                    main += line + "\n";
            dir.Write("case.dat", main);
        }
        const e2e::RunResult r = e2e::RunTirvo(dir, "case");
        if (!c.Refused.empty()) {
            e2e::ExpectRefused(r, c.Refused);
            EXPECT_FALSE(e2e::Exists(dir.Path("V1.dat")));
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        const std::string report = e2e::ReadFile(dir.Path("V1.dat"));
        ASSERT_NE(std::string::npos, report.find("\n5.000000e+09 ")) << report; // rows of the sweep's 5 GHz
        if (expected.empty())
            expected = report;
        EXPECT_EQ(expected, report);
    }
}

} // namespace
