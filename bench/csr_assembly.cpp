// Assembly into the sparse system matrix: adds the upper triangle of dense element matrices
// whose equation windows overlap, as neighbouring elements of a mesh do, so that rows grow to a
// few times the element size and every addition searches its row.
#include <benchmark/benchmark.h>

#include <complex>

#include "core/csr_matrix.h"
#include "core/matrix.h"

namespace {

void BM_CSRAssembly(benchmark::State& state)
{
    unsigned int const k = static_cast<unsigned int>(state.range(0));  // equations per element
    unsigned int const elements = 200;
    unsigned int const step = k / 4 + 1;  // neighbouring elements share three quarters
    unsigned int const n = elements * step + k;
    Oxlume::Matrix<std::complex<double> > ke(k, k);
    for (unsigned int i = 0; i < k; ++i)
        for (unsigned int j = 0; j < k; ++j)
            ke(i, j) = std::complex<double>(1.0 + i, 0.5 * j);
    for (auto _ : state) {
        Oxlume::CSRMatrix<std::complex<double> > a;
        a.Rows().resize(n);
        for (unsigned int e = 0; e < elements; ++e) {
            unsigned int first = e * step;
            for (unsigned int i = 0; i < k; ++i)
                for (unsigned int j = i; j < k; ++j)
                    a.AddValue(first + i, first + j, ke(i, j));
        }
        benchmark::DoNotOptimize(a.Rows()[n / 2].data());
    }
    state.SetItemsProcessed(state.iterations() * elements * k * (k + 1) / 2);
}

} // namespace

BENCHMARK(BM_CSRAssembly)->Arg(12)->Arg(30)->Arg(60)->Arg(105);

BENCHMARK_MAIN();
