// Port data through the real program: the radii of a coaxial port in any one unit give the bytes of
// the same case in metres; port data that describe no cross-section of the port's faces (a
// rectangle whose sides are not perpendicular or leave the port's plane, one port number on two
// planes, an annulus off the line's axis or plane or of another ratio of radii, a rectangle far out
// of scale) are refused, naming the statement and the property id; a port of two faces off one
// plane is refused at the solve, with or without projections; a curved port face with a middle node
// off its port's plane is refused, naming the face and the node.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/coax_case.h"
#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

using e2e::Lines;

// Replaces the line of a script that starts with `start` by `line`.
void ReplaceLine(const e2e::Scratch& dir, const std::string& script, const std::string& start, const std::string& line)
{
    std::string text;
    bool found = false;
    for (const std::string& old : Lines(e2e::ReadFile(dir.Path(script)))) {
        const bool match = !found && old.rfind(start, 0) == 0;
        found = found || match;
        text += (match ? line : old) + "\n";
    }
    ASSERT_TRUE(found) << start;
    dir.Write(script, text);
}

// Standard output without the lines that tell the time taken.
std::string WithoutTimes(const std::string& out)
{
    std::string kept;
    for (const std::string& line : Lines(out))
        if (line.find(" seconds") == std::string::npos)
            kept += line + "\n";
    return kept;
}

using e2e::Moduli;

// Only b/a of a coaxial port's radii enters its mode: radii in millimetres with the mesh in metres
// give the bytes of the radii in metres, at orders 1 and 2 and in a sweep (the console but for its
// times, the results file and the report files).
TEST(PortData, CoaxialRadiiInMillimetresGiveTheBytesOfMetres)
{
    struct Case {
        const char* Name;
        int Order;
        bool Sweep;
    } const cases[] = {{"order 2", 2, false}, {"order 1", 1, false}, {"order 2, a sweep", 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::CoaxCase c;
        c.rings = 2;
        c.marked = 2; // a sound line, which prints nothing on standard error
        c.order = k.Order;
        c.sweep = k.Sweep;
        e2e::Scratch metres, millimetres;
        e2e::WriteCoaxCase(metres.Path("coax"), c);
        c.unit = 0.001;
        e2e::WriteCoaxCase(millimetres.Path("coax"), c);
        ASSERT_NE(std::string::npos, e2e::ReadFile(millimetres.Path("coax.dat")).find("[0.8, 2.3, 1.0, 1.0]"));
        const e2e::RunResult m = e2e::RunTirvo(metres, "coax"), mm = e2e::RunTirvo(millimetres, "coax");
        ASSERT_EQ(0, m.Status) << m.Err;
        ASSERT_EQ(0, mm.Status) << mm.Err;
        EXPECT_EQ("", mm.Err);
        ASSERT_NE(std::string::npos, m.Out.find("Transmision (1)")) << m.Out;
        EXPECT_EQ(WithoutTimes(m.Out), WithoutTimes(mm.Out));
        EXPECT_EQ(e2e::ReadFile(metres.Path("coax.kempet.res")), e2e::ReadFile(millimetres.Path("coax.kempet.res")));
        for (const char* report : {"S11.dat", "S12.dat"}) {
            EXPECT_EQ(k.Sweep ? 3u : 0u, e2e::ReportRows(metres.Path(report)).size());
            EXPECT_EQ(e2e::ReadFile(metres.Path(report)), e2e::ReadFile(millimetres.Path(report)));
        }
    }
}

// The corners of a coaxial port lie between s a and s b from r0 for one scale s of its radii, with
// corners on both conductors: an r0 off the line's axis or off the port's plane, and radii of
// another ratio than the conductors', are refused when the port is complete (at the solve). The
// radii in millimetres; the conductors at 0.8 and 2.3 mm.
// S is the overlap of the field with the mode over the port's faces, each weighed by its area: the
// coaxial line of 12 sectors, 2 rings and 4 cells (radii 1 and 2.3 mm, 10 mm) as straight elements
// of order 2 and as curved elements ("QE") whose middle nodes lie at their edges' straight midpoints
// is one mesh and one field, and gives one S, though its port triangles differ in area from ring to
// ring (straight faces summed without their areas give |S11| 0.0132624 against 0.0114972).
TEST(PortData, ACoaxialLineGivesOneSAsStraightOrAsCurvedElementsOfItsGeometry)
{
    std::vector<double> moduli[2];
    for (int curved = 0; curved < 2; ++curved) {
        SCOPED_TRACE(curved ? "curved" : "straight");
        e2e::CoaxCase c;
        c.a = 0.001;
        c.L = 0.01;
        c.rings = 2;
        c.sectors = 12;
        c.cells = 4;
        c.marked = 2;
        c.curved = curved == 1;
        c.straightMiddles = true;
        e2e::Scratch dir;
        e2e::WriteCoaxCase(dir.Path("coax"), c);
        const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
        ASSERT_EQ(0, r.Status) << r.Err;
        moduli[curved] = e2e::Moduli(r.Out);
        ASSERT_EQ(2u, moduli[curved].size()) << r.Out;
    }
    EXPECT_NEAR(moduli[0][0], moduli[1][0], 2e-6 * moduli[0][0]);
    EXPECT_NEAR(moduli[0][1], moduli[1][1], 2e-6);
}

TEST(PortData, CoaxialDataOfNoAnnulusOfTheFacesAreRefused)
{
    struct Case {
        const char* Name;
        const char* Start; // of the line of property 2 replaced
        const char* Line;
        std::string Named;
    } const cases[] = {
        {"r0 0.1 mm off the axis", "PROPERTIES[2].COMPLEX_IBC =", "PROPERTIES[2].COMPLEX_IBC = [0, 0.0001];",
         "COP at line 1 of coax-2.dat: the corner 1 of the port face (1, 2, 5) lies 0.0007 m from the centre r0 of "
         "the coaxial line of property id 2, 0.000134783 m inside its inner radius at the scale of the port's corners, "
         "more than the 2.76774e-06 m that rounding of the coordinates allows here (6.01683 times the larger of 1e-4 "
         "of the port's size, 0.0046 m, and 5e-6 of the largest coordinate, 0.0023 m): the port's farthest corner "
         "from r0, the corner 27 of the port face (23, 24, 27) given by COP at line 31 of coax-2.dat, lies 0.0024 m "
         "from r0, which puts the outer radius b = 2.3 (COMPLEX_NEUMANN_FLOW[1]) there"},
        {"r0 in the plane of the other port", "PROPERTIES[2].COMPLEX_IBC_2o =",
         "PROPERTIES[2].COMPLEX_IBC_2o = [0.0, 0.004];",
         "COP at line 1 of coax-2.dat: no corner of the 64 faces of port 0 lies on the inner radius of the coaxial "
         "line of property id 2 at the scale of the port's corners: the nearest to it, the corner 1 of the port face "
         "(1, 2, 5), lies 0.00407922 m from r0, 0.00247431 m beyond it, "},
        {"radii of a larger ratio", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.5, 2.3, 1.0, 1.0];",
         "COP at line 2 of coax-2.dat: no corner of the 64 faces of port 0 lies on the inner radius of the coaxial "
         "line of property id 2 at the scale of the port's corners: the nearest to it, the corner 4 of the port face "
         "(1, 5, 4), lies 0.0008 m from r0, 0.0003 m beyond it, "},
        {"radii of a smaller ratio", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [1.0, 2.3, 1.0, 1.0];",
         "COP at line 2 of coax-2.dat: the corner 4 of the port face (1, 5, 4) lies 0.0008 m from the centre r0 of the "
         "coaxial line of property id 2, 0.0002 m inside its inner radius at the scale of the port's corners, "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::CoaxCase c;
        c.rings = 2;
        c.unit = 0.001;
        e2e::Scratch dir;
        e2e::WriteCoaxCase(dir.Path("coax"), c);
        ReplaceLine(dir, "coax.dat", k.Start, k.Line);
        const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
        e2e::ExpectRefused(r, k.Named);
        EXPECT_NE(std::string::npos, r.Err.find("in any one unit) give the annulus between the conductors")) << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("(found at the solve, when the port is complete)")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Solving linear system")) << r.Out;
    }
}

// A coaxial port's number is checked as a rectangular port's is: -1 is refused, naming the statement
// and the property id.
TEST(PortData, ACoaxialPortNumberedBelowZeroIsRefused)
{
    e2e::CoaxCase c;
    c.rings = 2;
    c.unit = 0.001;
    e2e::Scratch dir;
    e2e::WriteCoaxCase(dir.Path("coax"), c);
    ReplaceLine(dir, "coax.dat", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [-1, 0.0];");
    const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
    e2e::ExpectRefused(r, "COP at line 65 of coax-2.dat: the port number -1 (COMPLEX_IBC[0]) of property id 3 is not a "
                          "number from 0 to 999999 that the reports can name");
    EXPECT_EQ(std::string::npos, r.Out.find("Solving linear system")) << r.Out;
}

// Port data of a one-cell WR-90 guide (order 2, 10 GHz; sound data give |S11| 0.129374, |S21|
// 0.97325): data that are no rectangle in the plane of the port's faces ran to |S11| 0.918, 0.903
// and 0.779 with status 0; two property ids numbered 0, one at each end, to a reflection of 0.999
// and no transmission. Each is refused, naming the statement and the property id; a rectangle 1e300
// m wide, whose mode underflows on the faces, leaves a zero right-hand side that names the port. Port
// numbers that the reports cannot name apart are refused alike: those out of 0 to 999999 (-1, 1000000,
// 1e300), 0.1234567, which six significant digits round, and those whose report file names another
// number (1e-17, whose file S11.dat is port 0's: it ran with the rows of both ports interleaved in
// one S11.dat; 99999.5, whose file would be S1100000.dat); the largest, 999999, 0.5, a port of its
// own, and 1.23457, whose file S12.23457.dat six digits write exactly, run.
TEST(PortData, RectangularDataOfNoRectangleInThePortsPlaneAreRefused)
{
    const std::string big = "1" + std::string(300, '0') + ".0";
    struct Case {
        const char* Name;
        const char* Start; // of the line of guide.dat replaced
        std::string Line;
        std::string Named; // "" when the case runs
    } const cases[] = {
        {"sound data", "// Port 0", "// Port 0", ""},
        {"P2 = P3", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.02286, 0.0, 0.0, 0.02286, 0.0, 0.0];",
         "RWP at line 2 of guide-2.dat: the sides r0-P2 and r0-P3 of the port's rectangle given by the data of "
         "property id 2 are not perpendicular: P2 - r0 runs 0.02286 m along P3 - r0 (the height b = |P2 - r0| is "
         "0.02286 m, the width a = |P3 - r0| 0.02286 m), more than the 3.87947e-05 m that rounding of the coordinates "
         "allows here (12 times the larger of 1e-4 of the port's size, 0.0323289 m, and 5e-6 of the largest "
         "coordinate, 0.02286 m)"},
        {"P2 at (a, b, 0)", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.02286, 0.01016, 0.0, 0.02286, 0.0, 0.0];",
         "RWP at line 2 of guide-2.dat: the sides r0-P2 and r0-P3 of the port's rectangle given by the data of "
         "property id 2 are not perpendicular: P2 - r0 runs 0.02286 m along P3 - r0"},
        {"P2 along the guide's axis", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.0, 0.01016, 0.02286, 0.0, 0.0];",
         "RWP at line 2 of guide-2.dat: the side r0-P2 of the port's rectangle given by the data of property id 2 "
         "leaves the plane of the 2 faces of port 0: P2 - r0 runs 0.01016 m along the plane's normal (the height b = "
         "|P2 - r0| is 0.01016 m), more than the 3.00193e-05 m that rounding of the coordinates allows"},
        {"P2 along the guide's axis the other way", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.0, -0.01016, 0.02286, 0.0, 0.0];",
         "RWP at line 2 of guide-2.dat: the side r0-P2 of the port's rectangle given by the data of property id 2 "
         "leaves the plane of the 2 faces of port 0: P2 - r0 runs -0.01016 m along the plane's normal"},
        {"P3 along the guide's axis", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.0, 0.0, 0.0, 0.02286];",
         "RWP at line 2 of guide-2.dat: the side r0-P3 of the port's rectangle given by the data of property id 2 "
         "leaves the plane of the 2 faces of port 0: P3 - r0 runs "},
        {"both ends numbered 0", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [0, 0.0];",
         "RWP at line 4 of guide-2.dat: the corner 5 of the port face (5, 8, 6) with property id 3 lies 0.02 m off "
         "the plane of the 2 faces with property id 2 (the first given by RWP at line 2 of guide-2.dat), and both "
         "property ids are port 0: more than the 3.84338e-05 m that rounding of the coordinates allows"},
        {"a rectangle 1e300 m wide", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW =",
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.0, " + big + ", 0.0, 0.0];",
         "Solve: the right-hand side is zero: port 0, the excited port (2 faces, the first given by RWP at line 2 of "
         "guide-2.dat with property id 2), excites nothing: its mode underflows to zero on its faces, as its port "
         "data are far out of scale (the width a = |P3 - r0| is 1e+300 m and the height b = |P2 - r0| 0.01016 m of "
         "property id 2)"},
        {"port number 999999", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [999999, 0.0];", ""},
        {"port number 0.5", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [0.5, 0.0];", ""},
        {"port number 1.23457", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [1.23457, 0.0];", ""},
        {"port number 1e-17", "PROPERTIES[3].COMPLEX_IBC =",
         "PROPERTIES[3].COMPLEX_IBC = [0.00000000000000001, 0.0];",
         "RWP at line 4 of guide-2.dat: the port number 1e-17 (COMPLEX_IBC[0]) of property id 3 is not a number "
         "from 0 to 999999 that the reports can name: the port number names the port's report file S1<k+1>.dat and "
         "its console line, which write whole numbers in whole digits and others with six significant digits, and "
         "each name must belong to this number alone (its report file would be S11.dat, and 1 is not 1e-17 + 1)"},
        {"port number 99999.5", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [99999.5, 0.0];",
         "RWP at line 4 of guide-2.dat: the port number 99999.5 (COMPLEX_IBC[0]) of property id 3 is not a number "
         "from 0 to 999999 that the reports can name: the port number names the port's report file S1<k+1>.dat and "
         "its console line, which write whole numbers in whole digits and others with six significant digits, and "
         "each name must belong to this number alone (its report file would be S1100000.dat, and 100000 is not "
         "99999.5 + 1)"},
        {"port number 0.1234567", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [0.1234567, 0.0];",
         "RWP at line 4 of guide-2.dat: the port number 0.1234567 (COMPLEX_IBC[0]) of property id 3 is not a number "
         "from 0 to 999999 that the reports can name: the port number names the port's report file S1<k+1>.dat and "
         "its console line, which write whole numbers in whole digits and others with six significant digits, and "
         "each name must belong to this number alone (six significant digits write it 0.123457)"},
        {"port number -1", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [-1, 0.0];",
         "RWP at line 4 of guide-2.dat: the port number -1 (COMPLEX_IBC[0]) of property id 3 is not a number "
         "from 0 to 999999"},
        {"port number 1000000", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [1000000, 0.0];",
         "RWP at line 4 of guide-2.dat: the port number 1000000 (COMPLEX_IBC[0]) of property id 3 is not a "
         "number from 0 to 999999"},
        {"port number 1e300", "PROPERTIES[3].COMPLEX_IBC =", "PROPERTIES[3].COMPLEX_IBC = [" + big + ", 0.0];",
         "RWP at line 4 of guide-2.dat: the port number 1e+300 (COMPLEX_IBC[0]) of property id 3 is not a "
         "number from 0 to 999999"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        tirvo_tools::WaveguideCase c;
        c.nx = c.ny = c.nz = 1;
        c.order = 2;
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        ReplaceLine(dir, "guide.dat", k.Start, k.Line);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Named.empty()) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ((std::vector<double>{0.129374, 0.97325}), Moduli(r.Out)) << r.Out;
            continue;
        }
        e2e::ExpectRefused(r, k.Named);
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
    }
}

// A port number names its report file and console line as the texts the reports write: the largest,
// 999999, in whole digits, S11000000.dat (once "S11e+06.dat", the name of port 1000000 too) and
// "Transmision (999999)"; 1.23457, refused once as 1.23457 + 1 in binary is not the binary of 2.23457,
// S12.23457.dat and "Transmision (1.23457)"; each with the S-parameters of port 1.
TEST(PortData, PortNumbersNameTheirReportsAsTheyAreWritten)
{
    const tirvo_tools::WaveguideCase c = e2e::SmallGuide(1, true);
    e2e::Scratch soundDir;
    tirvo_tools::WriteWaveguideCase(soundDir.Path("guide"), c);
    const e2e::RunResult sound = e2e::RunTirvo(soundDir, "guide");
    ASSERT_EQ(0, sound.Status) << sound.Err;
    const std::string s12 = e2e::ReadFile(soundDir.Path("S12.dat"));
    const std::string header = "# Graf: \"S12\"\n#\n# X: \"Freq (Hz)\" Y: \"S12(dB)\"";
    ASSERT_EQ(0u, s12.find(header)) << s12;
    struct Port {
        const char* Number;
        const char* File; // without ".dat"
    } const ports[] = {{"999999", "S11000000"}, {"1.23457", "S12.23457"}};
    for (const Port& port : ports) {
        SCOPED_TRACE(port.Number);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        ReplaceLine(dir, "guide.dat", "PROPERTIES[3].COMPLEX_IBC =",
                    std::string("PROPERTIES[3].COMPLEX_IBC = [") + port.Number + ", 0.0];");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        EXPECT_FALSE(e2e::Exists(dir.Path("S12.dat")));
        std::string expected = s12;
        for (std::size_t at = expected.find("S12"); at != std::string::npos; at = expected.find("S12", at + 1))
            expected.replace(at, 3, port.File);
        EXPECT_EQ(expected, e2e::ReadFile(dir.Path(std::string(port.File) + ".dat")));
        const std::string label = std::string("Transmision (") + port.Number + ")";
        std::string out = WithoutTimes(sound.Out);
        for (std::size_t at = out.find("Transmision (1)"); at != std::string::npos; at = out.find("Transmision (1)", at))
            out.replace(at, 15, label);
        EXPECT_EQ(out, WithoutTimes(r.Out));
    }
}

// A port of two faces (a 1 x 1-cell guide) with the corner 2 0.5 mm off the plane of port 0: the
// spread of the four corners across their plane is refused at the solve, before the solver runs, in
// a run of fields alone and in one with projections alike.
TEST(PortData, APortOfTwoFacesOffOnePlaneIsRefusedAtTheSolve)
{
    for (const bool projections : {false, true}) {
        SCOPED_TRACE(projections ? "with projections" : "fields alone");
        tirvo_tools::WaveguideCase c;
        c.nx = c.ny = c.nz = 1;
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        ReplaceLine(dir, "guide.dat", "No[2] =", "No[2] = P(0.02286, 0.0, 0.0005);");
        if (!projections) {
            ReplaceLine(dir, "guide.dat", "ProblemType = Project;", "");
            std::string solve;
            for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide-5.dat"))))
                if (line.rfind("PRWP(", 0) != 0)
                    solve += line + "\n";
            dir.Write("guide-5.dat", solve);
        }
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, "RWP at line 3 of guide-2.dat: the corner 3 of the port face (1, 4, 3) with property id "
                              "2 and the corner 1 of the port face (1, 2, 4) given by RWP at line 2 of guide-2.dat lie "
                              "0.000250071 m apart across the plane fitted to the port's 2 faces");
        EXPECT_NE(std::string::npos, r.Err.find("(found at the solve, when the port is complete)\nThe statement "
                                                "that failed is in line 3 of guide-5.dat."))
            << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Solving linear system")) << r.Out;
    }
}

// Moves by dz along the line the middle nodes of the edges of the faces of property id `property`
// ("COP" in CASE-2.dat, "PCOP" in CASE-5.dat) of a curved coaxial case that lie off the conductors,
// at radii between a and b; the corners, and the middle nodes on the conductors, stay. Returns how
// many nodes moved.
int MoveMiddleNodesAlongTheLine(const e2e::Scratch& dir, const e2e::CoaxCase& c, int property, double dz)
{
    std::map<std::pair<int, int>, int> middles; // by the edge's corners, the smaller id first
    auto edge = [](int p, int q) { return std::make_pair(std::min(p, q), std::max(p, q)); };
    const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (const std::string& line : Lines(e2e::ReadFile(dir.Path("coax-6.dat")))) {
        int n[10];
        if (std::sscanf(line.c_str(), "VEQ = T([%d, %d, %d, %d, %d, %d, %d, %d, %d, %d", &n[0], &n[1], &n[2], &n[3],
                        &n[4], &n[5], &n[6], &n[7], &n[8], &n[9]) != 10)
            continue;
        for (int e = 0; e < 6; ++e)
            middles[edge(n[edges[e][0]], n[edges[e][1]])] = n[4 + e];
    }
    std::set<int> moved;
    for (const char* script : {"coax-2.dat", "coax-5.dat"})
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path(script)))) {
            int n[3], id = 0;
            if (std::sscanf(line.c_str(), "COP(%d, %d, %d, %d);", &n[0], &n[1], &n[2], &id) != 4 &&
                std::sscanf(line.c_str(), "PCOP(%d, %d, %d, %d);", &n[0], &n[1], &n[2], &id) != 4)
                continue;
            if (id == property)
                for (int k = 0; k < 3; ++k)
                    moved.insert(middles.at(edge(n[k], n[(k + 1) % 3])));
        }
    std::string text;
    int count = 0;
    for (const std::string& line : Lines(e2e::ReadFile(dir.Path("coax.dat")))) {
        int id = 0;
        double x = 0.0, y = 0.0, z = 0.0;
        const bool node = std::sscanf(line.c_str(), "No[%d] = P(%lf, %lf, %lf);", &id, &x, &y, &z) == 4;
        const double r = std::hypot(x, y);
        if (node && moved.count(id) && r > c.a + 1e-9 && r < c.b - 1e-9) {
            using tirvo_tools::CaseNumber;
            text += "No[" + std::to_string(id) + "] = P(" + CaseNumber(x) + ", " + CaseNumber(y) + ", " +
                    CaseNumber(z + dz) + ");\n";
            ++count;
        } else
            text += line + "\n";
    }
    dir.Write("coax.dat", text);
    return count;
}

// A curved port face ("QE") bends through its middle nodes, which must lie in its port's plane as
// its corners do, within the same allowance for rounding: the coaxial line of 12 sectors, 2 rings
// and 4 cells (radii 1 and 2.3 mm, 10 mm, both conductors marked) with its middle nodes on the true
// circles, and with the middle nodes of port 0's faces that lie off the conductors 5 um along the
// line (within the 5.52 um that rounding allows on its 4.6 mm port), runs; moved 50 um (before this
// check: status 0, |S11| 0.00503 against 0.00167467, energy 1.012) it is refused at the solve, naming
// the face and the node farthest off. Port 1 given by projection faces alone (no COP faces: an open
// end), its middle nodes moved 50 um, is refused when the scattering parameters are formed.
TEST(PortData, ACurvedPortFaceWithAMiddleNodeOffThePortsPlaneIsRefused)
{
    struct Case {
        const char* Name;
        int Property; // whose middle nodes move
        double Dz;
        bool OpenEnd; // port 1 given by its projection faces alone
        const char* Named; // the refusal; none: the case runs
    } const cases[] = {
        {"in the plane", 2, 0.0, false, nullptr},
        {"port 0, within rounding", 2, 5e-6, false, nullptr},
        {"port 0, 50 um off", 2, 5e-5, false,
         "COP at line 1 of coax-2.dat: the middle node 181 of the edge 1-2 of the curved port face (1, 2, 5) with "
         "property id 2 lies 5e-05 m off the plane fitted to the corners of the port's 48 faces, more than the "
         "5.52e-06 m that rounding of the coordinates allows (12 times the larger of 1e-4 of the port's size, 0.0046 "
         "m, and 5e-6 of its largest coordinate, 0.0023 m); the faces of one port lie in one plane, their middle nodes "
         "as well as their corners, so this face is bent off it at the middle node 181 (found at the solve, when the "
         "port is complete)\nThe statement that failed is in line 2 of coax-5.dat."},
        {"port 1 of projection faces alone, 50 um off", 3, -5e-5, true,
         "PCOP at line 51 of coax-5.dat: the middle node 889 of the edge 145-149 of the curved port face (145, 149, "
         "146) with property id 3 lies 5e-05 m off the plane fitted to the corners of the port's 48 faces, more than "
         "the 5.52e-06 m that rounding of the coordinates allows (12 times the larger of 1e-4 of the port's size, "
         "0.0046 m, and 5e-6 of its largest coordinate, 0.01 m); the faces of one port lie in one plane, their middle "
         "nodes as well as their corners, so this face is bent off it at the middle node 889 (found when the "
         "scattering parameters are formed, when the port is complete)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::CoaxCase c;
        c.a = 0.001;
        c.L = 0.01;
        c.rings = 2;
        c.sectors = 12;
        c.cells = 4;
        c.marked = 2;
        c.curved = true;
        e2e::Scratch dir;
        e2e::WriteCoaxCase(dir.Path("coax"), c);
        if (k.OpenEnd) {
            std::string ports;
            for (const std::string& line : Lines(e2e::ReadFile(dir.Path("coax-2.dat"))))
                if (line.find(", 3);") == std::string::npos)
                    ports += line + "\n";
            dir.Write("coax-2.dat", ports);
        }
        if (k.Dz != 0.0) {
            // The faces' inner edges: of the 48 faces of a port, 60 edges off the conductors.
            EXPECT_EQ(60, MoveMiddleNodesAlongTheLine(dir, c, k.Property, k.Dz));
        }
        const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
        if (k.Named) {
            e2e::ExpectRefused(r, k.Named);
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        if (k.Property == 2 && k.Dz == 0.0) {
            EXPECT_NE(std::string::npos, r.Out.find("Reflection  (0): (-55.5214 dB) 0.00167467  3.11459")) << r.Out;
        }
    }
}

} // namespace
