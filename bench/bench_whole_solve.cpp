// Whole-program comparison of thread counts on a generated waveguide case.
//
//   bench_whole_solve TIRVO [threads=8] [nx=29] [ny=13] [nz=36] [L=0.03] [order=2] [repeat=1]
//                     [baseline=OTHER_TIRVO] [dir=WORKDIR] [modes=quiet,loaded,twocores]
//                     [count=SYSCALL,...]
//
// The case generator writes a WR-90 section (by default 30 mm long, cells of about 0.8 mm, order 2:
// 324339 unknowns) solved by the scaled bi-conjugate gradient solver. The program TIRVO solves it
// on "1pr" and on the higher thread count; the solve time runs from the "Solving linear system..."
// line to the "Solver finished." line and, divided by the iteration count, gives the time per
// iteration. One run with an external solver that does nothing leaves the system matrix in the
// exchange files; read back, it sizes a copy of a buffer as large as the stored matrix and the
// symmetric product on its packed copy, both timed on one thread and on the higher thread count in
// the same run. With baseline=, another build of the program is run on the same case too, so that
// a change can be judged against the program before it; the runs of the two builds alternate, so
// that a change in the machine's load touches both alike. Each whole run also gives its peak
// resident memory and its user and system processor time (of the best run by solve time; the peak
// is the largest of the repeats). With count=, one further run of each build on "1pr" under strace
// counts the named system calls (for instance count=madvise,munmap); it is not timed.
//
// The modes: "quiet" runs the program as the machine is; "loaded" starts one busy process per
// processor beside it (a machine shared with other work); "twocores" confines it to two processors
// (as a batch system or taskset would). Every mode runs "1pr" and the higher count, so each gives
// its own ratio; the thread count should never make a solve slower than one thread.
//
// Prints the kernel table, the whole runs (best of `repeat`, with the load average before each
// run) and the ratios. Timings depend on whatever else the machine runs: compare the load figures.
#include <omp.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "solvers/complex_matrix_operations.h"
#include "tools/waveguide_case.h"
#include "bench/program_start.h"

namespace {

typedef std::chrono::steady_clock Clock;

struct Settings {
    std::string program;
    std::string baseline;
    std::string dir;
    int threads = 8;
    int repeat = 1;
    std::vector<std::string> modes{"quiet", "loaded", "twocores"};
    std::string count;
    tirvo_tools::WaveguideCase guide;
};

struct WholeRun {
    double solveSeconds = 0.0;
    unsigned long iterations = 0;
    bool converged = false;
    std::string load;
    double peakMB = 0.0;
    double userSeconds = 0.0;
    double systemSeconds = 0.0;
};

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string ReadText(std::string const& name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(std::string const& name, std::string const& text)
{
    std::ofstream file(name, std::ios::binary);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + name);
}

std::string Replaced(std::string text, std::string const& from, std::string const& to)
{
    std::size_t const at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("the generated case lacks \"" + from + "\"");
    return text.replace(at, from.size(), to);
}

// Runs the program on the case in `dir`, timing the solve from its progress messages; the peak
// resident memory and the processor times are the program's own, from its exit.
WholeRun RunProgram(std::string const& program, std::string const& dir, std::string const& prefix)
{
    WholeRun run;
    run.load = LoadAverage();
    int channel = -1;
    pid_t const child = bench::StartProgram(program, dir, prefix, channel);
    FILE* output = fdopen(channel, "r");
    if (!output)
        throw std::runtime_error("cannot read the output of " + program);
    char line[4096];
    Clock::time_point solveStart, solveEnd;
    bool started = false, finished = false;
    while (std::fgets(line, sizeof line, output)) {
        Clock::time_point const now = Clock::now();
        std::string const text(line);
        if (text.rfind("Solving linear system...", 0) == 0) {
            solveStart = now;
            started = true;
        } else if (text.rfind("Solver finished.", 0) == 0) {
            solveEnd = now;
            finished = true;
        } else if (text.rfind("Iterations     : ", 0) == 0) {
            run.iterations = std::strtoul(text.c_str() + 17, nullptr, 10);
        } else if (text.find("CONVERGENCE ACHIEVED") != std::string::npos) {
            run.converged = true;
        }
    }
    std::fclose(output);
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("lost the run of " + program);
    if (!started || !finished)
        throw std::runtime_error(program + " did not finish its solve on the case in " + dir);
    run.solveSeconds = std::chrono::duration<double>(solveEnd - solveStart).count();
    run.peakMB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.userSeconds = usage.ru_utime.tv_sec + 1e-6 * usage.ru_utime.tv_usec;
    run.systemSeconds = usage.ru_stime.tv_sec + 1e-6 * usage.ru_stime.tv_usec;
    return run;
}

// The calls of the named system calls (comma-separated) in one run of the program under strace,
// as strace's summary lists them.
std::string CountSystemCalls(std::string const& program, std::string const& dir, std::string const& prefix,
                             std::string const& calls)
{
    std::string const summary = dir + "/syscalls.txt";
    std::string const command = "cd '" + dir + "' && strace -f -c -e trace=" + calls + " -o '" + summary + "' '" +
                                program + "' '" + prefix + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "(strace failed)";
    std::ifstream file(summary);
    std::string text, line;
    std::stringstream list(calls);
    for (std::string call; std::getline(list, call, ',');) {
        std::string found = "0";
        file.clear();
        file.seekg(0);
        while (std::getline(file, line)) {
            std::stringstream fields(line);
            std::vector<std::string> words;
            for (std::string word; fields >> word;)
                words.push_back(word);
            // "% time seconds usecs/call calls [errors] syscall"
            if (words.size() >= 5 && words.back() == call)
                found = words[3];
        }
        text += (text.empty() ? "" : ", ") + call + " " + found;
    }
    std::filesystem::remove(summary);
    return text;
}

// The system matrix from the exchange files: rows in order, entries in stored order, 1-based.
Oxlume::ComplexSparseMatrixType ReadExchangedMatrix(std::string const& dir, std::size_t rows)
{
    std::string const indices = ReadText(dir + "/Matrix_A_int.bin");
    std::string const values = ReadText(dir + "/Matrix_A_cmplx.bin");
    std::size_t const entries = values.size() / 16;
    if (indices.size() != entries * 8)
        throw std::runtime_error("the exchange files of the matrix do not agree");
    Oxlume::ComplexSparseMatrixType A;
    A.Rows().resize(rows);
    for (std::size_t k = 0; k < entries; ++k) {
        std::int32_t row, column;
        double re, im;
        std::memcpy(&row, indices.data() + 8 * k, 4);
        std::memcpy(&column, indices.data() + 8 * k + 4, 4);
        std::memcpy(&re, values.data() + 16 * k, 8);
        std::memcpy(&im, values.data() + 16 * k + 8, 8);
        if (row < 1 || static_cast<std::size_t>(row) > rows || column < 1)
            throw std::runtime_error("the exchange files hold an entry outside the matrix");
        A.Rows()[row - 1].push_back(
            std::make_pair(static_cast<unsigned int>(column - 1), Oxlume::ComplexType(re, im)));
    }
    return A;
}

// Best time of `count` calls, after one untimed call.
template <class Work>
double BestSeconds(int count, Work const& work)
{
    work();
    double best = 1e300;
    for (int k = 0; k < count; ++k) {
        Clock::time_point const begin = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - begin).count());
    }
    return best;
}

// Copy of `bytes` bytes, one contiguous chunk per thread.
double CopySeconds(std::size_t bytes, int threads)
{
    std::unique_ptr<char[]> from(new char[bytes]), to(new char[bytes]);
    std::memset(from.get(), 1, bytes);
    std::memset(to.get(), 0, bytes);
    return BestSeconds(10, [&]() {
#pragma omp parallel num_threads(threads)
        {
            std::size_t const T = static_cast<std::size_t>(omp_get_num_threads());
            std::size_t const t = static_cast<std::size_t>(omp_get_thread_num());
            std::size_t const chunk = bytes / T + 1;
            std::size_t const begin = std::min(bytes, t * chunk), end = std::min(bytes, begin + chunk);
            std::memcpy(to.get() + begin, from.get() + begin, end - begin);
        }
    });
}

double ProductSeconds(Oxlume::ComplexSparseMatrixType const& A, int threads)
{
    Oxlume::PackedSymmetricMatrix packed(A, threads);
    std::vector<Oxlume::ComplexType> x(A.Rows().size(), Oxlume::ComplexType(1.0, -0.5)), y(x.size());
    return BestSeconds(10, [&]() { Oxlume::cMultSym(packed, x, y); });
}

// One busy process per processor of this process, for the "loaded" mode; they end with Stop().
class BusyProcesses {
public:
    BusyProcesses()
    {
        cpu_set_t set;
        sched_getaffinity(0, sizeof(set), &set);
        for (int k = 0; k < CPU_COUNT(&set); ++k) {
            pid_t const pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                mPids.push_back(pid);
        }
        sleep(1);
    }
    ~BusyProcesses() { Stop(); }
    void Stop()
    {
        for (pid_t pid : mPids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        mPids.clear();
    }

private:
    std::vector<pid_t> mPids;
};

// Confines this process, and so the programs it starts, to its first two processors while alive.
class TwoProcessors {
public:
    TwoProcessors()
    {
        sched_getaffinity(0, sizeof(mOriginal), &mOriginal);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &mOriginal)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof(two), &two);
    }
    ~TwoProcessors() { sched_setaffinity(0, sizeof(mOriginal), &mOriginal); }

private:
    cpu_set_t mOriginal;
};

Settings ParseArguments(int argc, char** argv)
{
    if (argc < 2)
        throw std::invalid_argument("usage: bench_whole_solve TIRVO [threads=8] [nx=29] [ny=13] [nz=36] [L=0.03] "
                                    "[order=2] [repeat=1] [baseline=OTHER_TIRVO] [dir=WORKDIR] "
                                    "[modes=quiet,loaded,twocores] [count=SYSCALL,...]");
    Settings s;
    s.program = std::filesystem::absolute(argv[1]).string();
    s.guide.L = 0.03;
    s.guide.nx = 29;
    s.guide.ny = 13;
    s.guide.nz = 36;
    s.guide.order = 2;
    s.guide.sweep = false;
    s.guide.frequency = 10e9;
    for (int k = 2; k < argc; ++k) {
        std::string const arg = argv[k];
        std::size_t const eq = arg.find('=');
        if (eq == std::string::npos)
            throw std::invalid_argument("expected key=value, got " + arg);
        std::string const key = arg.substr(0, eq), value = arg.substr(eq + 1);
        if (key == "threads")
            s.threads = std::atoi(value.c_str());
        else if (key == "nx")
            s.guide.nx = std::atoi(value.c_str());
        else if (key == "ny")
            s.guide.ny = std::atoi(value.c_str());
        else if (key == "nz")
            s.guide.nz = std::atoi(value.c_str());
        else if (key == "L")
            s.guide.L = std::atof(value.c_str());
        else if (key == "order")
            s.guide.order = std::atoi(value.c_str());
        else if (key == "repeat")
            s.repeat = std::max(1, std::atoi(value.c_str()));
        else if (key == "baseline")
            s.baseline = std::filesystem::absolute(value).string();
        else if (key == "dir")
            s.dir = value;
        else if (key == "count")
            s.count = value;
        else if (key == "modes") {
            s.modes.clear();
            std::stringstream list(value);
            for (std::string mode; std::getline(list, mode, ',');) {
                if (mode != "quiet" && mode != "loaded" && mode != "twocores")
                    throw std::invalid_argument("unknown mode " + mode + " (quiet, loaded, twocores)");
                s.modes.push_back(mode);
            }
        }
        else
            throw std::invalid_argument("unknown key " + key);
    }
    if (s.threads < 2 || s.threads > 10)
        throw std::invalid_argument("threads must be 2 to 10 (the options \"2pr\" to \"10pr\")");
    return s;
}

void PrintRun(const char* label, int threads, WholeRun const& run, double copySeconds)
{
    double const perIteration = run.iterations ? run.solveSeconds / run.iterations : 0.0;
    std::printf("%-10s %2dpr  %10lu  %9.2f  %12.2f  %14.2f  %7.0f  %6.2f  %6.2f  %s  [%s]\n", label, threads,
                run.iterations, run.solveSeconds, 1e3 * perIteration, perIteration / copySeconds, run.peakMB,
                run.userSeconds, run.systemSeconds, run.converged ? "converged  " : "NOT CONVERGED", run.load.c_str());
}

int Main(int argc, char** argv)
{
    Settings const s = ParseArguments(argc, argv);
    bool const ownDir = s.dir.empty();
    std::string dir = s.dir;
    if (ownDir) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tirvo-bench-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("cannot make a working folder");
        dir = pattern;
    } else {
        std::filesystem::create_directories(dir);
    }
    std::string const prefix = "guide";
    std::string const base = dir + "/" + prefix;
    tirvo_tools::WriteWaveguideCase(base, s.guide);
    std::string const script = ReadText(base + ".dat");
    std::string const solverScript = ReadText(base + "-5.dat");

    // The matrix, through one run with an external solver that does nothing.
    WriteText(base + "-5.dat", Replaced(solverScript, "= Bi_Conjugate_Gradient(", "= External_solver("));
    WriteText(base + "-4.dat", "true\n");
    std::system(("cd '" + dir + "' && '" + s.program + "' " + prefix + " > external.log 2>&1").c_str());
    WriteText(base + "-5.dat", solverScript);
    std::size_t const rows = ReadText(dir + "/Vector_b.bin").size() / 16;
    Oxlume::ComplexSparseMatrixType A = ReadExchangedMatrix(dir, rows);
    for (const char* name : {"Matrix_A_int.bin", "Matrix_A_cmplx.bin", "Vector_b.bin"})
        std::filesystem::remove(dir + "/" + name);
    std::size_t entries = 0;
    for (auto const& row : A.Rows())
        entries += row.size();
    // The stored matrix as the kernels read it: entries, row headers and x once.
    std::size_t const bytes = entries * sizeof(Oxlume::ComplexSparseMatrixType::EntryType) +
                              rows * sizeof(Oxlume::ComplexSparseMatrixType::RowType) + rows * 16;

    std::printf("Case: WR-90 section %g m, %d x %d x %d cells, order %d: %zu unknowns, %.2f M stored entries "
                "(%.1f per row), stored matrix %.0f MB\n",
                s.guide.L, s.guide.nx, s.guide.ny, s.guide.nz, s.guide.order, rows, entries / 1e6,
                double(entries) / double(rows), bytes / 1e6);
    std::printf("Load average before the kernels: %s\n\n", LoadAverage().c_str());

    double const copy1 = CopySeconds(bytes, 1), copyT = CopySeconds(bytes, s.threads);
    double const product1 = ProductSeconds(A, 1), productT = ProductSeconds(A, s.threads);
    Oxlume::ComplexSparseMatrixType().Rows().swap(A.Rows());
    std::printf("%-40s %12s %12s\n", "kernel (best of 10)", "1 thread", (std::to_string(s.threads) + " threads").c_str());
    std::printf("%-40s %9.2f ms %9.2f ms\n", "copy of a buffer the size of the matrix", 1e3 * copy1, 1e3 * copyT);
    std::printf("%-40s %9.2f ms %9.2f ms\n", "symmetric product cMultSym", 1e3 * product1, 1e3 * productT);
    std::printf("%-40s %12.2f %12.2f\n\n", "product / copy", product1 / copy1, productT / copyT);

    // Whole runs, mode by mode.
    struct Measured {
        std::string mode;
        const char* label;
        int threads;
        WholeRun best;
    };
    std::vector<Measured> measured;
    std::vector<std::pair<const char*, std::string> > programs{{"program", s.program}};
    if (!s.baseline.empty())
        programs.push_back({"baseline", s.baseline});
    auto setThreads = [&](int threads) {
        WriteText(base + ".dat", Replaced(script, "ElementsGroup = Guide;",
                                          "ProblemType = " + std::to_string(threads) + "pr;\nElementsGroup = Guide;"));
    };
    auto runAll = [&](std::string const& mode) {
        for (int threads : {1, s.threads}) {
            setThreads(threads);
            std::vector<WholeRun> best(programs.size());
            for (int k = 0; k < s.repeat; ++k) {
                for (std::size_t p = 0; p < programs.size(); ++p) {
                    WholeRun run = RunProgram(programs[p].second, dir, prefix);
                    run.peakMB = std::max(run.peakMB, best[p].peakMB);
                    if (k == 0 || run.solveSeconds < best[p].solveSeconds)
                        best[p] = run;
                    best[p].peakMB = run.peakMB;
                }
            }
            for (std::size_t p = 0; p < programs.size(); ++p)
                measured.push_back(Measured{mode, programs[p].first, threads, best[p]});
        }
    };
    for (std::string const& mode : s.modes) {
        std::unique_ptr<BusyProcesses> busy;
        std::unique_ptr<TwoProcessors> two;
        if (mode == "loaded")
            busy.reset(new BusyProcesses());
        if (mode == "twocores")
            two.reset(new TwoProcessors());
        runAll(mode);
    }
    std::vector<std::string> counted;
    if (!s.count.empty()) {
        setThreads(1);
        for (auto const& program : programs)
            counted.push_back(CountSystemCalls(program.second, dir, prefix, s.count));
    }
    WriteText(base + ".dat", script);

    std::printf("%-9s %-10s %4s  %10s  %9s  %12s  %14s  %7s  %6s  %6s  %s  %s\n", "mode", "whole run", "", "iterations",
                "solve s", "ms/iteration", "iteration/copy", "peak MB", "user s", "sys s", "banner       ",
                "[load average before]");
    for (Measured const& m : measured) {
        std::printf("%-9s ", m.mode.c_str());
        PrintRun(m.label, m.threads, m.best, m.threads == 1 ? copy1 : copyT);
    }

    auto find = [&](std::string const& mode, std::string const& label, int threads) -> WholeRun const* {
        for (Measured const& m : measured)
            if (m.mode == mode && label == m.label && m.threads == threads)
                return &m.best;
        return nullptr;
    };
    std::printf("\nRatios (solve time):\n");
    for (std::string const& mode : s.modes) {
        for (const char* label : {"program", "baseline"}) {
            WholeRun const* one = find(mode, label, 1);
            WholeRun const* many = find(mode, label, s.threads);
            if (!one || !many)
                continue;
            std::printf("  %-9s %-9s %dpr / 1pr   %.3f   (iterations %lu / %lu)\n", mode.c_str(), label, s.threads,
                        many->solveSeconds / one->solveSeconds, many->iterations, one->iterations);
        }
        WholeRun const* one = find(mode, "program", 1);
        WholeRun const* baseOne = find(mode, "baseline", 1);
        WholeRun const* many = find(mode, "program", s.threads);
        WholeRun const* baseMany = find(mode, "baseline", s.threads);
        if (one && baseOne)
            std::printf("  %-9s program 1pr / baseline 1pr   %.3f\n", mode.c_str(), one->solveSeconds / baseOne->solveSeconds);
        if (many && baseMany)
            std::printf("  %-9s program %dpr / baseline %dpr   %.3f\n", mode.c_str(), s.threads, s.threads,
                        many->solveSeconds / baseMany->solveSeconds);
    }
    if (WholeRun const* quiet = find("quiet", "program", s.threads)) {
        std::printf("  iteration %dpr / product on %d threads (quiet)  %.2f\n", s.threads, s.threads,
                    quiet->solveSeconds / quiet->iterations / productT);
    }
    if (WholeRun const* quiet = find("quiet", "program", 1))
        std::printf("  iteration 1pr / product on 1 thread (quiet)    %.2f\n", quiet->solveSeconds / quiet->iterations / product1);
    for (std::size_t p = 0; p < counted.size(); ++p)
        std::printf("System calls, %s on 1pr: %s\n", programs[p].first, counted[p].c_str());
    std::printf("Load average after: %s\n", LoadAverage().c_str());
    if (ownDir)
        std::filesystem::remove_all(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each line as soon as it is known: the whole runs take minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return Main(argc, argv);
    } catch (std::exception const& e) {
        std::cerr << "bench_whole_solve: " << e.what() << std::endl;
        return 1;
    }
}
