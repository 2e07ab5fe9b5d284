// Element matrices per second of each volume element class, made the way the Modeler makes them:
// a transient element on a node list, the regularisation switch, the equation ids and the matrix
// into a fresh container. Also the nodal magnetic field of each class.
#include <array>
#include <complex>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/shared_ptr.hpp>

#include "core/model.h"
#include "core/node.h"
#include "core/properties.h"
#include "core/variables.h"
#include "elements/VolumeElement_1st.h"
#include "elements/VolumeElement_2nd.h"
#include "elements/VolumeElement_2ndQ.h"
#include "elements/VolumeElement_3th.h"
#include "elements/VolumeElement_4th.h"
#include "elements/element_integration.h"

namespace {

// Builds the nodes of one tetrahedron of the given order and the constant material properties
// every element of a benchmark shares. The Setup lives for the whole benchmark, so the node list
// each element points to stays valid.
struct Setup {
    Oxlume::Model model;
    Oxlume::DofsContainerType dofs;
    boost::shared_ptr<Oxlume::Properties> properties;
    Oxlume::Element::NodesArrayType nodes;

    explicit Setup(int order) : properties(new Oxlume::Properties(model))
    {
        const double corners[4][3] = {{0.01, 0.02, -0.01}, {0.05, 0.01, 0.0}, {0.02, 0.06, 0.01}, {0.015, 0.025, 0.04}};
        // A running counter gives node k the equation ids 3k, 3k + 1 and 3k + 2, consecutive from
        // 0 across the tetrahedron.
        unsigned int equation = 0;
        // Node positions are corner weights index[m] / order. An index with order in one place and
        // zeros elsewhere lands exactly on that corner.
        for (std::array<int, 4> const& index : Oxlume::TetraNodeIndices(order)) {
            double p[3] = {0.0, 0.0, 0.0};
            for (int m = 0; m < 4; ++m)
                for (int c = 0; c < 3; ++c)
                    p[c] += (static_cast<double>(index[m]) / order) * corners[m][c];
            // The id is the node count before the push, so ids start at 1.
            boost::shared_ptr<Oxlume::Node> node(
                new Oxlume::Node(static_cast<int>(nodes.size()) + 1, p[0], p[1], p[2]));
            model.AddNode(node);
            node->AddDofs(dofs);
            for (unsigned int s = 0; s < 3; ++s)
                node->GetDof(s)->SetEquationId(equation++);
            // Gives each node an Ez equal to its x coordinate, a field that changes across the
            // element.
            model(Oxlume::cEz, *node) = std::complex<double>(p[0], 0.0);
            nodes.push_back(node);
        }
        // All six properties are constants; the conductivity and the imaginary permeability are
        // set to zero explicitly.
        Set(Oxlume::FREQUENCY, 6.283185307179586e9);
        Set(Oxlume::REAL_ELECTRIC_PERMITTIVITY, 2.2);
        Set(Oxlume::IMAG_ELECTRIC_PERMITTIVITY, 0.01);
        Set(Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 0.0);
        Set(Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        Set(Oxlume::IMAG_MAGNETIC_PERMEABILITY, 0.0);
    }

    // Wraps one scalar in a constant property function on the shared Properties.
    void Set(Oxlume::Variable<double> const& variable, double value)
    {
        properties->SetFunction(variable, boost::shared_ptr<Oxlume::PropertyFunction<double> >(
                                              new Oxlume::ConstantProperty<double>(value)));
    }
};

// The peso value is handed to SetPeso before the matrix is built; the benchmarks below pass 1.0,
// and 0.0 for the NoRegularisation case.
template <class TElement>
void ElementMatrix(benchmark::State& state, int order, double peso)
{
    Setup setup(order);
    for (auto _ : state) {
        // Element construction, the id vector and the matrix allocation are all inside the timed
        // loop.
        boost::shared_ptr<TElement> element(new TElement(setup.properties, &setup.nodes));
        element->SetPeso(peso);
        Oxlume::Vector<int> ids;
        element->GetEquationIdVector(ids);
        Oxlume::Matrix<std::complex<double> > K;
        element->GetStiffMatrix(K);
        benchmark::DoNotOptimize(K(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same with one matrix kept across elements (already 3n x 3n, so not resized): the element's
// own cost without the allocator's. A fresh 105 x 105 complex matrix is large enough for the C
// allocator to return its memory to the system after each element.
template <class TElement>
void ElementMatrixReused(benchmark::State& state, int order)
{
    Setup setup(order);
    Oxlume::Matrix<std::complex<double> > K;
    for (auto _ : state) {
        boost::shared_ptr<TElement> element(new TElement(setup.properties, &setup.nodes));
        element->SetPeso(1.0);
        // No equation id vector here, so only the matrix work is timed.
        element->GetStiffMatrix(K);
        benchmark::DoNotOptimize(K(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

// Times CalculateDerivatives, which fills three vectors per element; the vectors are fresh each
// iteration, so their allocation is timed too.
template <class TElement>
void NodalField(benchmark::State& state, int order)
{
    Setup setup(order);
    for (auto _ : state) {
        boost::shared_ptr<TElement> element(new TElement(setup.properties, &setup.nodes));
        Oxlume::Vector<std::complex<double> > hx, hy, hz;
        element->CalculateDerivatives(hx, hy, hz);
        benchmark::DoNotOptimize(hy[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

// The order argument must match the class, since it fixes how many nodes Setup builds; 2ndQ uses
// the order-2 nodes.
void BM_VolumeElement_1st(benchmark::State& s) { ElementMatrix<Oxlume::VolumeElement_1st>(s, 1, 1.0); }
void BM_VolumeElement_1st_NoRegularisation(benchmark::State& s) { ElementMatrix<Oxlume::VolumeElement_1st>(s, 1, 0.0); }
void BM_VolumeElement_2nd(benchmark::State& s) { ElementMatrix<Oxlume::VolumeElement_2nd>(s, 2, 1.0); }
void BM_VolumeElement_2ndQ(benchmark::State& s) { ElementMatrix<Oxlume::VolumeElement_2ndQ>(s, 2, 1.0); }
void BM_VolumeElement_3th(benchmark::State& s) { ElementMatrix<Oxlume::VolumeElement_3th>(s, 3, 1.0); }
void BM_VolumeElement_4th(benchmark::State& s) { ElementMatrix<Oxlume::VolumeElement_4th>(s, 4, 1.0); }
void BM_VolumeElement_2nd_ReusedMatrix(benchmark::State& s) { ElementMatrixReused<Oxlume::VolumeElement_2nd>(s, 2); }
void BM_VolumeElement_3th_ReusedMatrix(benchmark::State& s) { ElementMatrixReused<Oxlume::VolumeElement_3th>(s, 3); }
void BM_VolumeElement_4th_ReusedMatrix(benchmark::State& s) { ElementMatrixReused<Oxlume::VolumeElement_4th>(s, 4); }
void BM_NodalH_1st(benchmark::State& s) { NodalField<Oxlume::VolumeElement_1st>(s, 1); }
void BM_NodalH_2nd(benchmark::State& s) { NodalField<Oxlume::VolumeElement_2nd>(s, 2); }
void BM_NodalH_3th(benchmark::State& s) { NodalField<Oxlume::VolumeElement_3th>(s, 3); }
void BM_NodalH_4th(benchmark::State& s) { NodalField<Oxlume::VolumeElement_4th>(s, 4); }

// Registered without arguments, so the library picks each iteration count.
BENCHMARK(BM_VolumeElement_1st);
BENCHMARK(BM_VolumeElement_1st_NoRegularisation);
BENCHMARK(BM_VolumeElement_2nd);
BENCHMARK(BM_VolumeElement_2ndQ);
BENCHMARK(BM_VolumeElement_3th);
BENCHMARK(BM_VolumeElement_4th);
BENCHMARK(BM_VolumeElement_2nd_ReusedMatrix);
BENCHMARK(BM_VolumeElement_3th_ReusedMatrix);
BENCHMARK(BM_VolumeElement_4th_ReusedMatrix);
BENCHMARK(BM_NodalH_1st);
BENCHMARK(BM_NodalH_2nd);
BENCHMARK(BM_NodalH_3th);
BENCHMARK(BM_NodalH_4th);

} // namespace

BENCHMARK_MAIN();
