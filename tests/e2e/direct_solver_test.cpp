// The direct solver of tools/ on exchange files it can't solve: it says what is wrong with them,
// and a run of it that is killed leaves no report of an earlier solve for the program to echo.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

struct Entry {
    std::int32_t row, column; // 1-based
    double re, im;
};

std::string Doubles(const std::vector<double>& values)
{
    std::string bytes(8 * values.size(), '\0');
    if (!values.empty())
        std::memcpy(&bytes[0], values.data(), bytes.size());
    return bytes;
}

// The exchange files of a system: its stored entries and its right-hand side (real, imaginary).
void WriteSystem(const e2e::Scratch& dir, const std::vector<Entry>& entries, const std::vector<double>& rhs)
{
    std::string indices;
    std::vector<double> values;
    for (const Entry& e : entries) {
        indices.append(reinterpret_cast<const char*>(&e.row), 4);
        indices.append(reinterpret_cast<const char*>(&e.column), 4);
        values.push_back(e.re);
        values.push_back(e.im);
    }
    dir.Write("Matrix_A_int.bin", indices);
    dir.Write("Matrix_A_cmplx.bin", Doubles(values));
    dir.Write("Vector_b.bin", Doubles(rhs));
}

e2e::RunResult RunDirectSolver(const e2e::Scratch& dir)
{
    return e2e::RunInScratch(dir, "'" TIRVO_DIRECT_SOLVER "'", "solver.out", "solver.err");
}

TEST(DirectSolver, SaysWhatIsWrongWithTheSystem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Entry> sound = {{1, 1, 2.0, 0.0}, {1, 2, 1.0, 0.0}, {2, 2, 0.0, 3.0}};
    struct Case {
        const char* Name;
        std::vector<Entry> Entries;
        std::vector<double> Rhs;
        std::string Cause;
    };
    const Case cases[] = {
        {"no entries for two equations", {}, {1.0, 0.0, 2.0, 0.0},
         "the matrix has no entries (\"Matrix_A_int.bin\" is empty), but \"Vector_b.bin\" holds 2 equations"},
        {"an entry not a number", {{1, 1, 2.0, 0.0}, {1, 2, nan, 0.0}, {2, 2, 0.0, 3.0}}, {1.0, 0.0, 2.0, 0.0},
         "\"Matrix_A_cmplx.bin\" entry 2 (row 1, column 2) is (nan, 0), not a finite number"},
        {"an infinite entry", {{1, 1, 2.0, 0.0}, {1, 2, 1.0, 0.0}, {2, 2, 0.0, -inf}}, {1.0, 0.0, 2.0, 0.0},
         "\"Matrix_A_cmplx.bin\" entry 3 (row 2, column 2) is (0, -inf), not a finite number"},
        {"a right-hand side value not finite", sound, {1.0, 0.0, inf, 0.0},
         "\"Vector_b.bin\" value 2 is (inf, 0), not a finite number"},
        {"no equations", {}, {}, "the system is empty: \"Vector_b.bin\" holds no equations"},
        {"a solution beyond the doubles", {{1, 1, 1e-300, 0.0}, {2, 2, 0.0, 1e-300}}, {1e300, 0.0, 0.0, 1e300},
         "the solve overflowed: solution value 1 is (inf, nan), not a finite number; the largest matrix entry is "
         "\"Matrix_A_cmplx.bin\" entry 1 (row 1, column 1), (1e-300, 0), the largest right-hand side value "
         "\"Vector_b.bin\" value 1, (1.0000000000000001e+300, 0): the system holds values far out of scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteSystem(dir, c.Entries, c.Rhs);
        dir.Write("Vector_x.dat", "1 1\n1 1\n");
        const e2e::RunResult r = RunDirectSolver(dir);
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ("direct-solver: " + c.Cause + "\n", r.Err);
        EXPECT_EQ("Direct solver failed: " + c.Cause + " ENDL\n", e2e::ReadFile(dir.Path("info_solver.dat")));
        EXPECT_EQ("0\n", e2e::ReadFile(dir.Path("IsSolved.dat")));
        EXPECT_FALSE(e2e::Exists(dir.Path("Vector_x.dat")));
    }
    // The same system with finite values is solved, also with a right-hand side near the top of
    // the doubles, whose squares overflow but whose solution does not.
    for (const double scale : {1.0, 1e308}) {
        SCOPED_TRACE(scale);
        e2e::Scratch dir;
        WriteSystem(dir, sound, {scale, 0.0, 0.0, 0.0});
        const e2e::RunResult r = RunDirectSolver(dir);
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("1\n", e2e::ReadFile(dir.Path("IsSolved.dat")));
        // A = [2 1; 1 3i], b = (s, 0): x = s (3i, -1) / (6i - 1).
        std::istringstream solution(e2e::ReadFile(dir.Path("Vector_x.dat")));
        double x[4] = {0, 0, 0, 0};
        solution >> x[0] >> x[1] >> x[2] >> x[3];
        const std::complex<double> d(-1.0, 6.0);
        const std::complex<double> expected[2] = {std::complex<double>(0.0, 3.0) / d * scale, -1.0 / d * scale};
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(expected[k].real(), x[2 * k], 1e-14 * scale);
            EXPECT_NEAR(expected[k].imag(), x[2 * k + 1], 1e-14 * scale);
        }
    }
}

// Anything but a regular file in the place of an exchange file is refused at once, naming it: a
// named pipe that nobody writes would hold the solver for ever, a link to /dev/zero would feed it
// until its memory ran out. A refused run leaves 0 in the status file and the reason in the report,
// as any failure does; a status file that is itself a pipe leaves the reason in the report. Each
// run has a time limit far above the instant it takes, so that a solver that waits fails the test.
TEST(DirectSolver, RefusesAnExchangeFileThatIsNoRegularFile)
{
    const std::vector<Entry> sound = {{1, 1, 2.0, 0.0}, {1, 2, 1.0, 0.0}, {2, 2, 0.0, 3.0}};
    struct Case {
        const char* File;
        bool Pipe; // a named pipe without a writer or reader, else a link to /dev/zero
        std::string Cause;
    };
    const Case cases[] = {
        {"Vector_b.bin", true, "\"Vector_b.bin\" is a named pipe, not a regular file: it can't be read"},
        {"Vector_b.bin", false, "\"Vector_b.bin\" is a character device, not a regular file: it can't be read"},
        {"Matrix_A_int.bin", true, "\"Matrix_A_int.bin\" is a named pipe, not a regular file: it can't be read"},
        {"Matrix_A_cmplx.bin", false,
         "\"Matrix_A_cmplx.bin\" is a character device, not a regular file: it can't be read"},
        {"IsSolved.dat", true, "\"IsSolved.dat\" is a named pipe, not a regular file: it can't be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.Pipe ? " a named pipe" : " a link to /dev/zero"));
        e2e::Scratch dir;
        WriteSystem(dir, sound, {1.0, 0.0, 0.0, 0.0});
        dir.Write("Vector_x.dat", "1 1\n1 1\n");
        const std::string path = dir.Path(c.File);
        std::remove(path.c_str());
        ASSERT_EQ(0, c.Pipe ? mkfifo(path.c_str(), 0644) : symlink("/dev/zero", path.c_str()));
        const e2e::RunResult r = e2e::RunInScratch(dir, "'" TIRVO_DIRECT_SOLVER "'", "solver.out", "solver.err",
                                                   std::chrono::seconds(30));
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ("direct-solver: " + c.Cause + "\n", r.Err);
        EXPECT_EQ("Direct solver failed: " + c.Cause + " ENDL\n", e2e::ReadFile(dir.Path("info_solver.dat")));
        if (std::string(c.File) != "IsSolved.dat") {
            EXPECT_EQ("0\n", e2e::ReadFile(dir.Path("IsSolved.dat")));
        }
        EXPECT_FALSE(e2e::Exists(dir.Path("Vector_x.dat")));
    }
}

// The report's last line names the BLAS that UMFPACK's kernels run on, and OpenBLAS runs on one
// thread whatever count the environment asks of it. A reference BLAS put before the system's, alone
// or beside OpenBLAS's LAPACK (which loads OpenBLAS without its kernels answering), is not called
// OpenBLAS and solves the same system.
TEST(DirectSolver, NamesItsBlasAndRunsOpenBlasOnOneThread)
{
    const std::vector<Entry> sound = {{1, 1, 2.0, 0.0}, {1, 2, 1.0, 0.0}, {2, 2, 0.0, 3.0}};
    const std::string referenceBlas = "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3";
    const std::string referenceLapack = "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3";
    const std::string notOpenBlas = "BLAS: not OpenBLAS (the reference BLAS factorises several times slower) ENDL\n";
    struct Case {
        const char* Name;
        std::vector<std::string> Libraries; // put first on the library path
    };
    const Case cases[] = {
        {"the system's BLAS", {}},
        {"a reference BLAS first", {referenceBlas}},
        {"a reference BLAS and LAPACK first", {referenceBlas, referenceLapack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteSystem(dir, sound, {1.0, 0.0, 0.0, 0.0});
        std::string command = "OPENBLAS_NUM_THREADS=3 OMP_NUM_THREADS=3 ";
        if (!c.Libraries.empty()) {
            if (!e2e::Exists(c.Libraries.front())) {
                std::printf("no reference BLAS at %s: case \"%s\" not run\n", c.Libraries.front().c_str(), c.Name);
                continue;
            }
            for (const std::string& library : c.Libraries)
                ASSERT_EQ(0, symlink(library.c_str(), dir.Path(library.substr(library.rfind('/') + 1)).c_str()));
            command += "LD_LIBRARY_PATH='" + dir.Path("") + "' ";
        }
        const e2e::RunResult r = e2e::RunInScratch(dir, command + "'" TIRVO_DIRECT_SOLVER "'", "solver.out",
                                                   "solver.err");
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("1\n", e2e::ReadFile(dir.Path("IsSolved.dat")));
        const std::string report = e2e::ReadFile(dir.Path("info_solver.dat"));
        const std::string blas = report.substr(report.rfind("BLAS: "));
        if (c.Libraries.empty())
            EXPECT_TRUE(blas == notOpenBlas ||
                        std::regex_match(blas, std::regex("BLAS: OpenBLAS [^,]+, \\w+ kernels, 1 thread ENDL\n")))
                << blas;
        else
            EXPECT_EQ(notOpenBlas, blas);
    }
}

// The solver is killed while it writes its solution, by a file size limit of one block that the
// solution of the guide at order 2 (some 4 kB) passes: the report of an earlier solve must not be
// echoed as this solve's, and the run fails as the external route does when no solution is
// reported.
TEST(DirectSolver, KilledRunLeavesNoEarlierReport)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase guide;
    guide.nx = 2;
    guide.ny = 1;
    guide.nz = 2;
    guide.order = 2;
    guide.solver = "External_solver";
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    dir.Write("guide-4.dat", "sh killed.sh\n");
    // The solver has written 0 into the status file before it solves.
    dir.Write("killed.sh", std::string("echo 1 > IsSolved.dat\n(ulimit -f 1 && exec '") + TIRVO_DIRECT_SOLVER +
                               "')\nexit 0\n");
    dir.Write("info_solver.dat", "Report of an earlier solve ENDL Relative residual: 1e-15 ENDL\n");
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    e2e::ExpectRefused(r, "Solve: the external solver did not report a solution (\"IsSolved.dat\" held 0 instead of 1)");
    EXPECT_EQ(std::string::npos, r.Out.find("earlier solve")) << r.Out;
    EXPECT_NE(std::string::npos, r.Out.find("TIRVO finish, solving with an external solver...\n\n\n")) << r.Out;
    EXPECT_FALSE(e2e::Exists(dir.Path("info_solver.dat")));
    EXPECT_TRUE(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")).results.empty());
}

} // namespace
