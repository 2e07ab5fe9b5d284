// Assembly throughput: volume elements generated, transformed and added into the system matrix per
// second, for element orders 1 to 4 on a structured tetrahedral mesh (108000 tetrahedra at order 1,
// smaller meshes at the higher orders so that the system stays a few hundred thousand unknowns).

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

#include "core/oxlume.h"
#include "modeler/modeler.h"
#include "tests/modeler/box_mesh.h"

namespace
{

struct AssemblyCase
{
    boost::shared_ptr<Oxlume::Model> model;
    boost::shared_ptr<Oxlume::Modeler> modeler;
    BoxMesh mesh;

    AssemblyCase(int order, int cells)
        : model(new Oxlume::Model()), modeler(new Oxlume::Modeler(model)), mesh(cells, cells, cells * 2 / 3, 0.03, 0.03, 0.02)
    {
        for (std::size_t i = 0; i < mesh.points.size(); ++i)
        {
            boost::shared_ptr<Oxlume::Node> node(
                new Oxlume::Node(static_cast<int>(i + 1), mesh.points[i][0], mesh.points[i][1], mesh.points[i][2]));
            model->AddNode(node);
            node->AddDofs(modeler->dofSet);
        }
        char const* const words[5] = {"", "1st", "2nd", "3rd", "4th"};
        modeler->SetProblemType(Oxlume::String(words[order]));
        for (auto& t : mesh.tetrahedra)
            modeler->CreateHONodes(t.data());
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 2.2);
        modeler->SetProperties<double>(1, Oxlume::IMAG_ELECTRIC_PERMITTIVITY, 0.01);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        modeler->SetFrequency(2.0 * 3.141592653589793 * 10e9);
        std::ostringstream sink;
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        modeler->IniBuilding();
        std::cout.rdbuf(old);
    }
};

void AssembleVolumeElements(benchmark::State& state)
{
    int order = static_cast<int>(state.range(0));
    int cells = static_cast<int>(state.range(1));
    AssemblyCase c(order, cells);
    std::size_t rows = static_cast<std::size_t>(c.modeler->freeEquationCount);
    for (auto _ : state)
    {
        state.PauseTiming();
        c.modeler->systemMatrix.FreeData();
        c.modeler->systemMatrix.Rows().resize(rows);
        state.ResumeTiming();
        for (auto& t : c.mesh.tetrahedra)
            c.modeler->GenerateVolumeElement(t.data(), 1);
    }
    std::size_t entries = 0;
    for (auto const& row : c.modeler->systemMatrix.Rows())
        entries += row.size();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.mesh.tetrahedra.size()));
    state.counters["elements"] = static_cast<double>(c.mesh.tetrahedra.size());
    state.counters["equations"] = static_cast<double>(rows);
    state.counters["entries"] = static_cast<double>(entries);
}

} // namespace

// (order, cells along x and y; z has two thirds of them): 30 x 30 x 20 cells = 108000 tetrahedra
BENCHMARK(AssembleVolumeElements)->Args({1, 30})->Args({2, 18})->Args({3, 12})->Args({4, 9})
    ->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
