// Where the run says that singular marks are missing or act nowhere, through the real program.
//
// A conducting sheet across the WR-90 guide, meshed on both sides, has 180 degrees of tetrahedra on
// each side of its inner edges: no conductor edge sticks into the field, and the run is silent.
// A sheet across the lower half of the guide has a free edge, 360 degrees round on its one side:
// a re-entrant conductor edge, warned of once, at the build start when "CreateHONodes" read the
// tetrahedra and at the first solve at order 1. A mark on a node that is no corner of a tetrahedron
// (a high-order node) changes no byte of the results and silences nothing; marks on the free edge's
// corners silence it. A coaxial line whose conductors carry no marks, faceted or curved, converges to
// a wrong answer: the run names a wall node of a conductor without a mark.
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/coax_case.h"
#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

// Inserts `text` in front of the first line of a script that starts with `before`.
void InsertBefore(const e2e::Scratch& dir, const std::string& script, const std::string& before,
                  const std::string& text)
{
    std::string content = e2e::ReadFile(dir.Path(script));
    const std::size_t at = content.find("\n" + before);
    ASSERT_NE(std::string::npos, at) << before;
    content.insert(at + 1, text);
    dir.Write(script, content);
}

size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(SingularMarks, ConductorEdgesAreNamedWhereTheTetrahedraOfOneSideFillOverAHalfTurn)
{
    // The guide of 4 x 2 x 3 cells, 30 mm long; the sheet in the plane z = 10 mm (k = 1), its node
    // (i, j) the id 16 + i + 5 j. The half sheet covers the cells j = 0; its free edge is the line
    // j = 1, four edges.
    enum Marks { None, HighOrderNode, FreeEdgeCorners };
    struct Case {
        const char* Name;
        int Order;
        bool Half;
        Marks Marked;
        const char* Warning; // empty: standard error empty
    } const cases[] = {
        {"a short across the guide", 2, false, None, ""},
        {"a short across the guide, first order", 1, false, None, ""},
        {"a sheet across the lower half", 2, true, None, "Warning! 4 wall edges are re-entrant"},
        // no stage reads the tetrahedra before the build start: the first solve looks
        {"a sheet across the lower half, first order", 1, true, None, "Warning! 4 wall edges are re-entrant"},
        {"a sheet across the lower half, a high-order node marked", 2, true, HighOrderNode,
         "Warning! 4 wall edges are re-entrant"},
        {"a sheet across the lower half, its free edge marked", 2, true, FreeEdgeCorners, ""},
        {"a sheet across the lower half, its free edge marked, first order", 1, true, FreeEdgeCorners, ""},
    };
    std::string unmarkedResults;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        tirvo_tools::WaveguideCase g;
        g.nx = 4;
        g.ny = 2;
        g.nz = 3;
        g.L = 0.03;
        g.order = k.Order;
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), g);
        auto id = [](int i, int j) { return 16 + i + 5 * j; };
        std::ostringstream sheet;
        for (int j = 0; j < (k.Half ? 1 : 2); ++j)
            for (int i = 0; i < 4; ++i) {
                // the cell face's two triangles, split as the tetrahedra are, turned towards +z
                sheet << "PEC = Wall([" << id(i, j) << ", " << id(i + 1, j + 1) << ", " << id(i + 1, j) << "]);\n"
                      << "PEC = Wall([" << id(i, j) << ", " << id(i, j + 1) << ", " << id(i + 1, j + 1) << "]);\n";
            }
        if (k.Marked == HighOrderNode)
            sheet << "No[61].Sg.Fix(1.0);\n"; // the first of the high-order nodes, after the 60 corners
        if (k.Marked == FreeEdgeCorners)
            for (int i = 0; i <= 4; ++i)
                sheet << "No[" << id(i, 1) << "].Sg.Fix(1.0);\n";
        InsertBefore(dir, "guide.dat", "ElementsGroup", sheet.str());
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        ASSERT_NE(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        if (!*k.Warning) {
            EXPECT_EQ("", r.Err);
            continue;
        }
        EXPECT_NE(std::string::npos, r.Err.find(k.Warning)) << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("the first is the edge 21-22 from (0, 0.00508, 0.01) to (0.005715, "
                                                "0.00508, 0.01), around which they fill 360 degrees"))
            << r.Err;
        EXPECT_EQ(1u, Count(r.Err, "re-entrant")) << r.Err;
        const std::string results = e2e::ReadFile(dir.Path("guide.kempet.res"));
        if (k.Marked == None && k.Order == 2)
            unmarkedResults = results;
        if (k.Marked == HighOrderNode) {
            EXPECT_EQ(2u, Count(r.Err, "Warning!")) << r.Err;
            EXPECT_NE(std::string::npos,
                      r.Err.find("Warning! The singular mark of node 61 (given by \"No[61].Sg.Fix\" at line "))
                << r.Err;
            EXPECT_NE(std::string::npos, r.Err.find("it changes nothing")) << r.Err;
            EXPECT_EQ(unmarkedResults, results);
        } else {
            EXPECT_EQ(1u, Count(r.Err, "Warning!")) << r.Err;
        }
    }
}

TEST(SingularMarks, CoaxialConductorsWithoutMarksAreNamed)
{
    // 16 sectors, 2 cells along the line: 48 wall nodes on each conductor.
    // Curved elements ("QE") with their middle nodes on the circles need the marks as flat facets do.
    struct Case {
        const char* Name;
        int Order, Marked;
        bool Curved;
        const char* Warning; // empty: standard error empty
    } const cases[] = {
        {"no conductor marked", 2, 0, false,
         "Warning! 96 wall nodes on the conductors of a coaxial port carry no singular mark, the first the node 1 "
         "at (0.0008, 0, 0) on the inner radius of the line of property id 2 (port 0, given by COP at line 1 of "
         "coax-2.dat)."},
        {"no conductor marked, first order", 1, 0, false, "Warning! 96 wall nodes on the conductors"},
        {"the inner conductor marked", 2, 1, false,
         "Warning! 48 wall nodes on the conductors of a coaxial port carry no singular mark, the first the node 2 "
         "at (0.0023, 0, 0) on the outer radius"},
        {"both conductors marked", 2, 2, false, ""},
        {"curved, no conductor marked", 2, 0, true,
         "Warning! 96 wall nodes on the conductors of a coaxial port carry no singular mark, the first the node 1 "
         "at (0.0008, 0, 0) on the inner radius"},
        {"curved, the inner conductor marked", 2, 1, true, "Warning! 48 wall nodes on the conductors"},
        {"curved, both conductors marked", 2, 2, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::CoaxCase c;
        c.order = k.Order;
        c.marked = k.Marked;
        c.curved = k.Curved;
        e2e::Scratch dir;
        e2e::WriteCoaxCase(dir.Path("coax"), c);
        const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
        ASSERT_EQ(0, r.Status) << r.Err;
        ASSERT_NE(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        if (!*k.Warning) {
            EXPECT_EQ("", r.Err);
            continue;
        }
        EXPECT_EQ(0u, r.Err.find(k.Warning)) << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("section 12 of the user's guide")) << r.Err;
        EXPECT_EQ(1u, Count(r.Err, "Warning!")) << r.Err;
    }
}

// A coaxial line of 4 sectors: its straight elements make square conductors, whose 8 facet edges
// along the line (2 cells) fill 270 degrees on the field's side of the inner conductor, and are
// warned of. Given as curved elements ("QE"), whose middle nodes lie on the circles, the conductors
// are smooth cylinders: no edge is re-entrant, and nothing is said of one (the warning counted the
// same 8 edges at 270 degrees from the straight corners). Its quarter, one sector tied to itself by
// a rotation, has its seams through the square's corners, 135 degrees of tetrahedra on each side:
// the two sides make one edge of 270 degrees, as in the whole line, and the quarter names its 2.
TEST(SingularMarks, ConductorsGivenAsCurvedElementsHaveNoReentrantEdges)
{
    struct Case {
        const char* Name;
        bool Curved;
        int Span, Marked;
        const char* Warning; // empty: no re-entrant edge named
    } const cases[] = {
        {"straight", false, 0, 0, "Warning! 8 wall edges are re-entrant"},
        {"curved", true, 0, 0, ""},
        {"straight quarter", false, 1, 0,
         "Warning! 2 wall edges are re-entrant, the tetrahedra between their wall faces filling more than a "
         "half-turn, and have no singular corner; the first is the edge 1-5 from (0.0008, 0, 0) to (0.0008, 0, "
         "0.002), around which they fill 270 degrees with those around the edge tied to it by the periodic faces."},
        {"straight quarter, marked", false, 1, 2, ""},
        {"curved quarter", true, 1, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::CoaxCase c;
        c.sectors = 4;
        c.curved = k.Curved;
        c.span = k.Span;
        c.marked = k.Marked;
        e2e::Scratch dir;
        e2e::WriteCoaxCase(dir.Path("coax"), c);
        const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
        ASSERT_EQ(0, r.Status) << r.Err;
        ASSERT_NE(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        if (*k.Warning)
            EXPECT_NE(std::string::npos, r.Err.find(k.Warning)) << r.Err;
        else
            EXPECT_EQ(std::string::npos, r.Err.find("re-entrant")) << r.Err;
    }
}
