// Generated waveguide cases spoilt one way at a time: a run whose numbers would not be results (a
// port at zero frequency, a port without normalisation, a solve that is not finite, walls oriented
// both ways) ends with the error block and status 1 instead of reporting them; a finite solve that
// did not converge still carries on.
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

const char* const kErrorBlock =
    "\n!!!!!!!!!!!! Check materials !!!!!!!!!!!!!\n\nTIRVO will not continue building.\n"
    "Please, check materials and start again...\n\n";

const char* const kPeriodicWarning =
    "Setting normals and DOFs...\n"
    "\nWARNING: PBC condition is only implemented for 2nd order elements.\n"
    "!!!!!!!!!!!!!!!!!!!!!! Change element order !!!!!!!!!!!!!!!!!!!!!!\n\n"
    "Done.\n\n";

tirvo_tools::WaveguideCase Guide(int nx, int ny, int nz, int order)
{
    tirvo_tools::WaveguideCase c;
    c.nx = nx;
    c.ny = ny;
    c.nz = nz;
    c.order = order;
    return c;
}

void Prepend(const e2e::Scratch& dir, const std::string& name, const std::string& text)
{
    dir.Write(name, text + e2e::ReadFile(dir.Path(name)));
}

void Append(const e2e::Scratch& dir, const std::string& name, const std::string& text)
{
    dir.Write(name, e2e::ReadFile(dir.Path(name)) + text);
}

// Inserts `text` in front of the first `before` of a script.
void InsertBefore(const e2e::Scratch& dir, const std::string& name, const std::string& before, const std::string& text)
{
    std::string s = e2e::ReadFile(dir.Path(name));
    const std::size_t at = s.find(before);
    ASSERT_NE(std::string::npos, at) << before << " in " << name;
    dir.Write(name, s.insert(at, text));
}

// The first port face of the generated guide, as its port statement ("RWP") or its projection.
std::string FirstPortFace(const e2e::Scratch& dir, const std::string& keyword)
{
    const std::string ports = e2e::ReadFile(dir.Path("guide-2.dat"));
    const std::size_t at = ports.find("RWP(");
    return keyword + ports.substr(at + 3, ports.find('\n', at) - at - 2);
}

// Runs `edit` over every line of a script.
void EditLines(const e2e::Scratch& dir, const std::string& name, const std::function<std::string(const std::string&)>& edit)
{
    std::istringstream in(e2e::ReadFile(dir.Path(name)));
    std::string line, out;
    while (std::getline(in, line))
        out += edit(line) + "\n";
    dir.Write(name, out);
}

// Corner ids of a "PEC = Wall([a, b, c]);" line; false for any other line.
bool WallCorners(const std::string& line, int (&ids)[3])
{
    return std::sscanf(line.c_str(), "PEC = Wall([%d, %d, %d]);", &ids[0], &ids[1], &ids[2]) == 3;
}

std::string WallLine(int a, int b, int c)
{
    std::ostringstream s;
    s << "PEC = Wall([" << a << ", " << b << ", " << c << "]);";
    return s.str();
}

TEST(GuideFailures, RunsThatWouldReportNonResultsAreRefused)
{
    struct Case {
        const char* Name;
        tirvo_tools::WaveguideCase Guide;
        std::function<void(const e2e::Scratch&)> Spoil;
        std::vector<std::string> Cause; // texts expected on standard error
        bool KeepsRestartFile;           // "vector_Xo.dat" of an earlier run stays as it was
    };
    const std::string big = "1" + std::string(300, '0') + ".0";
    const Case cases[] = {
        // A frequency cannot change inside the build, so these run from the main script.
        {"projections at another frequency than the solve's", Guide(2, 1, 2, 2),
         [](const e2e::Scratch& d) {
             // The face leaves the port script, so that the one in the main script is its only projection.
             const std::string face = FirstPortFace(d, "PRWP");
             std::string ports = e2e::ReadFile(d.Path("guide-5.dat"));
             ports.erase(ports.find(face), face.size()); // the face ends with its line break
             d.Write("guide-5.dat", ports);
             InsertBefore(d, "guide.dat", "CalculateNodal", "ProblemFrequency = 6283185307.17959;\n" + face);
         },
         {"PRWP: the element with corners ", " would read at 1e+09 Hz (set by \"ProblemFrequency\" at line ",
          " of guide.dat) the solution solved at 1e+10 Hz (set by \"ProblemFrequency\" at line ",
          " of guide.dat); keep the frequency of the solve until everything that reads its solution has run"},
         false},
        {"an iteration limit that stops the solve while it is worse than none", Guide(2, 1, 2, 2),
         [](const e2e::Scratch& d) {
             EditLines(d, "guide-5.dat", [](const std::string& line) {
                 return line.compare(0, 12, "LinearSolver") == 0
                            ? std::string("LinearSolver None = Bi_Conjugate_Gradient(3, 1000, 0.0000000001);")
                            : line;
             });
         },
         {"Solve: the true relative residual ||Ax-b||/||b|| of the iterative solve is ",
          "the solve stopped at its limit of 3 iterations before it got anywhere: raise the limit"}, false},
        {"the magnetic field at another frequency than the solve's", Guide(2, 1, 2, 2),
         [](const e2e::Scratch& d) {
             InsertBefore(d, "guide.dat", "CalculateNodal", "ProblemFrequency = 6283185307.17959;\nProblemType = CalculateH;\n");
         },
         {" would read at 1e+09 Hz (set by \"ProblemFrequency\" at line ",
          " of guide.dat) the solution solved at 1e+10 Hz (set by ", "); keep the frequency of the solve"},
         false},
        // A frequency not above zero is refused where it is given, before any port reads it.
        {"zero frequency for the port faces", Guide(2, 1, 2, 1),
         [](const e2e::Scratch& d) {
             InsertBefore(d, "guide.dat", "ProblemType = Build;", "ProblemFrequency = 0;\n" + FirstPortFace(d, "RWP"));
         },
         {"\"ProblemFrequency\" at line ", " of guide.dat: the angular frequency 0 rad/s is not a finite number above zero"},
         false},
        {"a negative frequency", Guide(2, 1, 2, 1),
         [](const e2e::Scratch& d) {
             InsertBefore(d, "guide.dat", "ProblemType = Build;", "ProblemFrequency = -62831853071.7959;\n");
         },
         {"\"ProblemFrequency\" at line ", " of guide.dat: the angular frequency -6.28319e+10 rad/s is not a finite "
                                            "number above zero"},
         false},
        {"a sweep from a negative frequency", Guide(2, 1, 2, 1),
         [](const e2e::Scratch& d) {
             InsertBefore(d, "guide.dat", "ProblemType = Build;",
                          "SweepFrequency = Band(-62831853071.7959, 62831853071.7959, 62831853071.7959);\n");
         },
         {"frequency sweep (-6.28319e+10, 6.28319e+10, 6.28319e+10): the start must be above zero"}, false},
        {"a port whose mode vanishes on all its faces", Guide(2, 2, 2, 1),
         // Port 5 has one face, inside the guide on the plane z = L/2 (a face on a wall is refused
         // as it comes), and a rectangle in that plane 10^300 m wide: its mode sin(pi u/a)
         // underflows to zero on the face.
         [big](const e2e::Scratch& d) {
             Append(d, "guide-5.dat",
                    "PROPERTIES[4].COMPLEX_IBC = [5, 0.0];\nPROPERTIES[4].COMPLEX_IBC_2o = [0.0, 0.0];\n"
                    "PROPERTIES[4].COMPLEX_NEUMANN_FLOW = [0.0, 0.02, 0.0, " + big + ", 0.0, 0.0];\n"
                    "PRWP(10, 11, 14, 4);\n");
         },
         {"mode normalisation of port 5 sums to (0,0)"}, false},
        {"a coordinate that overflows the system", Guide(2, 2, 2, 1),
         // Node 12 is (a, 0, L/2), a corner of wall faces, whose lengths are out of range; the
         // restart file of an earlier run must survive.
         [big](const e2e::Scratch& d) {
             EditLines(d, "guide.dat", [big](const std::string& line) {
                 return line.rfind("No[12] = P(", 0) == 0 ? "No[12] = P(" + big + ", 0.0, 0.01);" : line;
             });
             Prepend(d, "guide.dat", "ProblemType = FSWRIF;\n");
             d.Write("vector_Xo.dat", "restart file of an earlier run");
         },
         {"PEC: the face ", "the lengths are out of range"}, true},
        {"a permittivity that overflows the system", Guide(2, 1, 2, 1),
         [big](const e2e::Scratch& d) {
             EditLines(d, "guide.dat", [big](const std::string& line) {
                 return line == "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;"
                            ? "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = " + big + ";"
                            : line;
             });
         },
         {"Solve: the true residual ||Ax-b|| of the iterative solve is "}, false},
        {"an initial guess that is not a number", Guide(2, 1, 2, 1),
         [](const e2e::Scratch& d) {
             Prepend(d, "guide.dat", "ProblemType = RFIG;\n");
             d.Write("vector_Xo.dat", std::string(16, '\xff')); // one complex value, both parts NaN
         },
         {"Solve: the true residual ||Ax-b|| of the iterative solve is "}, false},
        {"an initial guess that is not a number, and nothing excited", Guide(2, 1, 2, 1),
         // With ||b|| = 0 the solver would keep the start vector as the solution: the solve is
         // refused before it starts.
         [](const e2e::Scratch& d) {
             EditLines(d, "guide.dat", [](const std::string& line) {
                 return line == "PROPERTIES[2].COMPLEX_IBC = [0, 0.0];" ? "PROPERTIES[2].COMPLEX_IBC = [2, 0.0];" : line;
             });
             Prepend(d, "guide.dat", "ProblemType = RFIG;\n");
             d.Write("vector_Xo.dat", std::string(16, '\xff'));
         },
         {"Solve: the right-hand side is zero: nothing excites the system"}, false},
        {"one wall given in the other sense", Guide(2, 1, 2, 1),
         // The triangles of the wall x = 0 (node ids 1, 4, 7, ...) turned over: where that wall meets
         // the walls y = 0 and y = b, two faces run along each edge in the same direction.
         [](const e2e::Scratch& d) {
             EditLines(d, "guide.dat", [](const std::string& line) {
                 int ids[3];
                 if (WallCorners(line, ids) && (ids[0] - 1) % 3 == 0 && (ids[1] - 1) % 3 == 0 && (ids[2] - 1) % 3 == 0)
                     return WallLine(ids[0], ids[2], ids[1]);
                 return line;
             });
         },
         {"PEC faces (", "run along it in the same direction",
          "the faces of a wall must be oriented consistently"}, false},
        {"one wall triangle given in both senses", Guide(2, 1, 2, 1),
         [](const e2e::Scratch& d) {
             bool done = false;
             EditLines(d, "guide.dat", [&done](const std::string& line) {
                 int ids[3];
                 if (done || !WallCorners(line, ids))
                     return line;
                 done = true;
                 return line + "\n" + WallLine(ids[0], ids[2], ids[1]);
             });
         },
         {"are the same triangle in opposite senses", "the faces of a wall must be oriented consistently"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c.Guide);
        c.Spoil(dir);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(1, r.Status);
        for (const std::string& text : c.Cause)
            EXPECT_NE(std::string::npos, r.Err.find(text)) << "standard error: " << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find(kErrorBlock)) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection  (")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Transmision (")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        if (c.KeepsRestartFile) {
            EXPECT_EQ("restart file of an earlier run", e2e::ReadFile(dir.Path("vector_Xo.dat")));
        }
    }
}

// A solve that stops at its iteration limit with a finite residual prints its banner, warns, and
// goes on to report what it has.
TEST(GuideFailures, AnUnconvergedFiniteSolveCarriesOn)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase c = Guide(2, 1, 2, 2);
    c.maxIterations = 1;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(0u, r.Err.find("Warning! Solve: the iterative solve at 1e+10 Hz stopped at its limit of 1 iterations "))
        << r.Err;
    EXPECT_EQ("", e2e::MissingInSequence(r.Out, {"!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!\n\n", "||Ax-b||          = ",
                                                  "Iterations     : 1\n", "Solver finished.", "Reflection  (0): (",
                                                  "Transmision (1): (", "\nTIRVO analysis finished.\n"}))
        << r.Out;
}

// The periodic-order warning comes at every build start at an order other than 2, whether the case
// has periodic faces or not; at order 2 the build start is silent about it.
TEST(GuideFailures, PeriodicOrderWarningAtEveryBuildStartAwayFromOrderTwo)
{
    for (int order = 1; order <= 3; ++order) {
        SCOPED_TRACE(order);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Guide(2, 1, 2, order));
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        const bool warned = r.Out.find(kPeriodicWarning) != std::string::npos;
        EXPECT_EQ(order != 2, warned) << r.Out;
        EXPECT_EQ(order == 2, r.Out.find("Setting normals and DOFs...\nDone.\n\n") != std::string::npos) << r.Out;
    }
}

} // namespace
