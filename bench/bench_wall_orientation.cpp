// The orientation check of the boundary walls at the build start: faces checked per second for a
// closed, consistently oriented box surface of PEC triangles (the case the check lets through after
// looking at every edge), from 12 thousand to 1.2 million faces.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "core/oxlume.h"
#include "modeler/modeler.h"

namespace
{

// The surface of an n x n x n grid of cells, two triangles per square, every triangle's corners in
// the same turning sense seen from outside.
std::vector<std::array<int, 3> > BoxSurface(int n)
{
    auto id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    std::vector<std::array<int, 3> > faces;
    faces.reserve(12u * n * n);
    auto square = [&faces](int a, int b, int c, int d, bool flip) {
        // a, b, c, d in turning order
        if (flip)
        {
            faces.push_back({{a, d, c}});
            faces.push_back({{a, c, b}});
        }
        else
        {
            faces.push_back({{a, b, c}});
            faces.push_back({{a, c, d}});
        }
    };
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q)
            for (int side = 0; side < 2; ++side)
            {
                int s = side * n;
                square(id(s, p, q), id(s, p + 1, q), id(s, p + 1, q + 1), id(s, p, q + 1), side == 0);
                square(id(p, s, q), id(p, s, q + 1), id(p + 1, s, q + 1), id(p + 1, s, q), side == 0);
                square(id(p, q, s), id(p + 1, q, s), id(p + 1, q + 1, s), id(p, q + 1, s), side == 0);
            }
    return faces;
}

void CheckWallOrientation(benchmark::State& state)
{
    boost::shared_ptr<Oxlume::Model> model(new Oxlume::Model());
    Oxlume::Modeler modeler(model);
    std::vector<std::array<int, 3> > const faces = BoxSurface(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        modeler.wallFaceCorners[0] = faces;
        state.ResumeTiming();
        modeler.CheckWallOrientation();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(faces.size()));
}

} // namespace

BENCHMARK(CheckWallOrientation)->Arg(32)->Arg(100)->Arg(320)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
