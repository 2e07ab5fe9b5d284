// Cost of what every element pays per operation: fetching a Gauss rule into fresh vectors and
// evaluating its shape functions at the rule's points.
#include "quadrature/GaussIntegrationTables.h"
#include "quadrature/LagrangeBases.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void BM_GaussPoints3D_Order6_FreshVectors(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<double> x, y, z, w;
        benchmark::DoNotOptimize(Oxlume::GaussPoints3D_Order6(x, y, z, w));
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(BM_GaussPoints3D_Order6_FreshVectors);

void BM_GaussPoints3D_Order13_FreshVectors(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<double> x, y, z, w;
        benchmark::DoNotOptimize(Oxlume::GaussPoints3D_Order13(x, y, z, w));
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(BM_GaussPoints3D_Order13_FreshVectors);

void BM_GaussPoints2D_Order12_FreshVectors(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<double> x, y, w;
        benchmark::DoNotOptimize(Oxlume::GaussPoints2D_Order12(x, y, w));
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(BM_GaussPoints2D_Order12_FreshVectors);

// Fourth-order volume element: 35 shape functions at the 216 points of the 6-point rule.
void BM_Lagrange3D_Ni_4th_Order6Points(benchmark::State& state)
{
    std::vector<double> x, y, z, w;
    Oxlume::GaussPoints3D_Order6(x, y, z, w);
    for (auto _ : state)
    {
        Oxlume::Matrix<double> N;
        Oxlume::Lagrange3D_Ni_4th(N, x, y, z);
        benchmark::DoNotOptimize(N(34, 215));
    }
}
BENCHMARK(BM_Lagrange3D_Ni_4th_Order6Points);

// Same, reusing one matrix (no allocation after the first call).
void BM_Lagrange3D_Ni_4th_ReusedMatrix(benchmark::State& state)
{
    std::vector<double> x, y, z, w;
    Oxlume::GaussPoints3D_Order6(x, y, z, w);
    Oxlume::Matrix<double> N;
    for (auto _ : state)
    {
        Oxlume::Lagrange3D_Ni_4th(N, x, y, z);
        benchmark::DoNotOptimize(N(34, 215));
    }
}
BENCHMARK(BM_Lagrange3D_Ni_4th_ReusedMatrix);

} // namespace

BENCHMARK_MAIN();
