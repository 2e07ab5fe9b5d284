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
//
// Every value, and every number derived from them that the program checks (the angular
// frequencies, the sweep, the node ids, the faces and tetrahedra of the cells, the ports' mode), is
// checked before anything is written, and a value out of the program's range is refused naming its
// key. What only the solve decides is not checked: the true residual that the iteration reaches at
// the tolerance, and whether the field fits the results file. The files are written beside their final names and renamed into place once all four are
// complete: a failure leaves no file, and an earlier case under the prefix as it was. The folders of
// the prefix that do not exist are made first, and removed again when the case is not written.

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A number in a message, in at most `digits` significant digits, with a plain exponent ("2.5e-301",
// "1e12"). Given no digits, the fewest (at most 17) that read back as the same double: the form of a
// value as given.
inline std::string Shown(double v, int digits = 0)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char text[64];
    if (digits > 0)
        std::snprintf(text, sizeof text, "%.*g", digits, v);
    for (int d = 1; digits <= 0 && d <= 17; ++d) {
        std::snprintf(text, sizeof text, "%.*g", d, v);
        if (std::strtod(text, nullptr) == v)
            break;
    }
    std::string s(text);
    const std::size_t e = s.find('e');
    if (e == std::string::npos)
        return s;
    const bool negative = s[e + 1] == '-';
    std::size_t digit = e + 1 + (s[e + 1] == '-' || s[e + 1] == '+' ? 1 : 0);
    while (digit + 1 < s.size() && s[digit] == '0')
        ++digit;
    return s.substr(0, e) + (negative ? "e-" : "e") + s.substr(digit);
}

// The value of a number as the program reads it from the script.
inline double AsRead(const std::string& written)
{
    return std::strtod(written.c_str(), nullptr);
}

// The program takes an angular frequency w only when w * w is a normal double: the element matrices
// hold w^2.
inline bool FrequencyInRange(double w)
{
    return std::isnormal(w * w);
}

inline std::string FrequencyRange()
{
    return "must lie between about 1.5e-154 and 1.3e+154 rad/s (its square a normal double), f between about "
           "2.4e-155 and 2.1e+153 Hz";
}

// The numbers of a case as its scripts hold them.
struct WrittenNumbers {
    std::string frequency;             // "ProblemFrequency", rad/s
    std::string start, end, step;      // "SweepFrequency = Band(...)", rad/s
    std::string tolerance;
};

// One side of the box cells: the key of its size, the key of its count, and the cell's edge along it.
struct Side {
    const char* Key;
    const char* CountKey;
    const char* Along;  // "wide", "high", "long"
    double Size;
    int Count;
    double Edge;
};

inline std::string SideCells(const Side& s)
{
    return s.Key + std::string("=") + Shown(s.Size) + " over " + s.CountKey + "=" + std::to_string(s.Count) +
           " gives cells " + Shown(s.Edge, 6) + " m " + s.Along;
}

// Checks every value of the case and the numbers derived from them, as the program would check
// them, and gives the numbers as the scripts will hold them. Throws std::invalid_argument naming the
// key at fault.
inline WrittenNumbers CheckedNumbers(const WaveguideCase& c)
{
    const std::string refused = "waveguide case: ";
    Side side[3] = {{"a", "nx", "wide", c.a, c.nx, 0.0}, {"b", "ny", "high", c.b, c.ny, 0.0},
                    {"L", "nz", "long", c.L, c.nz, 0.0}};
    const char* sizes[3] = {"width", "height", "length"};
    const char* counts[3] = {"across the width", "across the height", "along the length"};
    for (int d = 0; d < 3; ++d) {
        if (!(side[d].Size > 0) || !std::isfinite(side[d].Size))
            throw std::invalid_argument(refused + side[d].Key + "=" + Shown(side[d].Size) + ": the " + sizes[d] +
                                        " must be a finite number of metres above zero");
        if (side[d].Count < 1)
            throw std::invalid_argument(refused + side[d].CountKey + "=" + std::to_string(side[d].Count) +
                                        ": the count of cells " + counts[d] + " must be at least 1");
        side[d].Edge = side[d].Size / side[d].Count;
    }
    if (c.order < 1 || c.order > 4)
        throw std::invalid_argument(refused + "order=" + std::to_string(c.order) +
                                    ": the element order must be 1, 2, 3 or 4");
    // A time-harmonic case needs a frequency above zero: at zero the system has no wave part and
    // the program refuses it only after the whole case has been read.
    if (!c.sweep && !(c.frequency > 0 && std::isfinite(c.frequency)))
        throw std::invalid_argument(refused + "frequency=" + Shown(c.frequency) +
                                    ": the frequency must be a finite number of Hz above zero");
    const std::string sweep = "sweep=" + Shown(c.fStart) + ":" + Shown(c.fEnd) + ":" + Shown(c.fStep);
    if (c.sweep && !(c.fStart > 0 && c.fStep > 0 && c.fEnd >= c.fStart && std::isfinite(c.fEnd) &&
                     std::isfinite(c.fStep)))
        throw std::invalid_argument(refused + sweep + ": a sweep needs START above zero, END not below START and "
                                    "STEP above zero");
    if (!std::isfinite(c.tolerance))
        throw std::invalid_argument(refused + "tolerance=" + Shown(c.tolerance) +
                                    ": the tolerance must be a finite number");

    // Node ids are whole numbers that a script's integers hold.
    const double nodes = (c.nx + 1.0) * (c.ny + 1.0) * (c.nz + 1.0);
    if (nodes > INT_MAX)
        throw std::invalid_argument(refused + "nx=" + std::to_string(c.nx) + ", ny=" + std::to_string(c.ny) +
                                    ", nz=" + std::to_string(c.nz) + ": the mesh would have " + Shown(nodes) +
                                    " nodes, more than the " + std::to_string(INT_MAX) + " node ids a script can give");

    // The faces of the cells: the walls across x and y and the ports across z are right triangles whose
    // normal is the product of two edges. The program computes it only when its square is a normal
    // double, and refuses the face otherwise (as collinear, or as out of range). The size at fault is
    // the smaller edge's when the product is too small, the larger's when it is too large.
    const int faces[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (const auto& f : faces) {
        const Side& p = side[f[0]];
        const Side& q = side[f[1]];
        const double product = p.Edge * q.Edge;
        if (std::isnormal(product * product))
            continue;
        const bool small = product * product < 1.0;
        const Side& fault = small ? (q.Edge < p.Edge ? q : p) : (q.Edge > p.Edge ? q : p);
        throw std::invalid_argument(refused + SideCells(fault) + ", out of the program's range: the faces of " +
                                    Shown(p.Edge, 6) + " m by " + Shown(q.Edge, 6) + " m have no normal it can compute "
                                    "(a face's edges must lie between about 1e-77 and 1e+77 m)");
    }
    // The six tetrahedra of a cell share its main diagonal, their longest edge, and each holds a sixth
    // of its volume. The program refuses a tetrahedron as flat when its volume is not above 1e-12
    // times the cube of its longest edge. At fault is the side that stands furthest from the other
    // two: the longest when it is further from the middle one than the shortest is.
    {
        const double volume = side[0].Edge * side[1].Edge * side[2].Edge / 6.0;
        const double diagonal =
            std::sqrt(side[0].Edge * side[0].Edge + side[1].Edge * side[1].Edge + side[2].Edge * side[2].Edge);
        const double smallest = 1e-12 * diagonal * diagonal * diagonal;
        if (!(volume > smallest)) {
            Side sorted[3] = {side[0], side[1], side[2]};
            std::stable_sort(sorted, sorted + 3, [](const Side& x, const Side& y) { return x.Edge < y.Edge; });
            const Side& fault =
                sorted[2].Edge / sorted[1].Edge > sorted[1].Edge / sorted[0].Edge ? sorted[2] : sorted[0];
            std::string others;
            for (const Side& s : side)
                if (std::strcmp(s.Key, fault.Key) != 0)
                    others += (others.empty() ? "" : " and ") + Shown(s.Edge, 6) + " m " + s.Along;
            throw std::invalid_argument(refused + SideCells(fault) + " beside " + others +
                                        ", out of the program's range: their tetrahedra are flat (volume " +
                                        Shown(volume, 6) + " m^3, longest edge " + Shown(diagonal, 6) +
                                        " m; a tetrahedron's volume must be above 1e-12 times the cube of its "
                                        "longest edge)");
        }
    }

    // The frequencies as the script gives them, in rad/s.
    const double twoPi = 2.0 * 3.141592653589793;
    WrittenNumbers written;
    double highest = 0.0;  // the highest angular frequency the case runs
    auto checkFrequency = [&](const std::string& key, const char* part, double f) {
        const double w = twoPi * f;
        const double read = std::isfinite(w) ? AsRead(CaseNumber(w)) : w;
        if (!FrequencyInRange(read))
            throw std::invalid_argument(refused + key + part + Shown(f) + (*part ? " Hz" : "") +
                                        " is out of the program's range: the angular frequency 2 pi f = " +
                                        Shown(read, 6) + " rad/s " + FrequencyRange());
        highest = std::max(highest, read);
    };
    if (c.sweep) {
        checkFrequency(sweep, ": its START ", c.fStart);
        checkFrequency(sweep, ": its END ", c.fEnd);
        // The end is padded by half a step, so that rounding in the repeated additions of the sweep
        // cannot drop the last frequency.
        const double step = twoPi * c.fStep, end = twoPi * (c.fEnd + 0.5 * c.fStep);
        if (!std::isfinite(step) || !std::isfinite(end))
            throw std::invalid_argument(refused + sweep + ": its STEP " + Shown(c.fStep) +
                                        " Hz is out of range: the angular step 2 pi STEP, or the end padded by half "
                                        "a step 2 pi (END + STEP/2), is not a finite number");
        written.start = CaseNumber(twoPi * c.fStart);
        written.end = CaseNumber(end);
        written.step = CaseNumber(step);
        // The program runs START, START + STEP, ... by repeated addition while they do not pass the
        // end, counting them in an int, and refuses a step that cannot move the frequency.
        const double wStart = AsRead(written.start), wEnd = AsRead(written.end), wStep = AsRead(written.step);
        const double count = std::floor((wEnd - wStart) / wStep) + 1.0;
        if (count > INT_MAX)
            throw std::invalid_argument(refused + sweep + ": it would run " + Shown(count) +
                                        " frequencies, more than the " + std::to_string(INT_MAX) +
                                        " the program counts");
        if (wEnd >= wStart + wStep) {
            const double largest = std::max(std::fabs(wStart), std::fabs(wEnd));
            const double spacing = std::nextafter(largest, HUGE_VAL) - largest;
            if (!(wStep > spacing / 2.0))
                throw std::invalid_argument(refused + sweep + ": its STEP " + Shown(c.fStep) +
                                            " Hz is too small to advance the frequency to the END: the program "
                                            "needs the angular step " + Shown(wStep, 6) +
                                            " rad/s above half the spacing of doubles at the end (" +
                                            Shown(spacing / 2.0, 6) + " rad/s)");
        }
    } else {
        checkFrequency("frequency=", "", c.frequency);
        written.frequency = CaseNumber(twoPi * c.frequency);
    }
    // The ports' TE10 mode is normalised by sqrt(2 w / (a b)), which the program refuses when it is
    // not finite.
    if (!std::isfinite(2.0 * highest / (c.b * c.a)))
        throw std::invalid_argument(refused + (c.sweep ? sweep : "frequency=" + Shown(c.frequency)) +
                                    " with a=" + Shown(c.a) + " and b=" + Shown(c.b) +
                                    " is out of the program's range: the ports' mode normalisation "
                                    "sqrt(2 w / (a b)) at " + Shown(highest, 6) + " rad/s is not a finite number");

    // The program refuses an iterative solver's tolerance outside [0, 1) (at 1 or more the zero start
    // vector passes, a negative one is never met); checked as written, where rounding to the
    // script's digits may reach 1.
    written.tolerance = CaseNumber(c.tolerance);
    const double tolerance = AsRead(written.tolerance);
    if (!(tolerance >= 0.0 && tolerance < 1.0))
        throw std::invalid_argument(refused + "the tolerance " + written.tolerance + " must be at least 0 and below 1: "
                                    "it is the relative residual ||Ax-b||/||b|| at which the iteration stops");
    return written;
}

// The files of a case, written beside their final names and put in place together: each is written
// under a temporary name in its own directory and, once all are complete, renamed over its final
// name. Until then an earlier case under those names stays as it was; the temporaries of a case
// that is not completed are removed. The folders of the names that do not exist are made, outermost
// first, and removed again, innermost first, when the case is not completed (each only while it is
// empty: what another program put there stays).
class CaseFiles
{
public:
    explicit CaseFiles(const std::vector<std::string>& names)
    {
        // A directory in the place of a file could not be replaced: refused before anything is written.
        for (const std::string& name : names) {
            struct stat status;
            if (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                throw std::runtime_error("waveguide case: cannot write " + name + ": it is a directory");
            mFiles.push_back(File{name, std::string(), nullptr});
        }
        try {
            for (const std::string& name : names)
                MakeFolders(name);
        } catch (...) {
            RemoveMadeFolders();
            throw;
        }
    }
    ~CaseFiles()
    {
        for (File& f : mFiles) {
            f.Stream.reset();
            if (!f.Temporary.empty())
                unlink(f.Temporary.c_str());
        }
        if (!mCommitted)
            RemoveMadeFolders();
    }
    CaseFiles(const CaseFiles&) = delete;
    CaseFiles& operator=(const CaseFiles&) = delete;

    // The stream of the n-th file, opened under a temporary name of its own beside the final one.
    std::ostream& Open(std::size_t n)
    {
        File& f = mFiles[n];
        for (int attempt = 0; f.Temporary.empty(); ++attempt) {
            const std::string temporary =
                f.Name + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(attempt);
            const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                close(fd);
                f.Temporary = temporary;
            } else if (errno != EEXIST || attempt >= 100) {
                throw std::runtime_error("waveguide case: cannot write " + f.Name + ": " + std::strerror(errno));
            }
        }
        f.Stream.reset(new std::ofstream(f.Temporary.c_str(), std::ios::binary));
        if (!*f.Stream)
            throw std::runtime_error("waveguide case: cannot write " + f.Name);
        return *f.Stream;
    }

    // Closes every file, and renames them into place once all are written whole.
    void Commit()
    {
        for (File& f : mFiles) {
            f.Stream->close();
            if (f.Stream->fail())
                throw std::runtime_error("waveguide case: cannot write " + f.Name);
        }
        std::string replaced;
        for (File& f : mFiles) {
            if (std::rename(f.Temporary.c_str(), f.Name.c_str()) != 0)
                throw std::runtime_error("waveguide case: cannot write " + f.Name + ": " + std::strerror(errno) +
                                         (replaced.empty() ? std::string() : "; already in place: " + replaced));
            replaced += (replaced.empty() ? "" : ", ") + f.Name;
            f.Temporary.clear();
        }
        mCommitted = true;
    }

private:
    // Makes the folders on the way to the file `name` that do not exist. A name on the way that
    // exists but is no folder is left to the open of the file, which names it.
    void MakeFolders(const std::string& name)
    {
        for (std::size_t slash = name.find('/', 1); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const std::string folder = name.substr(0, slash);
            if (folder.back() == '/')
                continue; // "runs//guide"
            if (mkdir(folder.c_str(), 0777) == 0)
                mMadeFolders.push_back(folder);
            else if (errno != EEXIST)
                throw std::runtime_error("waveguide case: cannot make the folder " + folder + " for " + name + ": " +
                                         std::strerror(errno));
        }
    }

    void RemoveMadeFolders()
    {
        for (auto folder = mMadeFolders.rbegin(); folder != mMadeFolders.rend(); ++folder)
            rmdir(folder->c_str());
        mMadeFolders.clear();
    }

    struct File {
        std::string Name;
        std::string Temporary;  // empty when none stands
        std::unique_ptr<std::ofstream> Stream;
    };
    std::vector<File> mFiles;
    std::vector<std::string> mMadeFolders;  // outermost first
    bool mCommitted = false;
};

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
    const detail::WrittenNumbers written = detail::CheckedNumbers(c);

    auto id = [&](int i, int j, int k) { return 1 + i + (c.nx + 1) * (j + (c.ny + 1) * k); };
    auto point = [&](int id1) {
        const int n = id1 - 1;
        const int i = n % (c.nx + 1), j = (n / (c.nx + 1)) % (c.ny + 1), k = n / ((c.nx + 1) * (c.ny + 1));
        // The checked cell sizes keep a * i, b * j and L * k far inside the range of doubles.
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

    detail::CaseFiles files({prefix + ".dat", prefix + "-1.dat", prefix + "-2.dat", prefix + "-5.dat"});

    // ---- main script
    std::ostream& main = files.Open(0);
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
    if (c.sweep)
        main << "SweepFrequency = Band(" << written.start << ", " << written.end << ", " << written.step << ");\n";
    else
        main << "ProblemFrequency = " << written.frequency << ";\n";
    main << "ElementsGroup = Guide;\n"
         << "ProblemType = Build;\n"
         << "CalculateNodal(REAL_E);\nCalculateNodal(IMAG_E);\nCalculateNodal(MOD_E);\n"
         << "Print(REAL_E);\nPrint(IMAG_E);\nPrint(MOD_E);\n";
    if (!c.sweep)
        main << "ProblemType = Project;\n";

    // ---- volume elements
    std::ostream& vol = files.Open(1);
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
    std::ostream& bnd = files.Open(2);
    bnd << "// Port faces\n" << ports.str();

    std::ostream& sol = files.Open(3);
    sol << "// Solver, solution and port projections\n"
        << "LinearSolver Diagonal = " << c.solver << "(" << c.maxIterations << ", " << c.reportInterval << ", "
        << written.tolerance << ");\n"
        << "Guide.Solve(Direct);\n"
        << projections.str();
    files.Commit();
}

} // namespace tirvo_tools

#endif
