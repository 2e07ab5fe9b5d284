// The external-solver route run end to end: the real program writes the exchange files, runs the
// sparse direct solver of tools/ through the case's "-4.dat" command file, and reads its solution
// back. The same cases solved by the built-in iterative solver at a tight tolerance must give the
// same solution and the same scattering parameters, through the boundary-frame, contact and periodic
// back-transforms; a broken exchange must end the run with the external route's error.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/box_guide_case.h"
#include "e2e/e2e_support.h"
#include "modeler/contact_periodic_mesh.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

using e2e::BoxGuide;
using e2e::WriteBoxGuide;

typedef std::complex<double> cd;

const double kA = 0.02286, kB = 0.01016;

// Built-in solver tolerance of the comparisons: far below the agreement asked of the two routes.
const double kTightTolerance = 1e-13;

// Solution of the built-in route's final-results file "vector_Xo.dat" (float64 pairs).
std::vector<cd> BinarySolution(const std::string& path)
{
    const std::string bytes = e2e::ReadFile(path);
    std::vector<cd> x(bytes.size() / 16);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double re, im;
        std::memcpy(&re, bytes.data() + 16 * i, 8);
        std::memcpy(&im, bytes.data() + 16 * i + 8, 8);
        x[i] = cd(re, im);
    }
    return x;
}

// Solution the external solver wrote into "Vector_x.dat" (text pairs).
std::vector<cd> TextSolution(const std::string& path)
{
    std::istringstream in(e2e::ReadFile(path));
    std::vector<cd> x;
    double re, im;
    while (in >> re >> im)
        x.push_back(cd(re, im));
    return x;
}

using Row = e2e::ReportRow;
using e2e::ReportRows;

// What one run left behind.
struct Route {
    e2e::RunResult Result;
    std::vector<cd> Solution;
    std::vector<Row> S11, S21;
    vyx_reader::ResultsFile Fields;
};

Route Collect(const e2e::Scratch& dir, const std::string& name, bool external)
{
    Route r;
    r.Result = e2e::RunTirvo(dir, name);
    r.Solution = external ? TextSolution(dir.Path("Vector_x.dat")) : BinarySolution(dir.Path("vector_Xo.dat"));
    r.S11 = ReportRows(dir.Path("S11.dat"));
    r.S21 = ReportRows(dir.Path("S12.dat"));
    if (r.Result.Status == 0)
        r.Fields = vyx_reader::ReadResultsFile(dir.Path(name + ".kempet.res"));
    return r;
}

// The command file that names the solver program.
void NameTheSolver(const e2e::Scratch& dir, const std::string& name)
{
    dir.Write(name + "-4.dat", std::string("'") + TIRVO_DIRECT_SOLVER + "'\n");
}

// Lets the built-in route save its final solution to "vector_Xo.dat".
void SaveFinalSolution(const e2e::Scratch& dir, const std::string& name)
{
    std::string main = e2e::ReadFile(dir.Path(name + ".dat"));
    const std::string build = "ProblemType = Build;\n";
    const std::size_t at = main.find(build);
    ASSERT_NE(std::string::npos, at);
    main.insert(at, "ProblemType = FSWRIF;\n");
    dir.Write(name + ".dat", main);
}

// A value of a report row is written with seven significant digits: equal up to that.
void ExpectSamePrinted(double expected, double actual, const char* what)
{
    EXPECT_NEAR(expected, actual, 1.5e-6 * std::fabs(expected) + 1e-300) << what;
}

// The two routes agree: solution vectors to 1e-8 of their largest entry, and every scattering
// parameter as far as the report files resolve it, which is better than 1e-8 for the reflection
// and for the modulus of the transmission (through its dB column) and seven digits for the phase
// of the transmission. The nodal fields of the results file (single precision) agree too.
void ExpectSameResults(const Route& builtIn, const Route& external, double reflectionFloor)
{
    ASSERT_EQ(0, builtIn.Result.Status) << builtIn.Result.Out << builtIn.Result.Err;
    ASSERT_EQ(0, external.Result.Status) << external.Result.Out << external.Result.Err;
    EXPECT_NE(std::string::npos, external.Result.Out.find("TIRVO finish, solving with an external solver...\n\n"));
    EXPECT_NE(std::string::npos, external.Result.Out.find("Relative residual: "));
    EXPECT_EQ(std::string::npos, external.Result.Out.find("Solving linear system..."));

    ASSERT_FALSE(builtIn.Solution.empty());
    ASSERT_EQ(builtIn.Solution.size(), external.Solution.size());
    double peak = 0, difference = 0;
    for (std::size_t i = 0; i < builtIn.Solution.size(); ++i) {
        peak = std::max(peak, std::abs(external.Solution[i]));
        difference = std::max(difference, std::abs(builtIn.Solution[i] - external.Solution[i]));
    }
    EXPECT_GT(peak, 0.0);
    EXPECT_LT(difference, 1e-8 * peak);

    ASSERT_FALSE(builtIn.S11.empty());
    ASSERT_EQ(builtIn.S11.size(), external.S11.size());
    ASSERT_EQ(builtIn.S21.size(), external.S21.size());
    ASSERT_EQ(builtIn.S11.size(), builtIn.S21.size());
    for (std::size_t k = 0; k < builtIn.S11.size(); ++k) {
        SCOPED_TRACE("frequency " + std::to_string(builtIn.S11[k].Frequency));
        const Row* rows[2][2] = {{&builtIn.S11[k], &external.S11[k]}, {&builtIn.S21[k], &external.S21[k]}};
        for (auto& pair : rows) {
            ExpectSamePrinted(pair[0]->Frequency, pair[1]->Frequency, "frequency");
            ExpectSamePrinted(pair[0]->Db, pair[1]->Db, "dB");
            ExpectSamePrinted(pair[0]->Magnitude, pair[1]->Magnitude, "modulus");
            ExpectSamePrinted(pair[0]->Phase, pair[1]->Phase, "phase");
        }
        const cd s11[2] = {std::polar(builtIn.S11[k].Magnitude, builtIn.S11[k].Phase),
                           std::polar(external.S11[k].Magnitude, external.S11[k].Phase)};
        EXPECT_LT(std::abs(s11[0] - s11[1]), 1e-8) << s11[0] << " against " << s11[1];
        EXPECT_GT(std::abs(s11[0]), reflectionFloor);
        const double s21[2] = {std::pow(10.0, builtIn.S21[k].Db / 20), std::pow(10.0, external.S21[k].Db / 20)};
        EXPECT_LT(std::fabs(s21[0] - s21[1]), 1e-8);
    }

    const std::vector<const vyx_reader::Result*> fields[2] = {builtIn.Fields.Find("rE"), external.Fields.Find("rE")};
    const std::vector<const vyx_reader::Result*> imag[2] = {builtIn.Fields.Find("iE"), external.Fields.Find("iE")};
    ASSERT_EQ(1u, fields[0].size());
    ASSERT_EQ(1u, fields[1].size());
    ASSERT_EQ(1u, imag[0].size());
    ASSERT_EQ(1u, imag[1].size());
    ASSERT_EQ(fields[0][0]->ids, fields[1][0]->ids);
    double fieldPeak = 0, fieldDifference = 0;
    for (int id : fields[0][0]->ids)
        for (int c = 0; c < 3; ++c) {
            const cd e0(fields[0][0]->At(id).at(c), imag[0][0]->At(id).at(c));
            const cd e1(fields[1][0]->At(id).at(c), imag[1][0]->At(id).at(c));
            fieldPeak = std::max(fieldPeak, std::abs(e0));
            fieldDifference = std::max(fieldDifference, std::abs(e0 - e1));
        }
    EXPECT_GT(fieldPeak, 0.0);
    EXPECT_LT(fieldDifference, 1e-6 * fieldPeak);
}

tirvo_tools::WaveguideCase Guide()
{
    tirvo_tools::WaveguideCase c;
    c.a = kA;
    c.b = kB;
    c.L = 0.02;
    c.nx = 4;
    c.ny = 2;
    c.nz = 6;
    c.order = 2;
    c.sweep = true;
    c.fStart = 9e9;
    c.fEnd = 10e9;
    c.fStep = 1e9;
    c.tolerance = kTightTolerance;
    return c;
}

// The guide of 2 x 1 x 2 cells at one frequency on the external route.
tirvo_tools::WaveguideCase SmallExternalGuide()
{
    tirvo_tools::WaveguideCase guide = Guide();
    guide.nx = 2;
    guide.ny = 1;
    guide.nz = 2;
    guide.sweep = false;
    guide.solver = "External_solver";
    return guide;
}

// The empty guide with PEC walls and two ports, at two frequencies, by both routes.
TEST(ExternalSolver, WaveguideGivesTheBuiltInSolution)
{
    e2e::Scratch builtInDir, externalDir;
    tirvo_tools::WaveguideCase c = Guide();
    tirvo_tools::WriteWaveguideCase(builtInDir.Path("guide"), c);
    SaveFinalSolution(builtInDir, "guide");
    c.solver = "External_solver";
    tirvo_tools::WriteWaveguideCase(externalDir.Path("guide"), c);
    NameTheSolver(externalDir, "guide");

    const Route builtIn = Collect(builtInDir, "guide", false);
    const Route external = Collect(externalDir, "guide", true);
    ASSERT_EQ(2u, builtIn.S11.size());
    ExpectSameResults(builtIn, external, 0.0);
    // The exchange ends with the status file back at 0, and the solver's report was echoed.
    EXPECT_EQ("0\n", e2e::ReadFile(externalDir.Path("IsSolved.dat")));
    EXPECT_NE(std::string::npos, external.Result.Out.find("Equations: " + std::to_string(external.Solution.size())));
}

// Material contact (a dielectric slab across the guide, its faces meshed with separate nodes on
// each side and tied by contact statements) and periodic walls (the two walls across the field of
// the TE10 mode tied to each other): the solution comes back through their back-transforms.
TEST(ExternalSolver, ContactAndPeriodicCasesGiveTheBuiltInSolution)
{
    BoxGuide slab(BoxTetMesh(4, 2, 8, kA, kB, 0.024, 2, 3, 5, true), 2, 0, 1);
    slab.SlabEpsilon = 2.5;
    slab.WallAxes = {0, 1};
    slab.Contact = true;
    ASSERT_FALSE(slab.Mesh.interfaceFaces.empty());

    BoxGuide periodic(BoxTetMesh(4, 4, 2, kA, 0.012, kB), 1, 0, 2);
    periodic.WallAxes = {0};
    periodic.Periodic = true;
    periodic.SlaveSide = BoxTetMesh::ZMin;
    periodic.MasterSide = BoxTetMesh::ZMax;
    periodic.SlaveCode = 11;

    struct Case {
        const char* Name;
        const BoxGuide* Guide;
        double ReflectionFloor; // the slab reflects visibly; the tied guide is matched
    };
    const Case cases[] = {{"material contact", &slab, 0.1}, {"periodic walls", &periodic, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch builtInDir, externalDir;
        WriteBoxGuide(builtInDir, "box", *c.Guide, "Bi_Conjugate_Gradient", 10e9);
        WriteBoxGuide(externalDir, "box", *c.Guide, "External_solver", 10e9);
        NameTheSolver(externalDir, "box");
        const Route builtIn = Collect(builtInDir, "box", false);
        const Route external = Collect(externalDir, "box", true);
        ASSERT_EQ(1u, builtIn.S11.size()) << builtIn.Result.Out << builtIn.Result.Err;
        ExpectSameResults(builtIn, external, c.ReflectionFloor);
    }
}

// A broken exchange, damaged by a wrapper before or after the solver program runs, ends the run
// with the external route's error: status 1, no scattering parameters, no field in the results
// file, the status file at 0, and no solution file left over from an earlier solve.
TEST(ExternalSolver, BrokenExchangeIsAnErrorAndLeavesNoStaleResult)
{
    struct Case {
        const char* Name;
        const char* Before;  // shell commands before the solver runs
        const char* After;   // and after it
        const char* Report;  // the solver's reason, echoed on standard output ("" when it succeeded)
        const char* Cause;   // on standard error
    };
    const char* const refused = "the external solver did not report a solution";
    const Case cases[] = {
        {"right-hand side cut by one value", "truncate -s -16 Vector_b.bin", "", "outside 1..", refused},
        {"right-hand side cut inside a value", "truncate -s -7 Vector_b.bin", "",
         "not a whole number of 16-byte complex values", refused},
        {"column index beyond the size",
         "printf '\\377\\377\\377\\177' | dd of=Matrix_A_int.bin bs=1 seek=12 conv=notrunc status=none", "",
         "and column 2147483647, outside 1..", refused},
        {"index below the first", "printf '\\0\\0\\0\\0' | dd of=Matrix_A_int.bin bs=1 seek=0 conv=notrunc status=none",
         "", "has row 0 and column", refused},
        {"matrix values cut", "truncate -s -16 Matrix_A_cmplx.bin", "", "entries, which need", refused},
        {"matrix file missing", "rm Matrix_A_int.bin", "", "cannot open \"Matrix_A_int.bin\"", refused},
        {"singular matrix", "head -c $(stat -c %s Matrix_A_cmplx.bin) /dev/zero > z && mv z Matrix_A_cmplx.bin", "",
         "the matrix is singular", refused},
        {"solution cut after the solve", "", "head -n 3 Vector_x.dat > t && mv t Vector_x.dat", "",
         "\"Vector_x.dat\" holds 3 complex values"},
        {"solution removed after the solve", "", "rm Vector_x.dat", "", "cannot open \"Vector_x.dat\""},
        {"solution not a number", "", "sed -i 's/.*/nan nan/' Vector_x.dat", "",
         "\"Vector_x.dat\" value 1 (line 1): the real part \"nan\" is not a finite number"},
        {"solution value overflowing", "", "sed -i '2s/ .*/ -1e999/' Vector_x.dat", "",
         "\"Vector_x.dat\" value 2 (line 2): the imaginary part \"-1e999\" is beyond the range of a double"},
        {"five values too many", "", "yes '1 1' | head -n 5 >> Vector_x.dat", "",
         "\"Vector_x.dat\" holds 110 complex values, 105 needed"},
        {"status with a tail", "", "printf '1abc\\n' > IsSolved.dat", "",
         "the external solver did not report a solution (\"IsSolved.dat\" held \"1abc\" instead of 1)"},
        {"all-zero solution", "", "sed -i 's/.*/0 0/' Vector_x.dat", "",
         "Solve: the true relative residual ||Ax-b||/||b|| of the external solver's solution is 1, not below 1"},
        {"solution far out of scale", "", "sed -i 's/.*/1.7e308 1.7e308/' Vector_x.dat", "",
         "Solve: the true residual ||Ax-b|| of the external solver's solution overflows: \"Vector_x.dat\" holds "
         "values far out of scale, the largest being value 1, (1.7e+308,1.7e+308)"},
        {"matrix changed while the solver ran", "",
         "printf '\\1\\2\\3\\4\\5\\6\\7\\10' | dd of=Matrix_A_cmplx.bin bs=1 seek=0 conv=notrunc status=none", "",
         "no longer hold the matrix written for the external solver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), SmallExternalGuide());
        dir.Write("guide-4.dat", "sh damage.sh\n");
        dir.Write("damage.sh", std::string("set -e\n") + c.Before + "\n'" + TIRVO_DIRECT_SOLVER + "' || status=$?\n" +
                                   c.After + "\nexit ${status:-0}\n");
        // Leftovers of an earlier solve that must not pass for this one's result.
        std::string stale;
        for (int i = 0; i < 2000; ++i)
            stale += "1 1\n";
        dir.Write("Vector_x.dat", stale);
        dir.Write("IsSolved.dat", "1\n");

        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(1, r.Status) << r.Out << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(c.Cause)) << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find("TIRVO finish, solving with an external solver..."));
        if (*c.Report) {
            EXPECT_NE(std::string::npos, r.Out.find("Direct solver failed: ")) << r.Out;
        }
        EXPECT_NE(std::string::npos, r.Out.find(c.Report)) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        EXPECT_EQ("0\n", e2e::ReadFile(dir.Path("IsSolved.dat")));
        if (*c.Report) {
            EXPECT_FALSE(e2e::Exists(dir.Path("Vector_x.dat")));
        }
        EXPECT_TRUE(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")).results.empty());
    }
}

} // namespace

// A solution that reports success but solves the system only loosely (every value off by a
// relative 1e-4) goes on to its results with a warning on standard error; the exact one without.
TEST(ExternalSolver, LooselySolvedSystemGoesOnWithAWarning)
{
    const std::string warning = "Warning! Solve at 1e+10 Hz: the true relative residual ||Ax-b||/||b|| of the "
                                "external solver's solution is ";
    for (const bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "loose" : "exact");
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), SmallExternalGuide());
        dir.Write("guide-4.dat", "sh loose.sh\n");
        dir.Write("loose.sh", std::string("set -e\n'") + TIRVO_DIRECT_SOLVER + "'\n" +
                                  (loose ? "awk '{printf \"%.17g %.17g\\n\", $1 * 1.0001, $2 * 1.0001}' Vector_x.dat > t "
                                           "&& mv t Vector_x.dat\n"
                                         : ""));
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Out << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find("Reflection  (0): (")) << r.Out;
        const std::size_t at = r.Err.find(warning);
        if (!loose) {
            EXPECT_EQ(std::string::npos, at) << r.Err;
            continue;
        }
        ASSERT_NE(std::string::npos, at) << r.Err;
        std::istringstream figure(r.Err.substr(at + warning.size()));
        double relative = 0;
        figure >> relative;
        EXPECT_NEAR(1e-4, relative, 1e-6);
        EXPECT_NE(std::string::npos, r.Err.find(", above 1e-06: the solve has not converged.\n")) << r.Err;
    }
}

// An exchange file that is a named pipe blocked the run for good (an open that waits for a reader or
// a writer that never comes), and only SIGKILL ended it. Each is refused at once, naming the file, and
// so is the solver's report or solution when the solver leaves a pipe in its place.
TEST(ExternalSolver, ExchangeFilesThatAreNoRegularFilesAreRefusedAtOnce)
{
    struct Case {
        const char* Name;
        const char* Action;
        bool BySolver; // the solver puts the pipe in place
    } const cases[] = {
        {"guide-4.dat", "read", false},      {"Matrix_A_int.bin", "written", false},
        {"Matrix_A_cmplx.bin", "written", false}, {"Vector_b.bin", "written", false},
        {"IsSolved.dat", "written", false},  {"info_solver.dat", "read", true},
        {"Vector_x.dat", "read", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), SmallExternalGuide());
        dir.Write("guide-4.dat", "sh solver.sh\n");
        dir.Write("solver.sh", std::string("rm -f ") + c.Name + " && mkfifo " + c.Name + "\necho 1 > IsSolved.dat\n");
        if (!c.BySolver) {
            std::remove(dir.Path(c.Name).c_str());
            ASSERT_EQ(0, mkfifo(dir.Path(c.Name).c_str(), 0644));
        }
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide", std::chrono::seconds(60));
        e2e::ExpectRefused(r, std::string("\"") + c.Name + "\" is a named pipe, not a regular file: it can't be " +
                                  c.Action);
    }
}

