// Where threads start to pay: the time of one vector pass and of one symmetric product, on the
// calling thread and on a solve's team of T threads, over a range of sizes, as a solve's iteration
// calls them (one after the other, the team kept between calls). The solver kernels keep work
// below their thresholds on the calling thread; this program lowers the thresholds to zero so that
// the team runs at every size, and prints the ratio team / one thread: the crossover is where it
// falls below 1.
//
//   bench_thread_crossover [threads=8] [repeat=2000]
//
// The products use a matrix shaped like an assembled order-2 mesh: about 27 stored entries per row
// (upper triangle), the couplings within a band. Prints the load average; the figures depend on
// whatever else the machine runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "solvers/complex_matrix_operations.h"
#include "solvers/kernel_parts.h"
#include "solvers/thread_team.h"

namespace {

typedef std::chrono::steady_clock Clock;
typedef std::complex<double> cd;

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Best of three rounds of `repeat` calls, in microseconds per call, on a team of `threads`.
template <class Work>
double MicrosecondsPerCall(int threads, int repeat, Work const& work)
{
    double best = 1e300;
    Oxlume::SolveTeam::Run(threads, [&] {
        for (int round = 0; round < 3; ++round) {
            Clock::time_point const begin = Clock::now();
            for (int k = 0; k < repeat; ++k)
                work();
            best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - begin).count() / repeat);
        }
    });
    return best;
}

Oxlume::ComplexSparseMatrixType BandMatrix(std::size_t n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Oxlume::ComplexSparseMatrixType A;
    A.Rows().resize(n);
    std::size_t const band = 600;
    for (std::size_t i = 0; i < n; ++i) {
        A.Rows()[i].push_back(std::make_pair(static_cast<unsigned int>(i), cd(8.0, 0.1)));
        for (int k = 0; k < 26; ++k) {
            std::size_t const c = std::min(n - 1, i + 1 + random() % band);
            if (c > i)
                A.Rows()[i].push_back(std::make_pair(static_cast<unsigned int>(c), cd(value(random), value(random))));
        }
    }
    return A;
}

} // namespace

int main(int argc, char** argv)
{
    int threads = 8, repeat = 2000;
    for (int a = 1; a < argc; ++a) {
        std::string const arg = argv[a];
        if (arg.rfind("threads=", 0) == 0)
            threads = std::atoi(arg.c_str() + 8);
        else if (arg.rfind("repeat=", 0) == 0)
            repeat = std::atoi(arg.c_str() + 7);
    }
    Oxlume::kernel_parts::CurrentThresholds().length = 0;
    Oxlume::kernel_parts::CurrentThresholds().entries = 0;
    std::printf("Load average before: %s; team of %d threads\n\n", LoadAverage().c_str(), threads);

    std::printf("%-10s %14s %14s %8s   (x := x + a p, r := r - a w, with r^T r and ||r||^2)\n", "length",
                "1 thread us", "team us", "ratio");
    for (std::size_t n : {1024u, 2048u, 4096u, 8192u, 12288u, 16384u, 24576u, 32768u, 65536u, 131072u}) {
        std::vector<cd> p(n, cd(1e-3, 2e-3)), w(n, cd(-1e-3, 1e-3)), x(n, cd(0.5, 0.5)), r(n, cd(0.25, 1.0));
        cd const alpha(1e-9, -1e-9);
        auto pass = [&](int t) {
            return MicrosecondsPerCall(t, repeat, [&] { Oxlume::cScaleFirstAndAddTwice(alpha, p, x, -alpha, w, r, t); });
        };
        double const one = pass(1), many = pass(threads);
        std::printf("%-10zu %14.2f %14.2f %8.2f\n", n, one, many, many / one);
    }

    std::printf("\n%-10s %10s %14s %14s %8s   (y := A x)\n", "entries", "rows", "1 thread us", "team us", "ratio");
    for (std::size_t n : {512u, 1024u, 2048u, 4096u, 8192u, 16384u, 32768u}) {
        Oxlume::ComplexSparseMatrixType const A = BandMatrix(n);
        std::size_t entries = 0;
        for (auto const& row : A.Rows())
            entries += row.size();
        std::vector<cd> x(n, cd(1.0, -0.5)), y(n);
        int const calls = std::max(20, static_cast<int>(repeat * 20000 / (entries + 1)));
        auto product = [&](int t) {
            Oxlume::PackedSymmetricMatrix packed(A, t);
            return MicrosecondsPerCall(t, calls, [&] { Oxlume::cMultSym(packed, x, y); });
        };
        double const one = product(1), many = product(threads);
        std::printf("%-10zu %10zu %14.2f %14.2f %8.2f\n", entries, n, one, many, many / one);
    }
    std::printf("\nLoad average after: %s\n", LoadAverage().c_str());
    return 0;
}
