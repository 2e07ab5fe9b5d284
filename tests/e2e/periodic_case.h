#ifndef TIRVO_TESTS_E2E_PERIODIC_CASE_H
#define TIRVO_TESTS_E2E_PERIODIC_CASE_H

// Writes a complete case on a structured grid of n[0] x n[1] x n[2] cells that `Place` maps into
// space (a box, a box turned about the z axis, a sector of an annulus), every cell cut into six
// tetrahedra around its main diagonal (in grid indices, so that neighbouring cells share their
// faces). Each of the six grid sides (i = 0, i = n0, j = 0, ... as in BoxTetMesh::Side) may be a wall
// ("PEC", "PMC"), a port ("RWP" or "COP" with its property id, measured by "PRWP" or "PCOP") or a
// periodic side (its "PBC" property id); sources ("JE") and field integrals ("PVIE") cover every
// tetrahedron. Files written, for the prefix P: P.dat, P-1.dat (volume elements), P-2.dat (ports and
// sources), P-5.dat (solver, solve, projections and integrals), P-7.dat (periodic faces).

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/waveguide_case.h"

namespace e2e
{

struct GridCase {
    typedef std::array<double, 3> Position;
    int n[3] = {1, 1, 1};
    std::function<Position(int, int, int)> Place;
    // Per grid side: "PEC", "PMC", "RWP", "COP", "PBC" or empty, and the property id of a port or
    // periodic side.
    std::string Side[6];
    int SideProperty[6] = {0, 0, 0, 0, 0, 0};
    std::string Properties; // property lines of the main script (material 1 is written)
    std::string Options;    // option words written before the element order ("ProblemType = Ea3D;\n")
    int Order = 2;
    std::string Frequency;  // "ProblemFrequency = ...;" or "SweepFrequency = Band(...);"
    bool Sweep = false;
    int Source = 0;         // property id of a JE over every tetrahedron (0: none)
    int Integral = 0;       // property id of a PVIE over every tetrahedron (0: none)
    std::vector<int> Marked; // node ids marked singular (reach 1)
    std::map<int, Position> Moved; // node id -> position written in place of its grid position
    std::set<std::array<int, 3> > Dropped; // periodic faces (corners as written) left out
    std::set<std::array<int, 3> > WallsLeftOut; // wall faces (corners as written) left out
    std::set<std::array<int, 3> > WallsTurned;  // wall faces (corners as written) given in the other sense
    std::vector<std::array<int, 3> > Fins;      // PEC wall faces inside the grid, written after the sides' walls
    std::map<std::array<int, 3>, std::string> WallKinds; // wall faces (corners as written) of another kind
    // Wall faces (corners as written) given for a later build (2, 3, ...), after the build before it.
    std::map<std::array<int, 3>, int> WallsLater;
    std::string MoreWalls;        // wall lines written before those of the sides
    std::vector<Position> Unused; // nodes that no element uses, written after the grid's
    std::vector<Position> Leading; // nodes that no element uses, written first (ids 1, 2, ...)
    std::string MorePeriodic;     // lines written after the periodic faces of the sides
    std::string AfterBuild;       // lines written at the end of the main script (builds given again)
    bool PeriodicAfterBuildStart = false; // "ImposePBC" given after the build start, before "Build"
    bool WrapJ = false;           // the grid closes on itself along j (a whole ring): j = n[1] is j = 0
    // A grid side whose cell faces are each split into four triangles around a node at the face's
    // centre (-1: none): every cell beside it is cut into fourteen tetrahedra around a node at the
    // cell's centre. These nodes are written after the unused ones, the cell's centre then its face's.
    int SplitSide = -1;

    int Id(int i, int j, int k) const
    {
        if (WrapJ && j == n[1])
            j = 0;
        return 1 + Base() + i + (n[0] + 1) * (j + (n[1] + 1) * k);
    }
    int Base() const { return static_cast<int>(Leading.size()); }
    Position At(int id) const
    {
        std::map<int, Position>::const_iterator moved = Moved.find(id);
        if (moved != Moved.end())
            return moved->second;
        return Place0(id);
    }

    // The two triangles of every cell face on a grid side, turned so that (P2 - P0) x (P1 - P0) points
    // out of the grid (away from the cell's centre).
    std::vector<std::array<int, 3> > Faces(int side) const
    {
        const int axis = side / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int layer = side % 2 ? n[axis] : 0, inner = side % 2 ? n[axis] - 1 : 1;
        std::vector<std::array<int, 3> > faces;
        for (int a = 0; a < n[u]; ++a)
            for (int b = 0; b < n[v]; ++b) {
                auto id = [&](int du, int dv, int l) {
                    int c[3];
                    c[axis] = l;
                    c[u] = a + du;
                    c[v] = b + dv;
                    return Id(c[0], c[1], c[2]);
                };
                Position centre = {0.0, 0.0, 0.0};
                for (int corner = 0; corner < 8; ++corner) {
                    const Position p = Place0(id(corner & 1, (corner >> 1) & 1, corner & 4 ? inner : layer));
                    for (int d = 0; d < 3; ++d)
                        centre[d] += 0.125 * p[d];
                }
                std::vector<std::array<int, 3> > tris = {{id(0, 0, layer), id(1, 0, layer), id(1, 1, layer)},
                                                         {id(0, 0, layer), id(0, 1, layer), id(1, 1, layer)}};
                if (side == SplitSide) {
                    const int f = SplitCentre(a, b) + 1;
                    tris = {{f, id(0, 0, layer), id(1, 0, layer)},
                            {f, id(1, 0, layer), id(1, 1, layer)},
                            {f, id(1, 1, layer), id(0, 1, layer)},
                            {f, id(0, 1, layer), id(0, 0, layer)}};
                }
                for (auto& t : tris) {
                    const Position p0 = Place0(t[0]), p1 = Place0(t[1]), p2 = Place0(t[2]);
                    const double e1[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                    const double e2[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                    const double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                           e1[0] * e2[1] - e1[1] * e2[0]};
                    const double out[3] = {p0[0] - centre[0], p0[1] - centre[1], p0[2] - centre[2]};
                    if (nrm[0] * out[0] + nrm[1] * out[1] + nrm[2] * out[2] < 0)
                        std::swap(t[1], t[2]);
                    faces.push_back(t);
                }
            }
        return faces;
    }

    int GridCount() const { return (n[0] + 1) * (n[1] + 1) * (n[2] + 1); }

    // The cells beside the split side, by their indices along the side (a along u, b along v), and
    // the ids of the nodes at their centres and at the centres of their faces on the side.
    int SplitCentre(int a, int b) const
    {
        const int axis = SplitSide / 2, v = (axis + 2) % 3;
        return Base() + GridCount() + static_cast<int>(Unused.size()) + 1 + 2 * (a * n[v] + b);
    }

    // The corner ids of the cell beside the split side at (a, b), by (du, dv, dl): dl = 0 on the side.
    int SplitCorner(int a, int b, int du, int dv, int dl) const
    {
        const int axis = SplitSide / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        int c[3];
        c[axis] = SplitSide % 2 ? n[axis] - dl : dl;
        c[u] = a + du;
        c[v] = b + dv;
        return Id(c[0], c[1], c[2]);
    }

    Position Place0(int id) const
    {
        if (id <= Base())
            return Leading[static_cast<std::size_t>(id - 1)];
        if (id > Base() + GridCount() + static_cast<int>(Unused.size())) {
            const int axis = SplitSide / 2, v = (axis + 2) % 3;
            const int m = id - Base() - GridCount() - static_cast<int>(Unused.size()) - 1, cell = m / 2, a = cell / n[v],
                      b = cell % n[v];
            Position p = {0.0, 0.0, 0.0};
            const int layers = m % 2 ? 1 : 2;
            for (int corner = 0; corner < 4 * layers; ++corner) {
                const Position q = At(SplitCorner(a, b, corner & 1, (corner >> 1) & 1, corner >> 2));
                for (int d = 0; d < 3; ++d)
                    p[d] += q[d] / (4.0 * layers);
            }
            return p;
        }
        if (id > Base() + GridCount())
            return Unused[static_cast<std::size_t>(id - Base() - GridCount() - 1)];
        const int m = id - 1 - Base();
        return Place(m % (n[0] + 1), (m / (n[0] + 1)) % (n[1] + 1), m / ((n[0] + 1) * (n[1] + 1)));
    }

    std::vector<std::array<int, 4> > Tetrahedra() const
    {
        const int steps[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        std::vector<std::array<int, 4> > tets;
        for (int k = 0; k < n[2]; ++k)
            for (int j = 0; j < n[1]; ++j)
                for (int i = 0; i < n[0]; ++i) {
                    std::vector<std::array<int, 4> > cell;
                    if (SplitSide >= 0 && (std::array<int, 3>{i, j, k})[SplitSide / 2] ==
                                              (SplitSide % 2 ? n[SplitSide / 2] - 1 : 0)) {
                        const int axis = SplitSide / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
                        const int at[3] = {i, j, k}, centre = SplitCentre(at[u], at[v]), face = centre + 1;
                        auto corner = [&](int ci, int cj, int ck) { return Id(i + ci, j + cj, k + ck); };
                        // every face of the cell but the split one: its two triangles (the diagonal from
                        // its lowest to its highest corner, as in the cells around) with the centre
                        for (int fa = 0; fa < 3; ++fa)
                            for (int l = 0; l < 2; ++l) {
                                const int fu = (fa + 1) % 3, fv = (fa + 2) % 3;
                                int c00[3] = {0, 0, 0}, c10[3], c01[3], c11[3];
                                c00[fa] = l;
                                for (int d = 0; d < 3; ++d)
                                    c10[d] = c01[d] = c11[d] = c00[d];
                                c10[fu] = c11[fu] = 1;
                                c01[fv] = c11[fv] = 1;
                                const bool split = fa == axis && (SplitSide % 2 ? l == 1 : l == 0);
                                const int p00 = corner(c00[0], c00[1], c00[2]), p10 = corner(c10[0], c10[1], c10[2]),
                                          p01 = corner(c01[0], c01[1], c01[2]), p11 = corner(c11[0], c11[1], c11[2]);
                                if (split) {
                                    cell.push_back({centre, face, p00, p10});
                                    cell.push_back({centre, face, p10, p11});
                                    cell.push_back({centre, face, p11, p01});
                                    cell.push_back({centre, face, p01, p00});
                                } else {
                                    cell.push_back({centre, p00, p10, p11});
                                    cell.push_back({centre, p00, p01, p11});
                                }
                            }
                    } else
                        for (const auto& s : steps) {
                            int at[3] = {i, j, k};
                            std::array<int, 4> t;
                            t[0] = Id(i, j, k);
                            for (int m = 0; m < 3; ++m) {
                                ++at[s[m]];
                                t[m + 1] = Id(at[0], at[1], at[2]);
                            }
                            cell.push_back(t);
                        }
                    for (std::array<int, 4> t : cell) {
                        const Position p0 = Place0(t[0]), p1 = Place0(t[1]), p2 = Place0(t[2]), p3 = Place0(t[3]);
                        const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                        const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                        const double c[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
                        const double volume = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                                              a[2] * (b[0] * c[1] - b[1] * c[0]);
                        if (volume < 0)
                            std::swap(t[1], t[2]);
                        tets.push_back(t);
                    }
                }
        return tets;
    }
};

inline std::string Corners(const std::array<int, 3>& f)
{
    return std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " + std::to_string(f[2]);
}

inline void WriteGridCase(const std::string& prefix, const GridCase& c)
{
    using tirvo_tools::CaseNumber;
    std::ostringstream main, volumes, faces, solve, periodic;
    const int count = c.Base() + c.GridCount();
    for (int id = 1; id <= count; ++id) {
        const GridCase::Position p = c.At(id);
        main << "No[" << id << "] = P(" << CaseNumber(p[0]) << ", " << CaseNumber(p[1]) << ", " << CaseNumber(p[2])
             << ");\n";
    }
    for (std::size_t u = 0; u < c.Unused.size(); ++u)
        main << "No[" << count + 1 + static_cast<int>(u) << "] = P(" << CaseNumber(c.Unused[u][0]) << ", "
             << CaseNumber(c.Unused[u][1]) << ", " << CaseNumber(c.Unused[u][2]) << ");\n";
    if (c.SplitSide >= 0) {
        const int axis = c.SplitSide / 2, cells = c.n[(axis + 1) % 3] * c.n[(axis + 2) % 3];
        const int first = count + static_cast<int>(c.Unused.size()) + 1;
        for (int id = first; id < first + 2 * cells; ++id) {
            const GridCase::Position p = c.Place0(id);
            main << "No[" << id << "] = P(" << CaseNumber(p[0]) << ", " << CaseNumber(p[1]) << ", "
                 << CaseNumber(p[2]) << ");\n";
        }
    }
    main << "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\nPROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
         << c.Properties << c.Options;
    const char* orders[] = {"1st", "2nd", "3rd", "4th"};
    main << "ProblemType = " << orders[c.Order - 1] << ";\nProblemType = CreateHONodes;\n";
    for (int id : c.Marked)
        main << "No[" << id << "].Sg.Fix(1.0);\n";
    bool anyPeriodic = false;
    for (int side = 0; side < 6; ++side)
        anyPeriodic = anyPeriodic || c.Side[side] == "PBC";
    if (anyPeriodic && !c.PeriodicAfterBuildStart)
        main << "ProblemType = ImposePBC;\n";
    main << c.MoreWalls;
    std::map<int, std::ostringstream> later;
    for (const auto& face : c.WallsLater)
        later[face.second];
    for (int side = 0; side < 6; ++side)
        if (c.Side[side] == "PEC" || c.Side[side] == "PMC")
            for (auto f : c.Faces(side)) {
                if (c.WallsLeftOut.count(f))
                    continue;
                const std::map<std::array<int, 3>, std::string>::const_iterator kind = c.WallKinds.find(f);
                const std::map<std::array<int, 3>, int>::const_iterator build = c.WallsLater.find(f);
                std::ostringstream& out = build != c.WallsLater.end() ? later[build->second] : main;
                if (c.WallsTurned.count(f))
                    std::swap(f[1], f[2]);
                out << (kind != c.WallKinds.end() ? kind->second : c.Side[side]) << " = Wall([" << Corners(f)
                    << "]);\n";
            }
    for (const auto& f : c.Fins)
        main << "PEC = Wall([" << Corners(f) << "]);\n";
    main << c.Frequency << "\nElementsGroup = Model;\n";
    if (anyPeriodic && c.PeriodicAfterBuildStart)
        main << "ProblemType = ImposePBC;\n";
    main << "ProblemType = Build;\n";
    if (!c.Sweep)
        main << "ProblemType = Project;\n";
    for (const auto& build : later) {
        main << build.second.str() << "ElementsGroup = Model;\nProblemType = Build;\n";
        if (!c.Sweep)
            main << "ProblemType = Project;\n";
    }
    main << c.AfterBuild;

    for (const auto& t : c.Tetrahedra()) {
        volumes << "VE(" << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3] << ", 1);\n";
        if (c.Source)
            faces << "JE(" << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3] << ", " << c.Source << ");\n";
    }
    solve << "LinearSolver Diagonal = Bi_Conjugate_Gradient(40000, 100000, 0.000000000001);\nModel.Solve(Direct);\n";
    for (int side = 0; side < 6; ++side) {
        const std::string& role = c.Side[side];
        for (const auto& f : c.Faces(side)) {
            if (role == "RWP" || role == "COP") {
                faces << role << "(" << Corners(f) << ", " << c.SideProperty[side] << ");\n";
                solve << "P" << role << "(" << Corners(f) << ", " << c.SideProperty[side] << ");\n";
            }
            if (role == "PBC" && !c.Dropped.count(f))
                periodic << "PBC(" << Corners(f) << ", 7, " << c.SideProperty[side] << ");\n";
        }
    }
    if (c.Integral) {
        solve << "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\nProblemType = "
                 "CalculateJ;\n";
        for (const auto& t : c.Tetrahedra())
            solve << "PVIE(" << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3] << ", " << c.Integral << ");\n";
    }
    std::ofstream(prefix + ".dat") << main.str();
    std::ofstream(prefix + "-1.dat") << volumes.str();
    std::ofstream(prefix + "-2.dat") << faces.str();
    std::ofstream(prefix + "-5.dat") << solve.str();
    std::ofstream(prefix + "-7.dat") << periodic.str() << c.MorePeriodic;
    if (!std::ifstream(prefix + "-7.dat"))
        throw std::runtime_error("grid case: cannot write " + prefix);
}

// The cases of the periodic tests. `scale` multiplies every length and the periodic tolerance and
// divides the frequency, so that a sound case gives the same S and the same integrals scaled.
namespace periodic_cases
{

const double kPi = 3.141592653589793;

// cos or sin of a multiple of 90 degrees as the exact 0 a mesher writes.
inline double Exact(double v)
{
    return std::fabs(v) < 1e-15 ? 0.0 : v;
}

inline std::string Band(double frequency, double scale)
{
    const double w = 2.0 * kPi * frequency / scale;
    using tirvo_tools::CaseNumber;
    return "SweepFrequency = Band(" + CaseNumber(w) + ", " + CaseNumber(1.5 * w) + ", " + CaseNumber(w) + ");";
}

inline std::string Pair(int dependent, int independent, int code, double tolerance)
{
    using tirvo_tools::CaseNumber;
    return "PROPERTIES[" + std::to_string(dependent) + "].COMPLEX_IBC = [" + std::to_string(code) + ", " +
           CaseNumber(tolerance) + "];\nPROPERTIES[" + std::to_string(independent) + "].COMPLEX_IBC = [" +
           std::to_string(code + 1) + ", " + CaseNumber(tolerance) + "];\n";
}

// A WR-90 guide along y, 1 x 3 x 2 cells: tied on its x faces (codes 21/22, the field along x, the
// mode varying along z; the dependent side at x = b) or on its z faces (codes 11/12, the field along
// z, the mode varying along x; the dependent side at z = 0). TE10 ports at y = 0 and y = L.
inline GridCase TiedGuide(bool xFaces, double scale = 1.0, double offset = 0.0)
{
    using tirvo_tools::CaseNumber;
    const double a = 0.02286 * scale, b = 0.01016 * scale, L = 0.03 * scale;
    GridCase c;
    const int field = xFaces ? 0 : 2, width = xFaces ? 2 : 0;
    double size[3];
    size[field] = b;
    size[width] = a;
    size[1] = L;
    c.n[field] = 1;
    c.n[width] = 2;
    c.n[1] = 3;
    const double shift = offset * scale;
    c.Place = [=](int i, int j, int k) {
        const int idx[3] = {i, j, k};
        int cells[3] = {xFaces ? 1 : 2, 3, xFaces ? 2 : 1};
        GridCase::Position p;
        for (int d = 0; d < 3; ++d)
            p[d] = size[d] * idx[d] / cells[d];
        p[0] += shift;
        return p;
    };
    c.Side[2 * width] = c.Side[2 * width + 1] = "PEC";
    c.Side[2] = c.Side[3] = "RWP";
    c.SideProperty[2] = 2;
    c.SideProperty[3] = 3;
    c.Side[2 * field] = c.Side[2 * field + 1] = "PBC";
    c.SideProperty[2 * field] = xFaces ? 6 : 5;     // x = 0: independent (22); z = 0: dependent (11)
    c.SideProperty[2 * field + 1] = xFaces ? 5 : 6; // x = b: dependent (21); z = b: independent (12)
    for (int port = 0; port < 2; ++port) {
        double r0[3] = {shift, port ? L : 0.0, 0.0};
        double p2[3] = {r0[0], r0[1], r0[2]}, p3[3] = {r0[0], r0[1], r0[2]};
        p2[field] += b;
        p3[width] += a;
        const std::string p = std::to_string(2 + port);
        c.Properties += "PROPERTIES[" + p + "].COMPLEX_IBC = [" + std::to_string(port) + ", " + CaseNumber(r0[0]) +
                        "];\nPROPERTIES[" + p + "].COMPLEX_IBC_2o = [" + CaseNumber(r0[1]) + ", " + CaseNumber(r0[2]) +
                        "];\nPROPERTIES[" + p + "].COMPLEX_NEUMANN_FLOW = [" + CaseNumber(p2[0]) + ", " +
                        CaseNumber(p2[1]) + ", " + CaseNumber(p2[2]) + ", " + CaseNumber(p3[0]) + ", " +
                        CaseNumber(p3[1]) + ", " + CaseNumber(p3[2]) + "];\n";
    }
    c.Properties += Pair(5, 6, xFaces ? 21 : 11, 1e-6 * scale);
    c.Frequency = Band(10e9, scale);
    c.Sweep = true;
    return c;
}

// A sector of an air coaxial line (radii 1 and 2.3 mm, 10 mm long, 2 x 3 x 4 cells, unless given)
// between the angles `from` and `to` (degrees from the x axis toward y), TEM ports at z = 0 and z = L,
// PEC conductors, the flat sides tied by a rotation (the dependent side at `from` or at `to`) or PMC.
inline GridCase CoaxSector(double from, double to, bool dependentAtFrom, double scale = 1.0, bool pmc = false,
                           double inner = 0.001, double outer = 0.0023, double length = 0.01, int cells = 3)
{
    using tirvo_tools::CaseNumber;
    const double r0 = inner * scale, r1 = outer * scale, L = length * scale;
    GridCase c;
    c.n[0] = 2;
    c.n[1] = cells;
    c.n[2] = 4;
    c.Place = [=](int i, int j, int k) {
        const double r = r0 + (r1 - r0) * i / 2, angle = (from + (to - from) * j / cells) * kPi / 180.0;
        return GridCase::Position{r * Exact(std::cos(angle)), r * Exact(std::sin(angle)), L * k / 4};
    };
    c.Side[0] = c.Side[1] = "PEC";
    c.Side[2] = c.Side[3] = pmc ? "PMC" : "PBC";
    c.SideProperty[2] = dependentAtFrom ? 5 : 6;
    c.SideProperty[3] = dependentAtFrom ? 6 : 5;
    c.Side[4] = c.Side[5] = "COP";
    c.SideProperty[4] = 2;
    c.SideProperty[5] = 3;
    for (int port = 0; port < 2; ++port) {
        const std::string p = std::to_string(2 + port);
        c.Properties += "PROPERTIES[" + p + "].COMPLEX_IBC = [" + std::to_string(port) + ", 0.0];\nPROPERTIES[" + p +
                        "].COMPLEX_IBC_2o = [0.0, " + CaseNumber(port ? L : 0.0) + "];\nPROPERTIES[" + p +
                        "].COMPLEX_NEUMANN_FLOW = [" + CaseNumber(r0) + ", " + CaseNumber(r1) + ", 1.0, 1.0];\n";
    }
    c.Properties += Pair(5, 6, 21, 1e-6 * scale);
    c.Frequency = Band(10e9, scale);
    c.Sweep = true;
    return c;
}

// The whole coaxial line of CoaxSector on the same mesh, `cells` cells around: the grid closes on
// itself, its cells of 360 / `cells` degrees.
inline GridCase CoaxRing(int cells)
{
    GridCase c = CoaxSector(0, 360, true, 1.0, false, 0.001, 0.0023, 0.01, cells);
    c.Side[2] = c.Side[3] = "";
    c.WrapJ = true;
    return c;
}

// The case with the conductor nodes of its grid (i = 0 and i = n[0]) marked singular.
inline GridCase ConductorsMarked(GridCase c)
{
    for (int k = 0; k <= c.n[2]; ++k)
        for (int j = 0; j < c.n[1] + (c.WrapJ ? 0 : 1); ++j) {
            c.Marked.push_back(c.Id(0, j, k));
            c.Marked.push_back(c.Id(c.n[0], j, k));
        }
    return c;
}

// The case with the periodic tolerance `from` (as Pair writes it) replaced by `to`.
inline GridCase WithTolerance(GridCase c, double from, double to)
{
    using tirvo_tools::CaseNumber;
    const std::string given = CaseNumber(from) + "];", wanted = CaseNumber(to) + "];";
    for (std::size_t at = c.Properties.find(given); at != std::string::npos;
         at = c.Properties.find(given, at + wanted.size()))
        c.Properties.replace(at, given.size(), wanted);
    return c;
}

// A narrow sector of a thin coaxial line (radii 2.2 and 2.3 mm, 50 mm long), its conductor nodes
// marked singular, the dependent side at `from` (or at `to`), of the periodic tolerance given.
inline GridCase ThinCoaxSector(double from, double to, double tolerance, bool dependentAtFrom = true)
{
    GridCase c = WithTolerance(CoaxSector(from, to, dependentAtFrom, 1.0, false, 0.0022, 0.0023, 0.05), 1e-6,
                               tolerance);
    for (int k = 0; k <= c.n[2]; ++k)
        for (int j = 0; j <= c.n[1]; ++j) {
            c.Marked.push_back(c.Id(0, j, k));
            c.Marked.push_back(c.Id(c.n[0], j, k));
        }
    return c;
}

// A case driven by a current over every tetrahedron (property 4: the uniform current and the loop
// current as written), its field integrated over region 1 (property 7), at 5 GHz.
inline GridCase Driven(GridCase c, const std::string& uniform, const std::string& loop, double scale)
{
    c.Properties += "PROPERTIES[4].SINUSOIDAL_SURFACE_CURRENT = [" + uniform + "];\nPROPERTIES[4].COMPLEX_IBC = [" +
                    loop + "];\nPROPERTIES[7].COMPLEX_IBC = [1];\n";
    c.Source = 4;
    c.Integral = 7;
    c.Frequency = Band(5e9, scale);
    c.Sweep = true;
    return c;
}

// A closed PEC box of square section about the z axis driven by a uniform current along z: its
// quadrant between the angles `turn` and `turn` + 90 degrees (n x n x 2 cells, the sides meeting on
// the z axis tied by a rotation, the dependent side at `turn` or at `turn` + 90), or the whole box
// (2n x 2n x 2 cells). Field integrals over every tetrahedron (region 1).
inline GridCase CurrentBox(double turn, bool dependentFirst, bool whole, double scale = 1.0, int cells = 2)
{
    const double a = 0.01 * scale, h = 0.008 * scale;
    const double angle = turn * kPi / 180.0, cs = Exact(std::cos(angle)), sn = Exact(std::sin(angle));
    GridCase c;
    c.n[0] = c.n[1] = whole ? 2 * cells : cells;
    c.n[2] = 2;
    const double low = whole ? -a : 0.0;
    c.Place = [=](int i, int j, int k) {
        const double u = low + a * i / cells, v = low + a * j / cells;
        return GridCase::Position{cs * u - sn * v, sn * u + cs * v, h * k / 2};
    };
    c.Side[1] = c.Side[3] = c.Side[4] = c.Side[5] = "PEC";
    if (whole)
        c.Side[0] = c.Side[2] = "PEC";
    else {
        // The side i = 0 is the half-plane at turn + 90 degrees, the side j = 0 the one at turn.
        c.Side[0] = c.Side[2] = "PBC";
        c.SideProperty[2] = dependentFirst ? 5 : 6;
        c.SideProperty[0] = dependentFirst ? 6 : 5;
        c.Properties += Pair(5, 6, 21, 1e-6 * scale);
    }
    return Driven(c, "0.0, 0.0, 0.0, 0.0, 1.0, 0.0", "0.0", scale);
}

// A closed PEC box with one edge on the y axis (x = z = 0), 2 x 2 x 2 cells, driven by a loop current
// about that axis; field integrals over every tetrahedron (region 1).
inline GridCase LoopBox(double scale = 1.0)
{
    const double a = 0.01 * scale, b = 0.012 * scale, h = 0.008 * scale;
    GridCase c;
    c.n[0] = c.n[1] = c.n[2] = 2;
    c.Place = [=](int i, int j, int k) { return GridCase::Position{a * i / 2, b * j / 2, h * k / 2}; };
    for (int side = 0; side < 6; ++side)
        c.Side[side] = "PEC";
    return Driven(c, "0.0, 0.0, 0.0, 0.0, 0.0, 0.0", "1.0, 0.0", scale);
}

// A guide along y (30 mm long, TE10 ports at y = 0 and y = L, 22.86 mm wide along z, the field along
// x) periodic along x with a period of 6 mm, `periods` periods of 4 cells of 1.5 mm from x = `x0`,
// 4 x 2 cells along y and z per period. Its lower PEC wall is a zig-zag in x, with kinks where x is a
// multiple of 3 mm, whose height grows along the guide: 0.2 y at the peaks (x = 3 mm, 9 mm, ...),
// 0 in the valleys; the upper wall is flat. Where x0 is a multiple of 3 mm the seam runs through a
// kink, whose wall faces meet across it at up to 127 degrees. Where `frontBack`, x and z are swapped
// (the guide periodic along z, tied front to back, the field along z).
inline GridCase ZigZagGuide(double x0, int periods = 1, bool frontBack = false)
{
    using tirvo_tools::CaseNumber;
    const double a = 0.02286, L = 0.03, period = 0.006;
    GridCase c;
    c.n[0] = 4 * periods;
    c.n[1] = 4;
    c.n[2] = 2;
    c.Place = [=](int i, int j, int k) {
        const double x = x0 + 0.0015 * i, y = L * j / 4;
        const double phase = std::fmod(x, period) / 0.003; // 0 to 2 along a period, 1 at the peak
        const double low = 0.2 * y * (1.0 - std::fabs(phase - 1.0)), z = low + (a - low) * k / 2;
        return frontBack ? GridCase::Position{z, y, x} : GridCase::Position{x, y, z};
    };
    c.Side[4] = c.Side[5] = "PEC";
    c.Side[2] = c.Side[3] = "RWP";
    c.SideProperty[2] = 2;
    c.SideProperty[3] = 3;
    c.Side[0] = c.Side[1] = "PBC";
    c.SideProperty[0] = 6; // x = x0: independent (22 or 12)
    c.SideProperty[1] = 5; // x = x0 + periods * 6 mm: dependent (21 or 11)
    for (int port = 0; port < 2; ++port) {
        const double y = port ? L : 0.0;
        const std::string p = std::to_string(2 + port);
        // r0, P2 (along the field) and P3 as points (x, y, z) of the guide before any swap
        double points[3][3] = {{x0, y, 0.0}, {x0 + periods * period, y, 0.0}, {x0, y, a}};
        if (frontBack)
            for (double* q : points)
                std::swap(q[0], q[2]);
        c.Properties += "PROPERTIES[" + p + "].COMPLEX_IBC = [" + std::to_string(port) + ", " +
                        CaseNumber(points[0][0]) + "];\nPROPERTIES[" + p + "].COMPLEX_IBC_2o = [" +
                        CaseNumber(points[0][1]) + ", " + CaseNumber(points[0][2]) + "];\nPROPERTIES[" + p +
                        "].COMPLEX_NEUMANN_FLOW = [";
        for (int q = 1; q < 3; ++q)
            for (int d = 0; d < 3; ++d)
                c.Properties += CaseNumber(points[q][d]) + (q == 2 && d == 2 ? "];\n" : ", ");
    }
    c.Properties += Pair(5, 6, frontBack ? 11 : 21, 1e-6);
    c.Frequency = Band(10e9, 1.0);
    c.Sweep = true;
    return c;
}

// The zig-zag guide of one period from x = `x0` with its lower wall only on the cells beside the
// valleys (x from -1.5 to 1.5 mm about a multiple of 6 mm): cut at a valley (x0 = 0), two strips that
// meet across the seam alone. The cells after a valley, or those before it, are given in the other
// sense where `turned`.
inline GridCase ZigZagStrips(double x0, bool turned, bool frontBack = false)
{
    GridCase c = ZigZagGuide(x0, 1, frontBack);
    const std::vector<std::array<int, 3> > faces = c.Faces(4);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int cell = static_cast<int>(f) / (2 * c.n[1]); // the faces run along y within a cell
        const int place = static_cast<int>(std::lround((x0 + 0.0015 * cell) / 0.0015)) % 4; // 0: after a valley
        if (place == 1 || place == 2)
            c.WallsLeftOut.insert(faces[f]);
        else if (turned && place == (x0 == 0.0 ? 3 : 0))
            c.WallsTurned.insert(faces[f]);
    }
    return c;
}

// A cell between PEC plates (y = 0 and y = 8 mm), 10 x 10 mm along x and z, `cells` cells along
// each axis, periodic along x (the side x = 10 mm dependent, code 21) and along z (the side z = 0
// dependent, code 11), with a PEC fin on the plane z = x below y = 4 mm; driven by J = (1, 0, 1)
// A/m^2 at 5 GHz, its field integrated over every tetrahedron. With `copies` > 1, that many cells
// side by side along x and along z, each with its fin, tied alike on their outer sides: the same
// cell among others.
inline GridCase FinnedCell(int cells, int copies = 1)
{
    const double a = 0.01, h = 0.008;
    GridCase c;
    c.n[0] = c.n[2] = cells * copies;
    c.n[1] = cells;
    c.Place = [=](int i, int j, int k) {
        return GridCase::Position{a * i / cells, h * j / cells, a * k / cells};
    };
    c.Side[2] = c.Side[3] = "PEC";
    c.Side[0] = c.Side[1] = c.Side[4] = c.Side[5] = "PBC";
    c.SideProperty[0] = 6; // x = 0: independent (22)
    c.SideProperty[1] = 5; // x = 10 mm: dependent (21)
    c.SideProperty[4] = 8; // z = 0: dependent (11)
    c.SideProperty[5] = 9; // z = 10 mm: independent (12)
    c.Properties += Pair(5, 6, 21, 1e-6) + Pair(8, 9, 11, 1e-6);
    // The fin's two triangles in each cell on the plane: the cell's diagonal from its lowest corner to
    // its highest, and the corner above or below on the plane; each faces +x, -z.
    for (int i = 0; i < c.n[0]; ++i)
        for (int k = 0; k < c.n[2]; ++k)
            if (i % cells == k % cells)
                for (int j = 0; j < cells / 2; ++j) {
                    c.Fins.push_back({c.Id(i, j, k), c.Id(i + 1, j + 1, k + 1), c.Id(i, j + 1, k)});
                    c.Fins.push_back({c.Id(i, j, k), c.Id(i + 1, j, k + 1), c.Id(i + 1, j + 1, k + 1)});
                }
    return Driven(c, "1.0, 0.0, 0.0, 0.0, 1.0, 0.0", "0.0", 1.0);
}

// The zig-zag guide with a PEC fin standing on its lower wall: the cell faces of the grid plane j
// (y = 7.5 j mm) in its lower layer of cells (k = 0), split as the cells are, their normals along -y.
inline GridCase ZigZagFin(double x0, int periods = 1, int j = 2)
{
    GridCase c = ZigZagGuide(x0, periods);
    for (int i = 0; i < c.n[0]; ++i) {
        const int low = c.Id(i, j, 0), high = c.Id(i + 1, j, 1);
        for (const std::array<int, 3>& f : {std::array<int, 3>{low, high, c.Id(i + 1, j, 0)},
                                            std::array<int, 3>{low, c.Id(i, j, 1), high}})
            c.MoreWalls += "PEC = Fin([" + Corners(f) + "]);\n";
    }
    return c;
}

// The case with the node `id` written (dx, dy, dz) away from its grid position.
inline GridCase Moved(GridCase c, int id, double dx, double dy, double dz)
{
    GridCase::Position p = c.Place0(id);
    p[0] += dx;
    p[1] += dy;
    p[2] += dz;
    c.Moved[id] = p;
    return c;
}

// The case with every coordinate rounded to six significant digits, as a mesher writes them.
inline GridCase Rounded(GridCase c)
{
    const std::function<GridCase::Position(int, int, int)> exact = c.Place;
    c.Place = [exact](int i, int j, int k) {
        GridCase::Position p = exact(i, j, k);
        for (double& v : p) {
            char text[32];
            std::snprintf(text, sizeof text, "%.6g", v);
            v = std::strtod(text, nullptr);
        }
        return p;
    };
    return c;
}

} // namespace periodic_cases

} // namespace e2e

#endif
