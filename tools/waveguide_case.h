#ifndef TIRVO_TOOLS_WAVEGUIDE_CASE_H
#define TIRVO_TOOLS_WAVEGUIDE_CASE_H

// Writes a complete case for a straight, empty rectangular waveguide: width a along x, height b
// along y, length L along z; a structured tetrahedral mesh; PEC walls at x = 0, x = a, y = 0, y = b;
// a TE10 port 0 (excited) at z = 0 and a port 1 at z = L; elements of order 1 to 4; one frequency
// (results shown through the "Project" option) or a frequency sweep (report files S11.dat, S12.dat).
//
// Files written, for the prefix P: P.dat (nodes, materials, ports, walls and the stages),
// P-1.dat (volume elements), P-2.dat (port faces), P-5.dat (solver, solve and port projections).
// The mesh cuts every box cell into six tetrahedra around its main diagonal, so neighbouring cells
// share their faces exactly.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tirvo_tools
{

struct WaveguideCase {
    double a = 0.02286;  // width (m), the side across which TE10 varies
    double b = 0.01016;  // height (m), along the TE10 electric field
    double L = 0.02;     // length (m)
    int nx = 4, ny = 2, nz = 4;  // cells across the width, the height and the length
    int order = 1;       // element order, 1 to 4
    bool sweep = false;
    double frequency = 10e9;                     // Hz, single-frequency run
    double fStart = 8e9, fEnd = 12e9, fStep = 0.5e9;  // Hz, sweep
    std::string solver = "Bi_Conjugate_Gradient";
    int maxIterations = 20000;
    int reportInterval = 1000;
    double tolerance = 1e-10;
};

// A number as the input language reads it: plain decimal digits, no exponent.
inline std::string CaseNumber(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("waveguide case: number is not finite");
    if (v == 0.0)
        return "0.0";
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    int decimals = 14 - magnitude;
    if (decimals < 1)
        decimals = 1;
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s(text);
    // Trailing zeros carry nothing; keep one digit after the point.
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

namespace detail
{

struct Point {
    double x, y, z;
};

inline Point Sub(const Point& p, const Point& q)
{
    return {p.x - q.x, p.y - q.y, p.z - q.z};
}

inline Point Cross(const Point& p, const Point& q)
{
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

inline double Dot(const Point& p, const Point& q)
{
    return p.x * q.x + p.y * q.y + p.z * q.z;
}

inline std::ofstream OpenFile(const std::string& name)
{
    std::ofstream f(name.c_str());
    if (!f)
        throw std::runtime_error("waveguide case: cannot write " + name);
    return f;
}

} // namespace detail

inline void WriteWaveguideCase(const std::string& prefix, const WaveguideCase& c)
{
    using detail::Point;
    // The prefix ends in the case's name: an empty name, or a directory's ("runs/", ".", ".."), would
    // write hidden files (".dat", "-1.dat", ..., "..dat") in place of a case.
    const std::string caseName = prefix.substr(prefix.rfind('/') + 1);
    if (caseName.empty() || caseName == "." || caseName == "..")
        throw std::invalid_argument("waveguide case: the prefix \"" + prefix + "\" names no case: it must end in the "
                                    "case's name (runs/guide, not runs/), which begins the files PREFIX.dat, "
                                    "PREFIX-1.dat, PREFIX-2.dat and PREFIX-5.dat");
    if (!(c.a > 0 && c.b > 0 && c.L > 0) || c.nx < 1 || c.ny < 1 || c.nz < 1 || c.order < 1 || c.order > 4)
        throw std::invalid_argument("waveguide case: sizes and cell counts must be positive, order 1 to 4");
    // A time-harmonic case needs a frequency above zero: at zero the system has no wave part and
    // the program refuses it only after the whole case has been read.
    if (!c.sweep && !(c.frequency > 0 && std::isfinite(c.frequency)))
        throw std::invalid_argument("waveguide case: the frequency must be a finite number above zero");
    if (c.sweep && !(c.fStart > 0 && c.fStep > 0 && c.fEnd >= c.fStart && std::isfinite(c.fEnd)))
        throw std::invalid_argument("waveguide case: a sweep needs START above zero, END not below START and STEP "
                                    "above zero");
    // The program refuses an iterative solver's tolerance outside [0, 1) (at 1 or more the zero start
    // vector passes, a negative one is never met); checked as written, where rounding to the
    // script's digits may reach 1.
    const std::string tolerance = CaseNumber(c.tolerance);
    const double written = std::strtod(tolerance.c_str(), nullptr);
    if (!(written >= 0.0 && written < 1.0))
        throw std::invalid_argument("waveguide case: the tolerance " + tolerance + " must be at least 0 and below 1: "
                                    "it is the relative residual ||Ax-b||/||b|| at which the iteration stops");
    const double twoPi = 2.0 * 3.141592653589793;

    auto id = [&](int i, int j, int k) { return 1 + i + (c.nx + 1) * (j + (c.ny + 1) * k); };
    auto point = [&](int id1) {
        const int n = id1 - 1;
        const int i = n % (c.nx + 1), j = (n / (c.nx + 1)) % (c.ny + 1), k = n / ((c.nx + 1) * (c.ny + 1));
        return Point{c.a * i / c.nx, c.b * j / c.ny, c.L * k / c.nz};
    };

    // Triangles of a box face: the diagonal runs from its lowest corner to its highest, as in the
    // tetrahedra. Corners are ordered so that (P2 - P0) x (P1 - P0) points along `outward`.
    auto faceTriangles = [&](int c00, int c10, int c01, int c11, const Point& outward) {
        std::vector<std::array<int, 3> > tris = {{c00, c10, c11}, {c00, c01, c11}};
        for (auto& t : tris) {
            const Point n = detail::Cross(detail::Sub(point(t[2]), point(t[0])), detail::Sub(point(t[1]), point(t[0])));
            if (detail::Dot(n, outward) < 0)
                std::swap(t[1], t[2]);
        }
        return tris;
    };

    // ---- main script
    std::ofstream main = detail::OpenFile(prefix + ".dat");
    main << "// Empty rectangular waveguide " << CaseNumber(c.a) << " m x " << CaseNumber(c.b) << " m, length "
         << CaseNumber(c.L) << " m; " << c.nx << " x " << c.ny << " x " << c.nz << " cells, order " << c.order
         << ".\n// Port 0 (excited) at z = 0, port 1 at z = L; PEC walls.\n\n";
    for (int k = 0; k <= c.nz; ++k)
        for (int j = 0; j <= c.ny; ++j)
            for (int i = 0; i <= c.nx; ++i) {
                const Point p = point(id(i, j, k));
                main << "No[" << id(i, j, k) << "] = P(" << CaseNumber(p.x) << ", " << CaseNumber(p.y) << ", "
                     << CaseNumber(p.z) << ");\n";
            }
    main << "\n// Vacuum\n"
         << "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\n"
         << "PROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n";
    // Port data: number and reference corner r0, then P2 (r0 + height) and P3 (r0 + width).
    for (int port = 0; port < 2; ++port) {
        const int p = 2 + port;
        const std::string z = CaseNumber(port == 0 ? 0.0 : c.L);
        main << "// Port " << port << "\n"
             << "PROPERTIES[" << p << "].COMPLEX_IBC = [" << port << ", 0.0];\n"
             << "PROPERTIES[" << p << "].COMPLEX_IBC_2o = [0.0, " << z << "];\n"
             << "PROPERTIES[" << p << "].COMPLEX_NEUMANN_FLOW = [0.0, " << CaseNumber(c.b) << ", " << z << ", "
             << CaseNumber(c.a) << ", 0.0, " << z << "];\n";
    }
    const char* orders[] = {"1st", "2nd", "3rd", "4th"};
    main << "\nProblemType = " << orders[c.order - 1] << ";\n";
    if (c.order > 1)
        main << "ProblemType = CreateHONodes;\n";

    main << "\n// Walls\n";
    for (int k = 0; k < c.nz; ++k) {
        for (int j = 0; j < c.ny; ++j)
            for (int side = 0; side < 2; ++side) {
                const int i = side * c.nx;
                const Point out{side ? 1.0 : -1.0, 0, 0};
                for (const auto& t : faceTriangles(id(i, j, k), id(i, j + 1, k), id(i, j, k + 1), id(i, j + 1, k + 1), out))
                    main << "PEC = Wall([" << t[0] << ", " << t[1] << ", " << t[2] << "]);\n";
            }
        for (int i = 0; i < c.nx; ++i)
            for (int side = 0; side < 2; ++side) {
                const int j = side * c.ny;
                const Point out{0, side ? 1.0 : -1.0, 0};
                for (const auto& t : faceTriangles(id(i, j, k), id(i + 1, j, k), id(i, j, k + 1), id(i + 1, j, k + 1), out))
                    main << "PEC = Wall([" << t[0] << ", " << t[1] << ", " << t[2] << "]);\n";
            }
    }

    main << "\n";
    if (c.sweep) {
        // The end is padded by half a step, so that rounding in the repeated additions of the sweep
        // cannot drop the last frequency.
        main << "SweepFrequency = Band(" << CaseNumber(twoPi * c.fStart) << ", "
             << CaseNumber(twoPi * (c.fEnd + 0.5 * c.fStep)) << ", " << CaseNumber(twoPi * c.fStep) << ");\n";
    } else {
        main << "ProblemFrequency = " << CaseNumber(twoPi * c.frequency) << ";\n";
    }
    main << "ElementsGroup = Guide;\n"
         << "ProblemType = Build;\n"
         << "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nCalculateNodal(MOD_E);\n"
         << "Print(REAL_E);\nPrint(IMAG_E);\nPrint(MOD_E);\n";
    if (!c.sweep)
        main << "ProblemType = Project;\n";
    if (!main)
        throw std::runtime_error("waveguide case: cannot write " + prefix + ".dat");

    // ---- volume elements
    std::ofstream vol = detail::OpenFile(prefix + "-1.dat");
    vol << "// Volume elements\n";
    const int steps[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < c.nz; ++k)
        for (int j = 0; j < c.ny; ++j)
            for (int i = 0; i < c.nx; ++i)
                for (const auto& s : steps) {
                    int v[4];
                    int at[3] = {i, j, k};
                    v[0] = id(at[0], at[1], at[2]);
                    for (int m = 0; m < 3; ++m) {
                        ++at[s[m]];
                        v[m + 1] = id(at[0], at[1], at[2]);
                    }
                    const Point p0 = point(v[0]);
                    const double det = detail::Dot(detail::Sub(point(v[1]), p0),
                                                   detail::Cross(detail::Sub(point(v[2]), p0), detail::Sub(point(v[3]), p0)));
                    if (det < 0)
                        std::swap(v[1], v[2]);
                    vol << "VE(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ", 1);\n";
                }

    // ---- port faces, and their projections after the solve
    std::ostringstream ports, projections;
    for (int port = 0; port < 2; ++port) {
        const int k = port * c.nz;
        const Point out{0, 0, port ? 1.0 : -1.0};
        for (int j = 0; j < c.ny; ++j)
            for (int i = 0; i < c.nx; ++i)
                for (const auto& t : faceTriangles(id(i, j, k), id(i + 1, j, k), id(i, j + 1, k), id(i + 1, j + 1, k), out)) {
                    ports << "RWP(" << t[0] << ", " << t[1] << ", " << t[2] << ", " << 2 + port << ");\n";
                    projections << "PRWP(" << t[0] << ", " << t[1] << ", " << t[2] << ", " << 2 + port << ");\n";
                }
    }
    std::ofstream bnd = detail::OpenFile(prefix + "-2.dat");
    bnd << "// Port faces\n" << ports.str();

    std::ofstream sol = detail::OpenFile(prefix + "-5.dat");
    sol << "// Solver, solution and port projections\n"
        << "LinearSolver Diagonal = " << c.solver << "(" << c.maxIterations << ", " << c.reportInterval << ", "
        << tolerance << ");\n"
        << "Guide.Solve(Direct);\n"
        << projections.str();
    if (!vol || !bnd || !sol)
        throw std::runtime_error("waveguide case: cannot write the companion scripts of " + prefix);
}

} // namespace tirvo_tools

#endif
