// Port face statements through the real program: ports with rounded coordinates run, also split
// into property ids; a port face off its port's plane or outside its port's rectangle, and a port
// face that is a wall face too, are refused, naming what is wrong; a port face inside the mesh
// warns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/face_statements_case.h"
#include "tools/waveguide_case.h"

using namespace face_statements;

namespace
{

using e2e::Lines;

std::string Place(int line, const std::string& script)
{
    return "line " + std::to_string(line) + " of " + script;
}

} // namespace

using e2e::Moduli;

struct Point {
    double X, Y, Z;
};

// Rewrites the positions of a case that WriteWaveguideCase wrote: every node of the main script, and
// r0, P2 and P3 of every port's data, go through `move` and are written by `write`.
void MoveCase(const e2e::Scratch& dir, const std::function<Point(const Point&)>& move,
              const std::function<std::string(double)>& write)
{
    std::vector<std::string> lines = Lines(e2e::ReadFile(dir.Path("guide.dat")));
    struct Port {
        int Number = 0;
        Point R0{}, P2{}, P3{};
        std::size_t Lines[3] = {0, 0, 0};
    };
    std::map<int, Port> ports;
    auto text = [&](const Point& p) { return write(p.X) + ", " + write(p.Y) + ", " + write(p.Z); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char* line = lines[i].c_str();
        int id, number;
        Point p, q;
        if (std::sscanf(line, "No[%d] = P(%lf, %lf, %lf);", &id, &p.X, &p.Y, &p.Z) == 4) {
            lines[i] = "No[" + std::to_string(id) + "] = P(" + text(move(p)) + ");";
        } else if (std::sscanf(line, "PROPERTIES[%d].COMPLEX_IBC = [%d, %lf];", &id, &number, &p.X) == 3) {
            ports[id].Number = number;
            ports[id].R0.X = p.X;
            ports[id].Lines[0] = i;
        } else if (std::sscanf(line, "PROPERTIES[%d].COMPLEX_IBC_2o = [%lf, %lf];", &id, &p.Y, &p.Z) == 3) {
            ports[id].R0.Y = p.Y;
            ports[id].R0.Z = p.Z;
            ports[id].Lines[1] = i;
        } else if (std::sscanf(line, "PROPERTIES[%d].COMPLEX_NEUMANN_FLOW = [%lf, %lf, %lf, %lf, %lf, %lf];", &id, &p.X,
                               &p.Y, &p.Z, &q.X, &q.Y, &q.Z) == 7) {
            ports[id].P2 = p;
            ports[id].P3 = q;
            ports[id].Lines[2] = i;
        }
    }
    ASSERT_EQ(2u, ports.size());
    for (const auto& entry : ports) {
        const std::string name = "PROPERTIES[" + std::to_string(entry.first) + "].";
        const Port& port = entry.second;
        const Point r0 = move(port.R0);
        lines[port.Lines[0]] = name + "COMPLEX_IBC = [" + std::to_string(port.Number) + ", " + write(r0.X) + "];";
        lines[port.Lines[1]] = name + "COMPLEX_IBC_2o = [" + write(r0.Y) + ", " + write(r0.Z) + "];";
        lines[port.Lines[2]] = name + "COMPLEX_NEUMANN_FLOW = [" + text(move(port.P2)) + ", " + text(move(port.P3)) + "];";
    }
    dir.Write("guide.dat", Join(lines));
}

// Turns a point by `degrees` about the axis (1, 2, 3) through the origin, then shifts it by `shift`
// along every axis.
Point Turned(const Point& p, double degrees, double shift)
{
    const double n = std::sqrt(14.0), k[3] = {1.0 / n, 2.0 / n, 3.0 / n};
    const double angle = degrees * 3.141592653589793 / 180.0, c = std::cos(angle), s = std::sin(angle);
    const double v[3] = {p.X, p.Y, p.Z};
    const double along = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const double cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    double out[3];
    for (int d = 0; d < 3; ++d)
        out[d] = v[d] * c + cross[d] * s + k[d] * along * (1.0 - c) + shift;
    return {out[0], out[1], out[2]};
}

std::string Decimals(double v, int count)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", count, v);
    return text;
}

// A WR-90 guide turned 30 degrees about a skew axis, its coordinates and port data rounded as a
// mesher or a script writes them, runs and gives the S of the guide as it was: rounding moves |S|
// by what the moved nodes make of it (order 1, 4 x 2 x 4 cells). Neither the port faces' plane nor their port's
// rectangle may take the rounding for a mistake. Six decimals and six significant digits 3 m away
// move the nodes of this 5 mm mesh by up to 1e-6 and 1e-5 of their size: |S| moves by 2.5e-5 and
// 5e-4.
TEST(FaceStatements, PortsWithRoundedCoordinatesRun)
{
    tirvo_tools::WaveguideCase c;
    c.order = 1;
    e2e::Scratch straightDir;
    tirvo_tools::WriteWaveguideCase(straightDir.Path("guide"), c);
    const e2e::RunResult straight = e2e::RunTirvo(straightDir, "guide");
    ASSERT_EQ(0, straight.Status) << straight.Err;
    ASSERT_EQ(1u, SBlocks(straight.Out).size()) << straight.Out;
    const std::vector<double> expected = Moduli(SBlocks(straight.Out)[0]);
    ASSERT_EQ(2u, expected.size());

    struct Case {
        const char* Name;
        double Shift; // m, along every axis
        std::function<std::string(double)> Write;
        double Moved; // what the rounding of the mesh may move |S| by, about five times what it does
    } const cases[] = {
        {"8 decimals", 0.0, [](double v) { return Decimals(v, 8); }, 1e-6},
        {"7 decimals", 0.0, [](double v) { return Decimals(v, 7); }, 2e-5},
        {"6 decimals", 0.0, [](double v) { return Decimals(v, 6); }, 1e-4},
        {"single precision 0.5 m from the origin", 0.5,
         [](double v) { return tirvo_tools::CaseNumber(static_cast<float>(v)); }, 5e-6},
        {"6 significant digits 3 m from the origin", 3.0,
         [](double v) {
             char text[64];
             std::snprintf(text, sizeof text, "%.6g", v);
             return std::string(text);
         },
         2e-3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        MoveCase(dir, [&](const Point& p) { return Turned(p, 30.0, k.Shift); }, k.Write);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        ASSERT_EQ(1u, SBlocks(r.Out).size()) << r.Out;
        const std::vector<double> moduli = Moduli(SBlocks(r.Out)[0]);
        ASSERT_EQ(2u, moduli.size());
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(expected[i], moduli[i], k.Moved) << SBlocks(r.Out)[0];
    }
}

// Gives the faces of port 1 (property id 3) that WriteWaveguideCase wrote, in the ports' and the
// projections' scripts, the property id `idOfCell` returns for their cell (its column along x and
// its row along y, counted from the node `first`, the first at z = L, in rows of `row` nodes; the two
// faces of a cell share its lowest corner); a face given 0 is left out. Returns the ids given.
std::set<int> RetypePortFaces(const e2e::Scratch& dir, int first, int row, const std::function<int(int, int)>& idOfCell)
{
    std::set<int> ids;
    for (const std::string script : {"guide-2.dat", "guide-5.dat"}) {
        std::vector<std::string> lines;
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path(script)))) {
            char keyword[8];
            int f[3];
            if (line.size() < 5 || line.compare(line.size() - 5, 5, ", 3);") != 0 ||
                std::sscanf(line.c_str(), "%7[A-Z](%d, %d, %d,", keyword, &f[0], &f[1], &f[2]) != 4) {
                lines.push_back(line);
                continue;
            }
            const int low = std::min(f[0], std::min(f[1], f[2])) - first;
            const int id = idOfCell(low % row, low / row);
            if (id == 0)
                continue;
            ids.insert(id);
            lines.push_back(std::string(keyword) + "(" + std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " +
                            std::to_string(f[2]) + ", " + std::to_string(id) + ");");
        }
        dir.Write(script, Join(lines));
    }
    return ids;
}

// The same by cell columns alone.
std::set<int> RetypePortColumns(const e2e::Scratch& dir, int first, int row, const std::function<int(int)>& idOfColumn)
{
    return RetypePortFaces(dir, first, row, [&idOfColumn](int column, int) { return idOfColumn(column); });
}

// Rewrites the main script of a case that WriteWaveguideCase wrote with port 1's data given again as
// property id 4, and each node from `first` on that `move` moves (it returns whether it moved the
// point) written where it puts it.
void SecondPortId(const e2e::Scratch& dir, int first, const std::function<bool(int, Point&)>& move)
{
    std::vector<std::string> main;
    for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide.dat")))) {
        int id;
        Point p;
        if (std::sscanf(line.c_str(), "No[%d] = P(%lf, %lf, %lf);", &id, &p.X, &p.Y, &p.Z) == 4 && id >= first &&
            move(id, p)) {
            main.push_back("No[" + std::to_string(id) + "] = P(" + tirvo_tools::CaseNumber(p.X) + ", " +
                           tirvo_tools::CaseNumber(p.Y) + ", " + tirvo_tools::CaseNumber(p.Z) + ");");
            continue;
        }
        main.push_back(line);
        if (line.rfind("PROPERTIES[3].", 0) == 0)
            main.push_back("PROPERTIES[4]." + line.substr(14));
    }
    dir.Write("guide.dat", Join(main));
}

// A port may be given as several property ids of one port number: it is one port in one plane, and
// the faces of every property id lie in the plane of the widest within what rounding allows there,
// which grows with the distance from that property id's faces as rounding tilts their plane; all
// the port's faces spread across their own plane no more than those of one property id may. Port 1
// of a WR-90 guide of 16 x 1 x 4 cells (order 2, 10 GHz), turned 30 degrees, shifted 0.3 m and
// written with 5 significant digits, is split into property ids of whole cell columns, its data
// copied to each. Given as 16 property ids, one column each, it was refused: a corner lay 3.7e-5 m
// off the plane of one column, 1.43 mm wide, taken across the 22.86 mm port with the allowance of
// one plane, 3.0e-5 m. Every split runs to the bytes of one property id. The outer edge of the last
// column, lifted along the guide by 6e-5 m before the turn, leaves that column's faces in a plane of
// their own: refused with one property id, and with 15 (the first two columns one), where the
// plane of the first two columns allows 1.02e-4 m at the lifted edge and the port's plane does not;
// lifted by 1.2e-4 m beyond what the plane of the first two columns allows there. With 2 property
// ids, a half each, a lift of 2e-5 m bends the faces of the second half 2.25e-5 m across their own
// plane, more than the 2.02e-5 m that rounding allows over a half (15.3 mm): refused as that half
// given alone would be, though the plane of the first half and that of all the port's faces hold it
// within 0.75 of what they allow (checking each property id's own faces only where a port has one,
// it ran with status 0).
TEST(FaceStatements, APortSplitIntoPropertyIdsIsOnePort)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 16;
    c.ny = 1;
    c.nz = 4;
    c.L = 0.04;
    c.order = 2;
    const int layer = (c.nx + 1) * (c.ny + 1), first = c.nz * layer + 1; // the first node at z = L
    struct Case {
        const char* Name;
        std::function<int(int)> Id; // the property id of the faces of a column of port 1
        double Lift;                // m, of the nodes at x = a and z = L, along the guide
        std::string Named;          // "" when the case runs
    } const cases[] = {
        {"one property id", [](int) { return 300; }, 0.0, ""},
        {"2 property ids", [](int column) { return 300 + column / 8; }, 0.0, ""},
        {"4 property ids", [](int column) { return 300 + column / 4; }, 0.0, ""},
        {"8 property ids", [](int column) { return 300 + column / 2; }, 0.0, ""},
        {"16 property ids", [](int column) { return 300 + column; }, 0.0, ""},
        {"one property id, the last column lifted", [](int) { return 300; }, 6e-5,
         "RWP at " + Place(64, "guide-2.dat") +
             ": the corner 153 of the port face (152, 170, 153) with property id 300 and the corner 152 of the port "
             "face (151, 169, 152) given by RWP at " + Place(62, "guide-2.dat") +
             " lie 6.28238e-05 m apart across the plane fitted to the port's 32 faces"},
        {"2 property ids, the last column lifted", [](int column) { return 300 + column / 8; }, 2e-5,
         "RWP at " + Place(64, "guide-2.dat") +
             ": the corner 153 of the port face (152, 170, 153) with property id 301 and the corner 151 of the port "
             "face (150, 168, 151) given by RWP at " + Place(60, "guide-2.dat") +
             " lie 2.24626e-05 m apart across the plane fitted to the port's 16 faces (1.53006e-05 m and 7.16199e-06 m "
             "off it on either side), more than the 2.0238e-05 m that rounding of the coordinates allows (12 times the "
             "larger of 1e-4 of the port's size, 0.0152958 m, and 5e-6 of its largest coordinate, 0.3373 m)"},
        {"15 property ids, the last column lifted", [](int column) { return 300 + std::max(column - 1, 0); }, 6e-5,
         "RWP at " + Place(64, "guide-2.dat") +
             ": the corner 153 of the port face (152, 170, 153) with property id 314 and the corner 152 of the port "
             "face (151, 169, 152) with property id 313 given by RWP at " + Place(62, "guide-2.dat") +
             " lie 6.28238e-05 m apart across the plane fitted to the 32 faces of port 1, of all its property ids ("},
        {"15 property ids, the last column lifted further", [](int column) { return 300 + std::max(column - 1, 0); },
         1.2e-4,
         "RWP at " + Place(64, "guide-2.dat") +
             ": the corner 170 of the port face (152, 170, 153) with property id 314 lies 0.000"},
    };
    std::vector<std::string> expected;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        std::vector<std::string> main;
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide.dat")))) {
            int id;
            Point p;
            if (std::sscanf(line.c_str(), "No[%d] = P(%lf, %lf, %lf);", &id, &p.X, &p.Y, &p.Z) == 4 && id >= first &&
                (id - first) % (c.nx + 1) == c.nx) {
                main.push_back("No[" + std::to_string(id) + "] = P(" + tirvo_tools::CaseNumber(p.X) + ", " +
                               tirvo_tools::CaseNumber(p.Y) + ", " + tirvo_tools::CaseNumber(p.Z + k.Lift) + ");");
                continue;
            }
            main.push_back(line);
        }
        dir.Write("guide.dat", Join(main));
        MoveCase(dir, [](const Point& p) { return Turned(p, 30.0, 0.3); },
                 [](double v) {
                     char text[64];
                     std::snprintf(text, sizeof text, "%.5g", v);
                     return std::string(text);
                 });
        // Port 1's faces by the property ids of their columns, each with a copy of port 1's data.
        const std::set<int> ids = RetypePortColumns(dir, first, c.nx + 1, k.Id);
        std::string data;
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide.dat"))))
            if (line.rfind("PROPERTIES[3].COMPLEX_", 0) == 0)
                for (const int id : ids)
                    data += "PROPERTIES[" + std::to_string(id) + "]" + line.substr(13) + "\n";
        AddFaceStatement(dir, "guide.dat", data);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Named.empty()) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            if (expected.empty())
                expected = SBlocks(r.Out);
            EXPECT_EQ(expected, SBlocks(r.Out));
            continue;
        }
        e2e::ExpectRefused(r, k.Named);
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
    }
    ASSERT_EQ(1u, expected.size());
    EXPECT_EQ((std::vector<double>{0.00216929, 0.99911}), Moduli(expected[0])) << expected[0];
}

// A port of two property ids bent along the line where they meet: the faces of each id lie in a
// plane of their own, and all the port's faces spread across the plane fitted to them less than
// rounding allows, but the far edge of the second id lies off the plane of the first, the widest, by
// more than rounding allows there: the two ids are no one cross-section, refused naming both. Port 1
// of a WR-90 guide of 4 x 1 x 2 cells (order 1) is given as property id 3 for the cells x < a/2 and
// 4 for the others, each with port 1's data; its nodes are moved along the guide in proportion to
// their distance from x = a/2, up to `Left` at x = 0 and `Right` at x = a. Bent by 2.5e-5 and
// 2e-5 m, the edge x = a lies 4.5e-5 m off the plane of property id 3, which allows 3.0e-5 m there,
// while the port's faces spread 2.25e-5 m across their own plane: this check alone refuses it (were
// the ids not held to the plane of the widest, the run went on with status 0). Bent by 1.5e-5 and
// 1.2e-5 m, 0.9 times that allowance, it runs.
TEST(FaceStatements, APortBentBetweenItsPropertyIdsIsRefused)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 4;
    c.ny = 1;
    c.nz = 2;
    c.L = 0.01;
    c.order = 1;
    const int layer = (c.nx + 1) * (c.ny + 1), first = c.nz * layer + 1; // the first node at z = L
    struct Case {
        double Left, Right; // m, along the guide, of the nodes at x = 0 and x = a of port 1
        std::string Named;  // "" when the case runs
    } const cases[] = {
        {2.5e-5, 2e-5,
         " with property id 4 lies 4.49999e-05 m off the plane of the 4 faces with property id 3 (the first given by "
         "RWP at " + Place(10, "guide-2.dat") +
             "), and both property ids are port 1: more than the 3.00193e-05 m that rounding of the coordinates "
             "allows (12 times the larger of 1e-4 of the port's size, 0.0250161 m, and 5e-6 of its largest "
             "coordinate, 0.02286 m); the faces of one port number form one port, in one plane, whatever their "
             "property ids"},
        {1.5e-5, 1.2e-5, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Named.empty() ? "within the allowance" : "beyond the allowance");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        SecondPortId(dir, first, [&](int, Point& p) {
            const double across = 2.0 * p.X / c.a - 1.0; // -1 at x = 0, 1 at x = a
            p.Z += across < 0.0 ? -across * k.Left : across * k.Right;
            return true;
        });
        // Port 1's faces of the cells x > a/2 with property id 4.
        RetypePortColumns(dir, first, c.nx + 1, [&c](int column) { return 2 * column >= c.nx ? 4 : 3; });
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Named.empty()) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            EXPECT_EQ(1u, SBlocks(r.Out).size()) << r.Out;
            continue;
        }
        e2e::ExpectRefused(r, k.Named);
        // Named, a corner of the edge x = a: both lie as far off the plane.
        const bool edge = r.Err.find(": the corner 25 of the port face (") != std::string::npos ||
                          r.Err.find(": the corner 30 of the port face (") != std::string::npos;
        EXPECT_TRUE(r.Err.find("RWP at line ") == 0 && edge) << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("(found at the solve, when the port is complete)")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Solving linear system")) << r.Out;
    }
}

// A port of two property ids, each flat, one moved off the other's plane along the guide: each id's
// faces lie in the plane of the widest within what rounding allows there, but all of them spread
// across the plane fitted to them by more than the faces of one id may, and the port is refused as
// the same port of one id would be. Port 1 of a WR-90 guide of 8 x 15 x 2 cells (order 1, 10 GHz) is
// given as property id 3, the middle row of cells across the width (the widest, 0.68 mm high), and
// property id 4, the cells of the two middle columns in the two rows at either wall (each with port
// 1's data); the other faces at z = L are left out. Moved 4.5e-5 m along the guide, the nodes of id 4
// lie within what the plane of id 3 allows at the nearest of them, 3.7 mm across the narrow row
// (rounding tilts that plane the more, the farther from its faces), but the port's faces spread
// 4.5e-5 m across their own plane, more than the 2.7e-5 m that rounding allows: refused (with the
// spread checked only for ports of three property ids or more, it ran with status 0 to |S11| 0.688672
// and |S21| 1.6452). Moved 2.5e-5 m it runs.
TEST(FaceStatements, APortOfTwoPropertyIdsApartIsRefused)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 8;
    c.ny = 15;
    c.nz = 2;
    c.L = 0.01;
    c.order = 1;
    const int row = c.nx + 1, first = c.nz * row * (c.ny + 1) + 1; // the first node at z = L
    // The property id of port 1's faces by their cell (i, j) at z = L: 0 for a face left out.
    auto idOfCell = [](int i, int j) { return j == 7 ? 3 : ((j <= 1 || j >= 13) && (i == 3 || i == 4)) ? 4 : 0; };
    struct Case {
        double Move;       // m, along the guide, of the nodes of property id 4
        std::string Named; // "" when the case runs
    } const cases[] = {
        {4.5e-5, " lie 4.5e-05 m apart across the plane fitted to the 32 faces of port 1, of all its property ids "
                  "(2.25e-05 m and 2.25e-05 m off it on either side), more than the 2.74441e-05 m that rounding of the "
                  "coordinates allows"},
        {2.5e-5, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Named.empty() ? "moved within the allowance" : "moved beyond the allowance");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        SecondPortId(dir, first, [&](int id, Point& p) {
            const int i = (id - first) % row, j = (id - first) / row;
            if (!((j <= 2 || j >= 13) && i >= 3 && i <= 5))
                return false;
            p.Z += k.Move;
            return true;
        });
        RetypePortFaces(dir, first, row, idOfCell);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Named.empty()) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ(1u, SBlocks(r.Out).size()) << r.Out;
            continue;
        }
        e2e::ExpectRefused(r, k.Named);
        // Named first, a corner of id 4; the other a corner of id 3, across the plane.
        EXPECT_EQ(0u, r.Err.find("RWP at line ")) << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(" with property id 4 and the corner ")) << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(" with property id 3 given by RWP at line ")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Solving linear system")) << r.Out;
    }
}

// A port's mode lives on one plane: the faces of a port's property id, its projection faces with
// them, lie in one plane within what rounding of the coordinates allows, 12 times the larger of
// 1e-4 of the port's size and 5e-6 of its largest coordinate (3.0019e-5 m for this WR-90 port of
// 2 x 2 cells). Node 5, the middle of port 0 at z = 0, is moved across the plane by a little more
// and a little less than that, to either side; node 14 lies at the far end of the guide (z = L), so
// that the face (1, 2, 14) is a face of the mesh far off the port. A face off the plane is refused
// when the port is complete, naming the two faces farthest apart across the plane.
TEST(FaceStatements, APortFaceOffThePlaneOfItsPortIsRefused)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 2;
    c.nz = 1;
    c.L = 0.01;
    const double allowance = 12.0 * 1e-4 * std::sqrt(c.a * c.a + c.b * c.b);
    struct Case {
        const char* Name;
        double Z;              // of node 5
        const char* Script;    // and the statement added, if any
        const char* Statement;
        std::string Named;     // after the statement's place; "" when the case runs
    } const cases[] = {
        {"the middle node just beyond the allowance", 1.02 * allowance, nullptr, nullptr,
         ": the corners 5 and 1 of the port face (1, 2, 5) with property id 2 lie 3.06"},
        {"the middle node just beyond the allowance on the other side", -1.02 * allowance, nullptr, nullptr,
         ": the corners 5 and 1 of the port face (1, 2, 5) with property id 2 lie 3.06"},
        {"the middle node just within the allowance", 0.98 * allowance, nullptr, nullptr, ""},
        {"the middle node just within the allowance on the other side", -0.98 * allowance, nullptr, nullptr, ""},
        {"a port face far off", 0.0, "guide-2.dat", "RWP(1, 2, 14, 2);",
         ": the corner 14 of the port face (1, 2, 14) with property id 2 and the corner "},
        {"a projection face far off", 0.0, "guide-5.dat", "PRWP(1, 2, 14, 2);",
         ": the corner 14 of the port face (1, 2, 14) with property id 2 and the corner "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const std::string middle = "No[5] = P(" + tirvo_tools::CaseNumber(c.a / 2) + ", " +
                                   tirvo_tools::CaseNumber(c.b / 2) + ", ";
        const std::size_t at = main.find(middle + "0.0);");
        ASSERT_NE(std::string::npos, at) << main;
        dir.Write("guide.dat", main.substr(0, at) + middle + (k.Z < 0 ? "-" : "") +
                                   tirvo_tools::CaseNumber(std::fabs(k.Z)) + main.substr(main.find(')', at)));
        std::string statement = "RWP at " + Place(2, "guide-2.dat");
        if (k.Statement)
            statement = std::string(k.Statement).substr(0, std::string(k.Statement).find('(')) + " at " +
                        Place(Append(dir, k.Script, k.Statement), k.Script);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Named.empty()) {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            continue;
        }
        e2e::ExpectRefused(r, statement + k.Named);
        EXPECT_NE(std::string::npos, r.Err.find(" m that rounding of the coordinates allows (12 times the larger of "
                                                "1e-4 of the port's size, "))
            << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find("; the faces of one port lie in one plane, so ")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
    }
}

// The port data give the port's cross-section, the rectangle r0, P2, P3: a corner of a port or
// projection face outside it is refused as the face comes, naming the statement and the property.
// Data narrower than the guide (P3 at x = 20 mm in the 22.86 mm guide) or shifted by 3 mm across it
// run to a wrong S otherwise (|S21| 0.91 and 0.83, the energy 0.83 and 0.71, in this lossless guide).
TEST(FaceStatements, APortFaceOutsideItsPortsRectangleIsRefused)
{
    struct Case {
        const char* Name;
        const char* Data;     // of property 2, port 0 at z = 0
        std::string Named;
    } const cases[] = {
        {"narrower data", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.0, 0.02, 0.0, 0.0];",
         "RWP at " + Place(4, "guide-2.dat") +
             ": the corner 3 of the port face (2, 3, 6) lies outside the port's rectangle given by the data of "
             "property id 2: 0.00286 m beyond its side through P3 (the corner lies 0.02286 m from r0 along P3 - r0, "
             "and the width a = |P3 - r0| is 0.02 m), more than the "},
        {"data shifted across the guide",
         "PROPERTIES[2].COMPLEX_IBC_2o = [0.0, 0.0];\nPROPERTIES[2].COMPLEX_IBC = [0, 0.003];\n"
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.003, 0.01016, 0.0, 0.02586, 0.0, 0.0];",
         "RWP at " + Place(2, "guide-2.dat") +
             ": the corner 1 of the port face (1, 2, 5) lies outside the port's rectangle given by the data of "
             "property id 2: 0.003 m beyond its side through r0 and P2"},
        {"data shifted along the field", "PROPERTIES[2].COMPLEX_IBC_2o = [-0.003, 0.0];\n"
         "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.00716, 0.0, 0.02286, -0.003, 0.0];",
         "RWP at " + Place(2, "guide-2.dat") +
             ": the corner 5 of the port face (1, 2, 5) lies outside the port's rectangle given by the data of "
             "property id 2: 0.003 m beyond its side through P2 (the corner lies 0.01316 m from r0 along P2 - r0, and "
             "the height b = |P2 - r0| is 0.01016 m), more than the "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        AddFaceStatement(dir, "guide.dat", k.Data);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, k.Named);
        EXPECT_NE(std::string::npos, r.Err.find("the port data (r0 in COMPLEX_IBC[1] and COMPLEX_IBC_2o, P2 and P3 in "
                                                "COMPLEX_NEUMANN_FLOW) give the guide's cross-section"))
            << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
    }
}

// A wall fixes the field on its faces, which a port's mode drives and measures: a port or projection
// face that is a wall face too is refused as it comes, naming both statements, whatever the wall's
// kind and the turning sense of its corners. On this lossless guide (2 x 1 x 3 cells, order 2, 10
// GHz) PEC walls on the faces of port 0 ran to |S11| 0.978588, |S21| 0.0267645 and an energy of
// 0.958 with status 0, and port 1 given by RWP on two of its faces and PEC on the other two, its
// projection on all four, to |S11| 0.733, |S21| 0.440 and an energy of 0.731. The guide's own walls
// meet the ports along the ports' edges, sharing edges and no face: that runs.
TEST(FaceStatements, APortFaceThatIsAWallFaceIsRefused)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Walls; // added before the build start
        std::vector<std::string> Ports; // RWP statements left out of guide-2.dat
        std::string Named;              // "" when the case runs
    } const cases[] = {
        {"the guide's walls along the ports' edges", {}, {}, ""},
        {"PEC on the faces of port 0",
         {"PEC = Wall([1, 2, 5]);", "PEC = Wall([1, 5, 4]);", "PEC = Wall([2, 3, 6]);", "PEC = Wall([2, 6, 5]);"},
         {},
         "RWP at " + Place(2, "guide-2.dat") + ": the port face (1, 2, 5) with property id 2 is a PEC face too, "
                                               "given by PEC at line "},
        {"TEPMC on a face of port 0", {"TEPMC = Wall([2, 6, 5]);"}, {},
         "RWP at " + Place(5, "guide-2.dat") + ": the port face (2, 6, 5) with property id 2 is a TEPMC face too, "
                                               "given by TEPMC at line "},
        {"PMC on a face of port 1 in the other turning sense", {"PMC = Wall([19, 20, 23]);"}, {},
         "RWP at " + Place(6, "guide-2.dat") + ": the port face (19, 23, 20) with property id 3 is a PMC face too, "
                                               "given by PMC at line "},
        {"port 1 half walls, its projection on all of it", {"PEC = Wall([20, 24, 21]);", "PEC = Wall([20, 23, 24]);"},
         {"RWP(20, 24, 21, 3);", "RWP(20, 23, 24, 3);"},
         "PRWP at " + Place(10, "guide-5.dat") + ": the port projection face (20, 24, 21) with property id 3 is a "
                                                 "PEC face too, given by PEC at line "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Wr90(3));
        for (const std::string& wall : k.Walls)
            AddFaceStatement(dir, "guide.dat", wall);
        std::string ports;
        for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide-2.dat"))))
            if (std::find(k.Ports.begin(), k.Ports.end(), line) == k.Ports.end())
                ports += line + "\n";
        dir.Write("guide-2.dat", ports);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (k.Named.empty()) {
            ASSERT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ("", r.Err);
            EXPECT_EQ((std::vector<double>{0.000347769, 0.995615}), Moduli(r.Out)) << r.Out;
            continue;
        }
        e2e::ExpectRefused(r, k.Named + std::to_string(e2e::LineOf(dir, "guide.dat", k.Walls[0])) +
                                  " of guide.dat; a port is an open cross-section of the guide, where the wave "
                                  "enters and leaves the mesh, and a wall on it fixes the field that the port's mode ");
        EXPECT_NE(std::string::npos, r.Err.find("give the face as a port face or as a wall face, not both")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
    }
}

// A port face inside the mesh (two tetrahedra share it) absorbs the wave where it passes: the run
// warns once per port and run, naming the statement and the property, here over a sweep of two
// frequencies. The faces of port 0, repeated at z = L/2 as a port 2 of property id 4.
TEST(FaceStatements, APortFaceInsideTheMeshWarns)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1, true));
    AddFaceStatement(dir, "guide.dat", "PROPERTIES[4].COMPLEX_IBC = [2, 0.0];\n"
                                       "PROPERTIES[4].COMPLEX_IBC_2o = [0.0, 0.005];\n"
                                       "PROPERTIES[4].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.005, 0.02286, 0.0, 0.005];");
    int first = 0;
    for (const std::string& line : Lines(e2e::ReadFile(dir.Path("guide-2.dat")))) {
        int f[3];
        if (line.find(", 2);") == std::string::npos ||
            std::sscanf(line.c_str(), "RWP(%d, %d, %d,", &f[0], &f[1], &f[2]) != 3)
            continue;
        // The node 6 ids further on lies L/2 further along the guide.
        const int at = Append(dir, "guide-2.dat",
                              "RWP(" + std::to_string(f[0] + 6) + ", " + std::to_string(f[1] + 6) + ", " +
                                  std::to_string(f[2] + 6) + ", 4);");
        first = first ? first : at;
    }
    ASSERT_EQ(10, first);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Err;
    const std::string warning = "Warning! The port face (7, 8, 11) with property id 4 given by RWP at " +
                                Place(first, "guide-2.dat") + " lies inside the mesh: two tetrahedra of the build "
                                "share it (4 of the port's 4 faces do).";
    EXPECT_NE(std::string::npos, r.Err.find(warning)) << r.Err;
    EXPECT_EQ(r.Err.find("Warning! The port face"), r.Err.rfind("Warning! The port face")) << r.Err;
    EXPECT_EQ(2u, e2e::ReportRows(dir.Path("S11.dat")).size());
}
