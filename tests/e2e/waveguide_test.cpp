// End-to-end runs of the real binary on generated cases of an empty rectangular waveguide with PEC
// walls between two matched TE10 ports. With the elements' time convention the exact answer is
// S11 = 0 and S21 = exp(+j beta L), beta = sqrt(k0^2 - (pi/a)^2), and the field inside is
// E = nu sin(pi x / a) exp(+j beta z) along y, nu the port's mode amplitude.
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>

#include "e2e/e2e_support.h"
#include "solvers/kernel_parts.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const double kPi = 3.141592653589793;
const double kInvC0 = 3.33564095197768e-9;    // 1/c0 (s/m)
const double kMu0 = 1.2566370614359173e-6;    // H/m

double Beta(double a, double f)
{
    const double k0 = 2 * kPi * f * kInvC0, kc = kPi / a;
    return std::sqrt(k0 * k0 - kc * kc);
}

// One "Frequency : " block of the console: port number -> S, from its modulus and phase.
struct SBlock {
    double Frequency = 0;
    std::map<int, std::complex<double> > S;
};

std::vector<SBlock> ConsoleSParameters(const std::string& out)
{
    std::vector<SBlock> blocks;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Frequency : ", 0) == 0) {
            blocks.push_back(SBlock());
            blocks.back().Frequency = std::stod(line.substr(12));
        } else if (!blocks.empty() && (line.rfind("Reflection  (", 0) == 0 || line.rfind("Transmision (", 0) == 0)) {
            // "Reflection  (0): (-40.2 dB) 0.0098  1.5"
            const int port = std::stoi(line.substr(13));
            const std::size_t db = line.find(" dB) ");
            std::istringstream values(line.substr(db + 5));
            double magnitude = 0, phase = 0;
            values >> magnitude >> phase;
            blocks.back().S[port] = std::polar(magnitude, phase);
        }
    }
    return blocks;
}

struct Row {
    double Frequency, Db, Magnitude, Phase;
};

// Rows of an S report file, after checking its three header lines.
std::vector<Row> ReportRows(const std::string& path, const std::string& base)
{
    std::istringstream in(e2e::ReadFile(path));
    std::string line;
    std::vector<std::string> header(3);
    for (std::string& h : header)
        std::getline(in, h);
    EXPECT_EQ("# Graf: \"" + base + "\"", header[0]);
    EXPECT_EQ("#", header[1]);
    EXPECT_EQ("# X: \"Freq (Hz)\" Y: \"" + base + "(dB)\"   |Sij|   phase(rad)", header[2]);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        Row r;
        if (values >> r.Frequency >> r.Db >> r.Magnitude >> r.Phase)
            rows.push_back(r);
    }
    return rows;
}

// Error of a pair (S11, S21) against the matched guide.
double SError(const std::complex<double>& s11, const std::complex<double>& s21, double beta, double L)
{
    return std::abs(s11) + std::abs(s21 - std::polar(1.0, beta * L));
}

struct GuideRun {
    e2e::RunResult Result;
    SBlock S;
};

GuideRun RunSingle(const e2e::Scratch& dir, const tirvo_tools::WaveguideCase& c)
{
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    GuideRun run;
    run.Result = e2e::RunTirvo(dir, "guide");
    const std::vector<SBlock> blocks = ConsoleSParameters(run.Result.Out);
    EXPECT_EQ(1u, blocks.size()) << run.Result.Out;
    if (!blocks.empty())
        run.S = blocks.back();
    return run;
}

tirvo_tools::WaveguideCase Guide(int nx, int ny, int nz, int order)
{
    tirvo_tools::WaveguideCase c;
    c.a = 0.02286;
    c.b = 0.01016;
    c.L = 0.02;
    c.nx = nx;
    c.ny = ny;
    c.nz = nz;
    c.order = order;
    c.frequency = 10e9;
    return c;
}

TEST(Waveguide, SingleFrequencyRun)
{
    e2e::Scratch dir;
    const tirvo_tools::WaveguideCase c = Guide(4, 2, 8, 2);
    const GuideRun run = RunSingle(dir, c);
    ASSERT_EQ(0, run.Result.Status) << run.Result.Out << run.Result.Err;
    EXPECT_EQ("", run.Result.Err);

    const std::string missing = e2e::MissingInSequence(run.Result.Out, {
        "TIRVO analysis started...\n\n", "Reading nodes...\n", "Nodes read.\n\n", "Setting normals and DOFs...\n",
        "Done.\n\n", "Building linear system...\n", "Building finished in ", " seconds.",
        "Iterative solver: Bi-Conjugate Gradient\n", "Preconditioner  : Diagonal\n", "Solver finished.",
        "print vector rE\n", "print vector iE\n", "print double mod(E)\n",
        "Frequency : 1e+10\n", "Reflection  (0): (", " dB) ", "Transmision (1): (", "Energy: ",
        "\nTIRVO analysis finished.\n"});
    EXPECT_EQ("", missing) << run.Result.Out;

    const double beta = Beta(c.a, c.frequency);
    ASSERT_EQ(2u, run.S.S.size());
    EXPECT_LT(std::abs(run.S.S.at(0)), 0.002);
    EXPECT_NEAR(1.0, std::abs(run.S.S.at(1)), 0.002);
    EXPECT_LT(SError(run.S.S.at(0), run.S.S.at(1), beta, c.L), 0.01);

    // No report files outside a sweep.
    EXPECT_FALSE(e2e::Exists(dir.Path("S11.dat")));

    // The results file holds the field of every node; at the mesh's own nodes it is the mode
    // E = nu sin(pi x / a) exp(+j beta z) along y.
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
    ASSERT_EQ(3u, results.results.size());
    const vyx_reader::Result& re = results.results[0];
    const vyx_reader::Result& im = results.results[1];
    const vyx_reader::Result& mod = results.results[2];
    EXPECT_EQ("rE", re.name);
    EXPECT_EQ("iE", im.name);
    EXPECT_EQ("mod(E)", mod.name);
    EXPECT_EQ("Vector", re.type);
    EXPECT_EQ("Scalar", mod.type);
    EXPECT_EQ("TIRVO", mod.analysis);
    EXPECT_EQ(0.0, mod.step);
    const int corners = (c.nx + 1) * (c.ny + 1) * (c.nz + 1);
    // Order 2 adds one node per mesh edge.
    const int edges = c.nx * (c.ny + 1) * (c.nz + 1) + (c.nx + 1) * c.ny * (c.nz + 1) + (c.nx + 1) * (c.ny + 1) * c.nz
                      + c.nx * c.ny * (c.nz + 1) + c.nx * (c.ny + 1) * c.nz + (c.nx + 1) * c.ny * c.nz
                      + c.nx * c.ny * c.nz;
    EXPECT_EQ(static_cast<std::size_t>(corners + edges), mod.ids.size());

    const double w = 2 * kPi * c.frequency;
    const double nu = -std::sqrt(2 * w * kMu0 / (c.a * c.b * beta));
    // Inside the guide E_y follows the mode and the other components vanish; on the side walls
    // (x = 0, x = a) the whole field vanishes. Errors are relative to the mode's amplitude.
    double inside = 0, across = 0, walls = 0;
    for (int id = 1; id <= corners; ++id) {
        const int n = id - 1;
        const int i = n % (c.nx + 1);
        const double x = c.a * i / c.nx;
        const double z = c.L * (n / ((c.nx + 1) * (c.ny + 1))) / c.nz;
        const std::complex<double> exact = nu * std::sin(kPi * x / c.a) * std::polar(1.0, beta * z);
        const std::vector<float>& r = re.At(id);
        const std::vector<float>& m = im.At(id);
        const std::complex<double> ey(r.at(1), m.at(1));
        if (i > 0 && i < c.nx) {
            inside = std::max(inside, std::abs(ey - exact) / std::abs(nu));
            inside = std::max(inside, std::abs(std::abs(exact) - mod.At(id).at(0)) / std::abs(nu));
            across = std::max(across, std::hypot(std::hypot(r.at(0), m.at(0)), std::hypot(r.at(2), m.at(2))) / std::abs(nu));
        } else {
            walls = std::max(walls, mod.At(id).at(0) / std::abs(nu));
        }
    }
    EXPECT_LT(inside, 0.02);
    EXPECT_LT(across, 0.01);
    EXPECT_LT(walls, 0.05);
}

TEST(Waveguide, ErrorFallsWithMeshAndOrder)
{
    const tirvo_tools::WaveguideCase base = Guide(2, 1, 2, 1);
    const double beta = Beta(base.a, base.frequency);
    auto error = [&](int nx, int ny, int nz, int order) {
        e2e::Scratch dir;
        const GuideRun run = RunSingle(dir, Guide(nx, ny, nz, order));
        EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
        if (run.S.S.size() != 2)
            return 1e9;
        return SError(run.S.S.at(0), run.S.S.at(1), beta, base.L);
    };
    // Refining the mesh at order 1.
    const double h1 = error(2, 1, 4, 1), h2 = error(4, 2, 8, 1);
    EXPECT_LT(h2, 0.6 * h1) << "order 1: " << h1 << " -> " << h2;
    // Raising the order on one mesh.
    const double p2 = error(2, 1, 4, 2), p3 = error(2, 1, 4, 3);
    EXPECT_LT(p2, 0.6 * h1) << "order 1 -> 2: " << h1 << " -> " << p2;
    EXPECT_LT(p3, 0.6 * p2) << "order 2 -> 3: " << p2 << " -> " << p3;
    EXPECT_LT(p3, 0.005);
}

// Below its cut-off (6.557 GHz for WR-90) the TE10 mode does not propagate: a matched port still
// reflects nothing, and the mode reaches the other port decayed by exp(-alpha L) without a phase
// turn, alpha = sqrt(kc^2 - k0^2). The port's mode normalisation is complex there (it is real above
// the cut-off), so that this case alone shows whether it is taken as it is.
TEST(Waveguide, BelowCutOffTheModeDecaysWithoutReflection)
{
    tirvo_tools::WaveguideCase c = Guide(4, 2, 8, 2);
    c.frequency = 6e9;
    e2e::Scratch dir;
    const GuideRun run = RunSingle(dir, c);
    ASSERT_EQ(0, run.Result.Status) << run.Result.Err;
    ASSERT_EQ(2u, run.S.S.size()) << run.Result.Out;
    const double k0 = 2 * kPi * c.frequency * kInvC0, kc = kPi / c.a;
    const double alpha = std::sqrt(kc * kc - k0 * k0);
    EXPECT_LT(std::abs(run.S.S.at(0)), 1e-3);
    EXPECT_LT(std::abs(run.S.S.at(1) - std::exp(-alpha * c.L)), 2e-3) << run.S.S.at(1);
}

TEST(Waveguide, SweepWritesReportFiles)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase c = Guide(2, 1, 4, 2);
    c.sweep = true;
    c.fStart = 9e9;
    c.fEnd = 11e9;
    c.fStep = 1e9;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, r.Status) << r.Out << r.Err;

    const std::vector<SBlock> console = ConsoleSParameters(r.Out);
    ASSERT_EQ(3u, console.size());
    const std::vector<Row> s11 = ReportRows(dir.Path("S11.dat"), "S11");
    const std::vector<Row> s21 = ReportRows(dir.Path("S12.dat"), "S12");
    ASSERT_EQ(3u, s11.size());
    ASSERT_EQ(3u, s21.size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double f = 9e9 + 1e9 * i;
        EXPECT_NEAR(f, console[i].Frequency, 1e3);
        EXPECT_NEAR(f, s11[i].Frequency, 1e3);
        EXPECT_NEAR(f, s21[i].Frequency, 1e3);
        const std::complex<double> S11 = std::polar(s11[i].Magnitude, s11[i].Phase);
        const std::complex<double> S21 = std::polar(s21[i].Magnitude, s21[i].Phase);
        EXPECT_NEAR(20 * std::log10(s21[i].Magnitude), s21[i].Db, 1e-5);
        EXPECT_LT(SError(S11, S21, Beta(c.a, f), c.L), 0.06);
        // The console shows the same values as the files.
        EXPECT_NEAR(0.0, std::abs(console[i].S.at(1) - S21), 1e-4);
    }
}

// The thread count option changes nothing but rounding: a sweep on "4pr" repeats bit for bit, in
// its reports and its results file, and agrees with the one-thread sweep. The guide is large
// enough for every kernel of the solve to run on the threads.
TEST(Waveguide, ThreadCountChangesOnlyRounding)
{
    // On one processor "4pr" runs on one thread, and its sums round as the one-thread sweep's.
    if (omp_get_num_procs() < 2)
        GTEST_SKIP() << "needs two processors";
    struct Sweep {
        e2e::RunResult Result;
        std::vector<Row> S11, S21;
        std::string Results;
    };
    auto sweep = [](e2e::Scratch& dir, const char* threadOption) {
        tirvo_tools::WaveguideCase c = Guide(10, 5, 14, 2);
        c.sweep = true;
        c.fStart = 9e9;
        c.fEnd = 10e9;
        c.fStep = 1e9;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        if (threadOption) {
            std::string script = e2e::ReadFile(dir.Path("guide.dat"));
            const std::string group = "ElementsGroup = Guide;";
            script.replace(script.find(group), group.size(), std::string("ProblemType = ") + threadOption + ";\n" + group);
            dir.Write("guide.dat", script);
        }
        Sweep s;
        s.Result = e2e::RunTirvo(dir, "guide");
        s.S11 = ReportRows(dir.Path("S11.dat"), "S11");
        s.S21 = ReportRows(dir.Path("S12.dat"), "S12");
        s.Results = e2e::ReadFile(dir.Path("guide.kempet.res"));
        return s;
    };
    e2e::Scratch oneDir, fourDir, againDir;
    const Sweep one = sweep(oneDir, nullptr), four = sweep(fourDir, "4pr"), again = sweep(againDir, "4pr");
    for (const Sweep* s : {&one, &four, &again}) {
        ASSERT_EQ(0, s->Result.Status) << s->Result.Out << s->Result.Err;
        int converged = 0;
        for (std::size_t at = s->Result.Out.find("CONVERGENCE ACHIEVED"); at != std::string::npos;
             at = s->Result.Out.find("CONVERGENCE ACHIEVED", at + 1))
            ++converged;
        EXPECT_EQ(2, converged) << s->Result.Out;
        ASSERT_EQ(2u, s->S11.size());
        ASSERT_EQ(2u, s->S21.size());
        std::size_t const size = s->Result.Out.find("Problem size   : ");
        ASSERT_NE(size, std::string::npos);
        EXPECT_GE(std::stoul(s->Result.Out.substr(size + 17)), Oxlume::kernel_parts::kParallelLength);
    }
    EXPECT_NE(one.Results, four.Results) << "the threaded sums round differently";
    EXPECT_EQ(e2e::ReadFile(fourDir.Path("S11.dat")), e2e::ReadFile(againDir.Path("S11.dat")));
    EXPECT_EQ(e2e::ReadFile(fourDir.Path("S12.dat")), e2e::ReadFile(againDir.Path("S12.dat")));
    EXPECT_FALSE(four.Results.empty());
    EXPECT_TRUE(four.Results == again.Results);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::complex<double> a = std::polar(one.S21[i].Magnitude, one.S21[i].Phase);
        const std::complex<double> b = std::polar(four.S21[i].Magnitude, four.S21[i].Phase);
        EXPECT_LT(std::abs(a - b), 1e-7);
        EXPECT_NEAR(one.S11[i].Magnitude, four.S11[i].Magnitude, 1e-7);
    }
}

} // namespace

// A runtime told to bind its threads (OMP_PROC_BIND) ties the main thread to one processor; the
// thread count is still capped by the processors of the process, not by that one.
TEST(Waveguide, BoundThreadsKeepTheirCount)
{
    if (omp_get_num_procs() < 2)
        GTEST_SKIP() << "needs two processors";
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Guide(2, 1, 2, 1));
    std::string script = e2e::ReadFile(dir.Path("guide.dat"));
    const std::string group = "ElementsGroup = Guide;";
    script.replace(script.find(group), group.size(), "ProblemType = 2pr;\n" + group);
    dir.Write("guide.dat", script);
    setenv("OMP_PROC_BIND", "true", 1);
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    unsetenv("OMP_PROC_BIND");
    ASSERT_EQ(0, r.Status) << r.Out << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find("CONVERGENCE ACHIEVED")) << r.Out;
    EXPECT_EQ(std::string::npos, r.Out.find("Threads ")) << r.Out;
}
