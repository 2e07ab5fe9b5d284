// Sparse products and solver iterations on system matrices shaped like assembled tetrahedral
// meshes: a box of cubes, each split into six tetrahedra, nodal elements of order 1 or 2, three
// unknowns per node numbered node by node, rows filled in element order as the assembly does
// (first-insertion order, upper triangle only).
//
// The products run on the packed copy that a solve makes (PackSystem times making it). Every
// product reports the size of the stored matrix (entries, row headers and x once) per second as
// bytes_per_second; MemCopy copies a buffer of that size in the same run for comparison, on one
// thread and on all cores, so the two times compare directly.
// SolverIteration reports the time of one quasi-minimal residual iteration (the difference of two
// solves that differ only in their iteration count).

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <complex>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>
#include <thread>
#include <vector>

#include "solvers/complex_matrix_operations.h"
#include "solvers/qmr_complex_solver.h"

namespace {

typedef std::complex<double> cd;
typedef Oxlume::CSRMatrix<cd> Matrix;

struct MeshSystem {
    int order = 0;
    int cells = 0;
    Matrix A;
    std::size_t rows = 0;
    std::size_t entries = 0;

    std::size_t BytesToRead() const
    {
        return entries * sizeof(Matrix::EntryType) + rows * sizeof(Matrix::RowType) + rows * sizeof(cd);
    }
};

// Builds the system of an m x m x m box for the given element order.
void BuildMeshSystem(MeshSystem& s, int order, int m)
{
    int const g = order * m + 1; // grid points per direction
    auto node = [g](int i, int j, int k) { return (k * g + j) * g + i; };
    int const nodeCount = g * g * g;
    int const perElement = order == 1 ? 4 : 10;

    // Tetrahedra: Kuhn split of every cube along its main diagonal.
    std::vector<int> elements;
    int const perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < m; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                for (auto const& perm : perms) {
                    std::array<std::array<int, 3>, 4> v;
                    std::array<int, 3> p = {i * order, j * order, k * order};
                    v[0] = p;
                    for (int step = 0; step < 3; ++step) {
                        p[perm[step]] += order;
                        v[step + 1] = p;
                    }
                    for (auto const& c : v)
                        elements.push_back(node(c[0], c[1], c[2]));
                    if (order == 2) {
                        int const edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
                        for (auto const& e : edges)
                            elements.push_back(node((v[e[0]][0] + v[e[1]][0]) / 2, (v[e[0]][1] + v[e[1]][1]) / 2,
                                                    (v[e[0]][2] + v[e[1]][2]) / 2));
                    }
                }
    std::size_t const elementCount = elements.size() / perElement;

    // Elements of every node, in element order.
    std::vector<std::size_t> start(nodeCount + 1, 0);
    for (int id : elements)
        ++start[id + 1];
    for (int n = 0; n < nodeCount; ++n)
        start[n + 1] += start[n];
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    std::vector<std::size_t> nodeElements(elements.size());
    for (std::size_t e = 0; e < elementCount; ++e)
        for (int l = 0; l < perElement; ++l)
            nodeElements[fill[elements[e * perElement + l]]++] = e;

    // Unknowns of node b: equation 3b for z, 3b+1 for x, 3b+2 for y. Element equation ids run over
    // all x components, then all y, then all z.
    int const componentOffset[3] = {1, 2, 0};
    s.A.FreeData();
    s.A.Rows().resize(static_cast<std::size_t>(nodeCount) * 3);
    std::vector<unsigned int> seen(static_cast<std::size_t>(nodeCount) * 3, 0);
    for (int a = 0; a < nodeCount; ++a) {
        for (int component = 0; component < 3; ++component) {
            unsigned int const row = 3u * a + componentOffset[component];
            Matrix::RowType& entries = s.A.Rows()[row];
            for (std::size_t q = start[a]; q < start[a + 1]; ++q) {
                int const* list = &elements[nodeElements[q] * perElement];
                for (int cc = 0; cc < 3; ++cc)
                    for (int l = 0; l < perElement; ++l) {
                        unsigned int const column = 3u * list[l] + componentOffset[cc];
                        if (column < row || seen[column] == row + 1)
                            continue;
                        seen[column] = row + 1;
                        cd const value = column == row ? cd(6.0, 0.5) : cd(-0.25 - 0.001 * l, 0.01 * cc);
                        entries.push_back(Matrix::EntryType(column, value));
                    }
            }
        }
    }
    s.order = order;
    s.cells = m;
    s.rows = s.A.Rows().size();
    s.entries = 0;
    for (auto const& r : s.A.Rows())
        s.entries += r.size();
}

// One matrix at a time: the benchmarks of one matrix are registered together.
MeshSystem& System(int order, int m)
{
    static MeshSystem cached;
    if (cached.order != order || cached.cells != m)
        BuildMeshSystem(cached, order, m);
    return cached;
}

void Describe(benchmark::State& state, MeshSystem const& s)
{
    state.counters["rows"] = static_cast<double>(s.rows);
    state.counters["entries_per_row"] = static_cast<double>(s.entries) / static_cast<double>(s.rows);
    state.counters["MB_read"] = static_cast<double>(s.BytesToRead()) / 1e6;
}

template <bool Conjugate>
void SymmetricProduct(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int const threads = static_cast<int>(state.range(2));
    Oxlume::PackedSymmetricMatrix packed(s.A, threads);
    std::vector<cd> x(s.rows, cd(1.0, -0.5)), y(s.rows);
    for (auto _ : state) {
        if (Conjugate)
            Oxlume::cConjgMultSym(packed, x, y);
        else
            Oxlume::cMultSym(packed, x, y);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    Describe(state, s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.BytesToRead()));
}

void BM_MultSym(benchmark::State& state)
{
    SymmetricProduct<false>(state);
}

void BM_ConjgMultSym(benchmark::State& state)
{
    SymmetricProduct<true>(state);
}

// The scaled product of a scaled solve: D*A*D*x in one pass over the matrix.
void BM_ScaledMultSym(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int const threads = static_cast<int>(state.range(2));
    Oxlume::PackedSymmetricMatrix packed(s.A, threads);
    std::vector<cd> x(s.rows, cd(1.0, -0.5)), y(s.rows), work(s.rows), d(s.rows, cd(0.4, 0.01));
    for (auto _ : state) {
        Oxlume::cScaledMultSym(packed, d, x, work, y);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    Describe(state, s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.BytesToRead()));
}

// Making the packed copy, once per solve.
void BM_PackSystem(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int const threads = static_cast<int>(state.range(2));
    Oxlume::PackedSymmetricMatrix packed;
    for (auto _ : state) {
        packed.Assign(s.A, threads);
        benchmark::DoNotOptimize(&packed);
        benchmark::ClobberMemory();
    }
    Describe(state, s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.BytesToRead()));
}

// A vector update and a dot product over the rows, as every iteration does several times.
void BM_VectorKernels(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int const threads = static_cast<int>(state.range(2));
    std::vector<cd> x(s.rows, cd(1.0, -0.5)), y(s.rows, cd(0.5, 0.25));
    for (auto _ : state) {
        Oxlume::cScaleFirstAndAdd(cd(1e-3, 1e-4), x, y, threads);
        benchmark::DoNotOptimize(Oxlume::cDot(x, y, threads));
        benchmark::ClobberMemory();
    }
    Describe(state, s);
}

// The textbook scheme for comparison: a private full-length accumulator per thread, merged
// under a critical section.
void BM_MultSymPrivateMerge(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int const threads = static_cast<int>(state.range(2));
    std::vector<cd> x(s.rows, cd(1.0, -0.5)), y(s.rows);
    auto const& rows = s.A.Rows();
    std::size_t const n = rows.size();
    for (auto _ : state) {
        std::fill(y.begin(), y.end(), cd(0.0, 0.0));
        omp_set_num_threads(threads);
#pragma omp parallel
        {
            std::vector<cd> p(y);
            std::size_t const T = omp_get_num_threads(), t = omp_get_thread_num();
            std::size_t const block = n / T + (n % T ? 1 : 0);
            for (std::size_t i = t * block; i < std::min(n, (t + 1) * block); ++i) {
                cd sum(0.0, 0.0);
                for (auto const& e : rows[i]) {
                    sum += e.second * x[e.first];
                    if (e.first != i)
                        p[e.first] += e.second * x[i];
                }
                p[i] += sum;
            }
#pragma omp barrier
#pragma omp critical
            for (std::size_t j = 0; j < n; ++j)
                y[j] += p[j];
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    Describe(state, s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.BytesToRead()));
}

void BM_MemCopy(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t const bytes = s.BytesToRead();
    std::unique_ptr<char[]> from(new char[bytes]), to(new char[bytes]);
    std::memset(from.get(), 1, bytes);
    std::memset(to.get(), 0, bytes);
    int const threads = static_cast<int>(state.range(2));
    for (auto _ : state) {
        // One contiguous chunk per thread, as the products split their rows.
        omp_set_num_threads(threads);
#pragma omp parallel
        {
            std::size_t const T = omp_get_num_threads(), t = omp_get_thread_num();
            std::size_t const chunk = bytes / T + 1;
            std::size_t const begin = std::min(bytes, t * chunk), end = std::min(bytes, begin + chunk);
            std::memcpy(to.get() + begin, from.get() + begin, end - begin);
        }
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
    }
    Describe(state, s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// One quasi-minimal residual iteration: a solve of 1 + k iterations minus a solve of 1.
void BM_SolverIteration(benchmark::State& state)
{
    MeshSystem& s = System(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    unsigned int const threads = static_cast<unsigned int>(state.range(2));
    unsigned int const extra = 4;
    Oxlume::Vector<cd> b(s.rows, cd(1.0, 0.25)), x(s.rows);
    NullBuffer null;
    std::streambuf* old = std::cout.rdbuf(&null);
    Oxlume::String none("None");
    for (auto _ : state) {
        double seconds[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Zero tolerance and no progress lines: the iteration count decides.
            Oxlume::QMRComplexSolver solver(threads, pass == 0 ? 0 : extra, 70000, 0.0, none);
            std::fill(x.begin(), x.end(), cd(0.0, 0.0));
            auto const begin = std::chrono::steady_clock::now();
            solver.Solve(s.A, b, x);
            seconds[pass] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        state.SetIterationTime(std::max(0.0, (seconds[1] - seconds[0]) / extra));
    }
    std::cout.rdbuf(old);
    Describe(state, s);
}

void RegisterAll()
{
    int const cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Box sizes giving about 1e5, 3e5 and 1e6 rows for each order.
    struct Size {
        int order, cells;
    };
    Size const sizes[] = {{1, 31}, {1, 45}, {1, 68}, {2, 16}, {2, 23}, {2, 34}};
    for (Size const& size : sizes) {
        for (int threads : {1, cores}) {
            benchmark::RegisterBenchmark("MultSym", BM_MultSym)
                ->Args({size.order, size.cells, threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
            benchmark::RegisterBenchmark("ConjgMultSym", BM_ConjgMultSym)
                ->Args({size.order, size.cells, threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
        }
        for (int threads : {1, cores}) {
            benchmark::RegisterBenchmark("ScaledMultSym", BM_ScaledMultSym)
                ->Args({size.order, size.cells, threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
            benchmark::RegisterBenchmark("PackSystem", BM_PackSystem)
                ->Args({size.order, size.cells, threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
            benchmark::RegisterBenchmark("VectorKernels", BM_VectorKernels)
                ->Args({size.order, size.cells, threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark("MultSymPrivateMerge", BM_MultSymPrivateMerge)
            ->Args({size.order, size.cells, cores})
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->UseRealTime();
        for (int threads : {1, cores}) {
            benchmark::RegisterBenchmark("MemCopy", BM_MemCopy)
                ->Args({size.order, size.cells, threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
        }
        for (int threads : {1, cores}) {
            benchmark::RegisterBenchmark("SolverIteration", BM_SolverIteration)
                ->Args({size.order, size.cells, threads})
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
