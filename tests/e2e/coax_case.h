#ifndef TIRVO_TESTS_E2E_COAX_CASE_H
#define TIRVO_TESTS_E2E_COAX_CASE_H

// Writes a complete case for a straight, empty coaxial line along z: the annulus between the radii
// a and b about the z axis, cut into `sectors` sectors and `rings` rings, `cells` cells along the
// length L; every cell cut into six tetrahedra around its main diagonal (in the indices of its
// ring, sector and layer, so that neighbouring cells share their faces); PEC walls on both
// conductors, the nodes of none, the inner or both marked singular; a TEM port 0 (excited) at z = 0
// and a port 1 at z = L. The mesh is in metres; the radii of the port data are given in `unit`
// metres (0.001: millimetres).
//
// Files written, for the prefix P: P.dat, P-1.dat (volume elements), P-2.dat (port faces), P-5.dat
// (solver, solve and port projections), as the waveguide case writes them.

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/waveguide_case.h"

namespace e2e
{

struct CoaxCase {
    double a = 0.0008, b = 0.0023; // radii of the conductors (m)
    double L = 0.004;              // length (m)
    int rings = 1, sectors = 16, cells = 2;
    int order = 2;
    // Curved elements ("QE"): every edge's middle node halfway along the radius, the angle and the
    // axis between its corners, so that the conductors are smooth cylinders; PREFIX-6.dat gives each
    // tetrahedron its VEQ line. The order is then 2.
    bool curved = false;
    // With curved elements, every middle node at the straight midpoint of its edge instead: the
    // geometry of the straight mesh, given as curved elements.
    bool straightMiddles = false;
    int marked = 0;    // conductors whose nodes are marked singular: 0 none, 1 the inner, 2 both
    double unit = 1.0; // of the radii in the port data (m)
    bool sweep = false;
    double frequency = 10e9;                        // Hz
    double fStart = 8e9, fEnd = 10e9, fStep = 1e9; // Hz
    // A sector of the line: its first `span` sectors (0: the whole line), its side at angle 0 (right,
    // dependent) tied to its side at the last angle (left) by periodic faces (PREFIX-7.dat, key 7,
    // tolerance 1e-6 m); at one frequency its build is given `builds` times, the periodic faces given
    // again before each.
    int span = 0;
    int builds = 1;
};

inline void WriteCoaxCase(const std::string& prefix, const CoaxCase& c)
{
    using tirvo_tools::CaseNumber;
    const double pi = 3.141592653589793;
    // The sectors meshed, and the angles that carry nodes (those of a whole line close on themselves).
    const int meshed = c.span ? c.span : c.sectors, angles = c.span ? c.span + 1 : c.sectors;
    auto id = [&](int i, int j, int k) { return 1 + i + (c.rings + 1) * ((j % angles) + angles * k); };
    struct Point {
        double x, y, z;
    };
    auto point = [&](double i, double j, double k) {
        const double r = c.a + (c.b - c.a) * i / c.rings, angle = 2.0 * pi * j / c.sectors;
        return Point{r * std::cos(angle), r * std::sin(angle), c.L * k / c.cells};
    };
    struct Corner {
        int i, j, k;
    };
    // The triple product of the corners' positions, and the two triangles of a quadrilateral cell
    // face (diagonal from its first corner to its last, as in the tetrahedra), turned so that
    // (P2 - P0) x (P1 - P0) points along `outward`.
    auto position = [&](const Corner& q) { return point(q.i, q.j, q.k); };
    auto sub = [](const Point& p, const Point& q) { return Point{p.x - q.x, p.y - q.y, p.z - q.z}; };
    auto cross = [](const Point& p, const Point& q) {
        return Point{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    };
    auto dot = [](const Point& p, const Point& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    auto triangles = [&](const Corner& c00, const Corner& c10, const Corner& c01, const Corner& c11, Point outward) {
        std::vector<std::array<Corner, 3> > tris = {{c00, c10, c11}, {c00, c01, c11}};
        for (auto& t : tris) {
            const Point p0 = position(t[0]);
            if (outward.x == 0 && outward.y == 0 && outward.z == 0) // radial: from the axis
                outward = Point{p0.x, p0.y, 0.0};
            if (dot(cross(sub(position(t[2]), p0), sub(position(t[1]), p0)), outward) < 0)
                std::swap(t[1], t[2]);
        }
        return tris;
    };
    auto text = [&](const std::array<Corner, 3>& t) {
        return std::to_string(id(t[0].i, t[0].j, t[0].k)) + ", " + std::to_string(id(t[1].i, t[1].j, t[1].k)) + ", " +
               std::to_string(id(t[2].i, t[2].j, t[2].k));
    };

    std::ofstream main(prefix + ".dat");
    main << "// Empty coaxial line, radii " << CaseNumber(c.a) << " m and " << CaseNumber(c.b) << " m, length "
         << CaseNumber(c.L) << " m; port 0 (excited) at z = 0, port 1 at z = L; PEC conductors.\n\n";
    for (int k = 0; k <= c.cells; ++k)
        for (int j = 0; j < angles; ++j)
            for (int i = 0; i <= c.rings; ++i) {
                const Point p = point(i, j, k);
                main << "No[" << id(i, j, k) << "] = P(" << CaseNumber(p.x) << ", " << CaseNumber(p.y) << ", "
                     << CaseNumber(p.z) << ");\n";
            }
    main << "\nPROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\n"
         << "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n";
    for (int port = 0; port < 2; ++port) {
        const int p = 2 + port;
        main << "PROPERTIES[" << p << "].COMPLEX_IBC = [" << port << ", 0.0];\n"
             << "PROPERTIES[" << p << "].COMPLEX_IBC_2o = [0.0, " << CaseNumber(port ? c.L : 0.0) << "];\n"
             << "PROPERTIES[" << p << "].COMPLEX_NEUMANN_FLOW = [" << CaseNumber(c.a / c.unit) << ", "
             << CaseNumber(c.b / c.unit) << ", 1.0, 1.0];\n";
    }
    // The tetrahedra of the cells, each by its four corners (turned to a positive volume).
    const int steps[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::array<Corner, 4> > tetrahedra;
    for (int k = 0; k < c.cells; ++k)
        for (int j = 0; j < meshed; ++j)
            for (int i = 0; i < c.rings; ++i)
                for (const auto& s : steps) {
                    std::array<Corner, 4> v;
                    int at[3] = {i, j, k};
                    v[0] = {i, j, k};
                    for (int m = 0; m < 3; ++m) {
                        ++at[s[m]];
                        v[m + 1] = {at[0], at[1], at[2]};
                    }
                    const Point p0 = position(v[0]);
                    if (dot(sub(position(v[1]), p0), cross(sub(position(v[2]), p0), sub(position(v[3]), p0))) < 0)
                        std::swap(v[1], v[2]);
                    tetrahedra.push_back(v);
                }
    std::ostringstream veq;
    if (c.curved) {
        // The edges n1-n2, n2-n3, n1-n3, n1-n4, n2-n4, n3-n4, as VEQ lists their middle nodes.
        const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
        std::map<std::pair<int, int>, int> middles;
        int next = (c.rings + 1) * angles * (c.cells + 1);
        for (const auto& v : tetrahedra) {
            veq << "VEQ = T([" << text({v[0], v[1], v[2]}) << ", " << id(v[3].i, v[3].j, v[3].k);
            for (const auto& e : edges) {
                const Corner& p = v[e[0]];
                const Corner& q = v[e[1]];
                const std::pair<int, int> key(std::min(id(p.i, p.j, p.k), id(q.i, q.j, q.k)),
                                              std::max(id(p.i, p.j, p.k), id(q.i, q.j, q.k)));
                if (!middles.count(key)) {
                    middles[key] = ++next;
                    const Point pp = position(p), qq = position(q);
                    const Point m = c.straightMiddles
                                        ? Point{0.5 * (pp.x + qq.x), 0.5 * (pp.y + qq.y), 0.5 * (pp.z + qq.z)}
                                        : point(0.5 * (p.i + q.i), 0.5 * (p.j + q.j), 0.5 * (p.k + q.k));
                    main << "No[" << next << "] = P(" << CaseNumber(m.x) << ", " << CaseNumber(m.y) << ", "
                         << CaseNumber(m.z) << ");\n";
                }
                veq << ", " << middles[key];
            }
            veq << ", 1]);\n";
        }
    }
    const char* orders[] = {"1st", "2nd", "3rd", "4th"};
    if (c.curved)
        main << "\nProblemType = QE;\nProblemType = CreateQHONodes;\n";
    else
        main << "\nProblemType = " << orders[c.order - 1] << ";\n";
    if (!c.curved && c.order > 1)
        main << "ProblemType = CreateHONodes;\n";
    if (c.span)
        main << "PROPERTIES[5].COMPLEX_IBC = [21, 0.000001];\nPROPERTIES[6].COMPLEX_IBC = [22, 0.000001];\n"
             << "ProblemType = ImposePBC;\n";
    for (int k = 0; k <= c.cells; ++k)
        for (int j = 0; j < angles; ++j)
            for (int side = 0; side < c.marked; ++side)
                main << "No[" << id(side * c.rings, j, k) << "].Sg.Fix(1.0);\n";
    for (int k = 0; k < c.cells; ++k)
        for (int j = 0; j < meshed; ++j)
            for (int side = 0; side < 2; ++side) {
                const int i = side * c.rings;
                const Point out = side ? Point{0, 0, 0} : Point{-point(i, j, k).x, -point(i, j, k).y, 0.0};
                for (const auto& t : triangles({i, j, k}, {i, j + 1, k}, {i, j, k + 1}, {i, j + 1, k + 1}, out))
                    main << "PEC = Wall([" << text(t) << "]);\n";
            }
    if (c.sweep)
        main << "SweepFrequency = Band(" << CaseNumber(2 * pi * c.fStart) << ", "
             << CaseNumber(2 * pi * (c.fEnd + 0.5 * c.fStep)) << ", " << CaseNumber(2 * pi * c.fStep) << ");\n";
    else
        main << "ProblemFrequency = " << CaseNumber(2 * pi * c.frequency) << ";\n";
    main << "ElementsGroup = Line;\nProblemType = Build;\n";
    if (!c.sweep)
        main << "ProblemType = Project;\n";
    for (int b = 1; b < c.builds; ++b)
        main << (c.span ? "ProblemType = ImposePBC;\n" : "")
             << "ElementsGroup = Line;\nProblemType = Build;\nProblemType = Project;\n";

    std::ofstream vol(prefix + "-1.dat");
    for (const auto& v : tetrahedra)
        vol << "VE(" << text({v[0], v[1], v[2]}) << ", " << id(v[3].i, v[3].j, v[3].k) << ", 1);\n";
    if (c.curved)
        std::ofstream(prefix + "-6.dat") << veq.str();

    std::ostringstream ports, projections;
    for (int port = 0; port < 2; ++port) {
        const int k = port * c.cells;
        for (int j = 0; j < meshed; ++j)
            for (int i = 0; i < c.rings; ++i)
                for (const auto& t :
                     triangles({i, j, k}, {i + 1, j, k}, {i, j + 1, k}, {i + 1, j + 1, k}, Point{0, 0, port ? 1.0 : -1.0})) {
                    ports << "COP(" << text(t) << ", " << 2 + port << ");\n";
                    projections << "PCOP(" << text(t) << ", " << 2 + port << ");\n";
                }
    }
    std::ofstream(prefix + "-2.dat") << ports.str();
    if (c.span) {
        std::ofstream periodic(prefix + "-7.dat");
        for (int side = 0; side < 2; ++side) {
            const int j = side * c.span;
            const double angle = 2.0 * pi * j / c.sectors, sign = side ? 1.0 : -1.0;
            const Point out{-sign * std::sin(angle), sign * std::cos(angle), 0.0};
            for (int k = 0; k < c.cells; ++k)
                for (int i = 0; i < c.rings; ++i)
                    for (const auto& t : triangles({i, j, k}, {i + 1, j, k}, {i, j, k + 1}, {i + 1, j, k + 1}, out))
                        periodic << "PBC(" << text(t) << ", 7, " << 5 + side << ");\n";
        }
    }
    std::ofstream(prefix + "-5.dat") << "LinearSolver Diagonal = Bi_Conjugate_Gradient(20000, 1000, 0.0000000001);\n"
                                     << "Line.Solve(Direct);\n"
                                     << projections.str();
    if (!main || !vol)
        throw std::runtime_error("coaxial case: cannot write " + prefix);
}

} // namespace e2e

#endif
