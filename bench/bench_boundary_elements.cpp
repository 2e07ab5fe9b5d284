// Boundary, port and source elements per second, made the way the Modeler makes them: a transient
// element on a node list, then the calls of its generation (equation ids, matrix, right-hand side)
// or of the projection pass (port number, projection, normalisation), into fresh containers.
#include <array>
#include <complex>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/shared_ptr.hpp>

#include "core/model.h"
#include "core/node.h"
#include "core/properties.h"
#include "core/variables.h"
#include "elements/CoaxialPortTEM_1st.h"
#include "elements/CoaxialPortTEM_2ndQ.h"
#include "elements/CoaxialPortTEM_4th.h"
#include "elements/FarField_1st.h"
#include "elements/FarField_2nd.h"
#include "elements/FarField_2ndQ.h"
#include "elements/FarField_4th.h"
#include "elements/JSource_1st.h"
#include "elements/JSource_2nd.h"
#include "elements/JSource_2ndQ.h"
#include "elements/JSource_4th.h"
#include "elements/RWPortTE10_2nd.h"
#include "elements/RWPortTE10_4th.h"
#include "elements/element_integration.h"

namespace {

// Owns everything an element needs: the model the nodes live in, their DOF container, one shared
// Properties object, and the node list handed to each element by address. Each benchmark keeps its
// Setup for its whole run, so the nodes outlive every element built on them.
struct Setup {
    Oxlume::Model model;
    Oxlume::DofsContainerType dofs;
    boost::shared_ptr<Oxlume::Properties> properties;
    Oxlume::Element::NodesArrayType nodes;

    // Members are built in declaration order, so model exists before Properties is given it.
    Setup() : properties(new Oxlume::Properties(model)) {}

    void AddNode(double const* p)
    {
        // The id is the node count before the push, so ids run from 1 in the order nodes are
        // added.
        boost::shared_ptr<Oxlume::Node> node(new Oxlume::Node(static_cast<int>(nodes.size()) + 1, p[0], p[1], p[2]));
        model.AddNode(node);
        node->AddDofs(dofs);
        // Each node gets three consecutive equation ids. The third node added (nodes.size() == 2)
        // gets 6, 7 and 8, so no id repeats within a Setup.
        for (unsigned int s = 0; s < 3; ++s)
            node->GetDof(s)->SetEquationId(static_cast<unsigned int>(3 * nodes.size() + s));
        // Gives every node a nonzero Ey whose imaginary part is its x coordinate, so nodes carry
        // different values.
        model(Oxlume::cEy, *node) = std::complex<double>(1.0, p[0]);
        // Pushed last because the id and the equation ids above read nodes.size() before it grows.
        nodes.push_back(node);
    }

    // A face of a 20 mm x 10 mm waveguide cross-section (z = 0) that also lies in the annulus of a
    // coaxial line about the z axis.
    void Face(int order)
    {
        const double corners[3][3] = {{0.004, 0.002, 0.0}, {0.013, 0.003, 0.0}, {0.006, 0.009, 0.0}};
        // Each node is a weighted sum of the corners with weights index[m] / order. At order 2 an
        // index {1, 1, 0} gives the midpoint of the first two corners, (0.0085, 0.0025, 0). The
        // nodes' order, and so their local numbering, follows TriangleNodeIndices.
        for (std::array<int, 3> const& index : Oxlume::TriangleNodeIndices(order)) {
            double p[3] = {0.0, 0.0, 0.0};
            for (int m = 0; m < 3; ++m)
                for (int c = 0; c < 3; ++c)
                    p[c] += (static_cast<double>(index[m]) / order) * corners[m][c];
            AddNode(p);
        }
    }

    void Tetra(int order)
    {
        const double corners[4][3] = {{0.01, 0.02, -0.01}, {0.05, 0.01, 0.0}, {0.02, 0.06, 0.01}, {0.015, 0.025, 0.04}};
        // Same construction over four corners, used by the source elements. An index with order in
        // one place and zeros elsewhere lands exactly on that corner.
        for (std::array<int, 4> const& index : Oxlume::TetraNodeIndices(order)) {
            double p[3] = {0.0, 0.0, 0.0};
            for (int m = 0; m < 4; ++m)
                for (int c = 0; c < 3; ++c)
                    p[c] += (static_cast<double>(index[m]) / order) * corners[m][c];
            AddNode(p);
        }
    }

    // Copies the values into a Vector<double> and stores them as a constant property function on
    // the shared Properties, so every element built from setup.properties reads them.
    void SetVector(Oxlume::Variable<Oxlume::Vector<double> > const& variable, std::vector<double> const& values)
    {
        Oxlume::Vector<double> v;
        v.assign(values.begin(), values.end());
        properties->SetFunction(variable, boost::shared_ptr<Oxlume::PropertyFunction<Oxlume::Vector<double> > >(
                                              new Oxlume::ConstantProperty<Oxlume::Vector<double> >(v)));
    }

    // Stores the given value as a constant FREQUENCY property; the callers pass 2π times 1e9 or
    // 1e10.
    void SetFrequency(double omega)
    {
        properties->SetFunction(Oxlume::FREQUENCY, boost::shared_ptr<Oxlume::PropertyFunction<double> >(
                                                       new Oxlume::ConstantProperty<double>(omega)));
    }

    // Property set for the rectangular port: zeroed IBC vectors and a six-entry Neumann flow
    // vector, where the coaxial set below uses four entries.
    void RectangularPort()
    {
        SetFrequency(6.283185307179586e10);
        SetVector(Oxlume::COMPLEX_IBC, {0.0, 0.0});
        SetVector(Oxlume::COMPLEX_IBC_2o, {0.0, 0.0});
        SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.01, 0.0, 0.02, 0.0, 0.0});
    }

    void CoaxialPort()
    {
        SetFrequency(6.283185307179586e9);
        SetVector(Oxlume::COMPLEX_IBC, {0.0, 0.0});
        SetVector(Oxlume::COMPLEX_IBC_2o, {0.0, 0.0});
        SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.001, 0.02, 2.2, 1.0});
    }
};

template <class TElement>
void FarField(benchmark::State& state, int order)
{
    Setup setup;
    setup.Face(order);
    // The far-field element is built with an empty properties pointer; its frequency is set on the
    // element itself each iteration.
    boost::shared_ptr<Oxlume::Properties> none;
    for (auto _ : state) {
        // Construction is inside the timed loop, as are the allocations of the fresh ids and K
        // below.
        boost::shared_ptr<TElement> element(new TElement(none, &setup.nodes));
        element->SetFrequency(6.283185307179586e9);
        Oxlume::Vector<int> ids;
        element->GetEquationIdVector(ids);
        Oxlume::Matrix<std::complex<double> > K;
        element->GetStiffMatrix(K);
        // Keeps the matrix result observable so the compiler cannot drop the work.
        benchmark::DoNotOptimize(K(0, 0));
    }
    // One element per iteration, so items per second equals elements per second.
    state.SetItemsProcessed(state.iterations());
}

template <class TElement>
void PortGeneration(benchmark::State& state, int order, bool coaxial)
{
    Setup setup;
    setup.Face(order);
    // Chooses the property set by port kind; both fill the same Properties, which every element of
    // the loop shares.
    coaxial ? setup.CoaxialPort() : setup.RectangularPort();
    for (auto _ : state) {
        boost::shared_ptr<TElement> element(new TElement(setup.properties, &setup.nodes));
        Oxlume::Vector<int> ids;
        element->GetEquationIdVector(ids);
        Oxlume::Matrix<std::complex<double> > K;
        element->GetStiffMatrix(K);
        Oxlume::Vector<std::complex<double> > f;
        element->GetResidualVector(f);
        benchmark::DoNotOptimize(K(0, 0));
        benchmark::DoNotOptimize(f[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class TElement>
void PortProjection(benchmark::State& state, int order, bool coaxial)
{
    Setup setup;
    setup.Face(order);
    coaxial ? setup.CoaxialPort() : setup.RectangularPort();
    for (auto _ : state) {
        // The projection pass needs no equation ids or matrix, so only construction and the three
        // port getters are timed.
        boost::shared_ptr<TElement> element(new TElement(setup.properties, &setup.nodes));
        double const p = element->getPortNumber();
        std::complex<double> const P = element->getProjection();
        std::complex<double> const Nn = element->getNormalization();
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(Nn);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class TElement>
void Source(benchmark::State& state, int order)
{
    Setup setup;
    // Sources are built on a tetrahedron's nodes rather than on the face.
    setup.Tetra(order);
    setup.SetFrequency(6.283185307179586e9);
    // A six-entry surface current and a two-entry IBC; no port or Neumann values are given to the
    // source elements.
    setup.SetVector(Oxlume::SINUSOIDAL_SURFACE_CURRENT, {1.0, 0.0, 0.5, 0.3, 0.0, 0.0});
    setup.SetVector(Oxlume::COMPLEX_IBC, {2.0, 0.1});
    for (auto _ : state) {
        boost::shared_ptr<TElement> element(new TElement(setup.properties, &setup.nodes));
        Oxlume::Vector<int> ids;
        element->GetEquationIdVector(ids);
        Oxlume::Vector<std::complex<double> > f;
        element->GetResidualVector(f);
        benchmark::DoNotOptimize(f[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

// Each wrapper fixes the element class and the node order used to build its node list; the 2ndQ
// classes use the order-2 node set.
void BM_FarField_1st(benchmark::State& s) { FarField<Oxlume::FarField_1st>(s, 1); }
void BM_FarField_2nd(benchmark::State& s) { FarField<Oxlume::FarField_2nd>(s, 2); }
void BM_FarField_2ndQ(benchmark::State& s) { FarField<Oxlume::FarField_2ndQ>(s, 2); }
void BM_FarField_4th(benchmark::State& s) { FarField<Oxlume::FarField_4th>(s, 4); }
void BM_RWPortTE10_2nd_Generation(benchmark::State& s) { PortGeneration<Oxlume::RWPortTE10_2nd>(s, 2, false); }
void BM_RWPortTE10_4th_Generation(benchmark::State& s) { PortGeneration<Oxlume::RWPortTE10_4th>(s, 4, false); }
void BM_CoaxialPortTEM_1st_Generation(benchmark::State& s) { PortGeneration<Oxlume::CoaxialPortTEM_1st>(s, 1, true); }
void BM_CoaxialPortTEM_2ndQ_Generation(benchmark::State& s) { PortGeneration<Oxlume::CoaxialPortTEM_2ndQ>(s, 2, true); }
void BM_CoaxialPortTEM_4th_Generation(benchmark::State& s) { PortGeneration<Oxlume::CoaxialPortTEM_4th>(s, 4, true); }
void BM_RWPortTE10_4th_Projection(benchmark::State& s) { PortProjection<Oxlume::RWPortTE10_4th>(s, 4, false); }
void BM_CoaxialPortTEM_2ndQ_Projection(benchmark::State& s) { PortProjection<Oxlume::CoaxialPortTEM_2ndQ>(s, 2, true); }
void BM_JSource_1st(benchmark::State& s) { Source<Oxlume::JSource_1st>(s, 1); }
void BM_JSource_2nd(benchmark::State& s) { Source<Oxlume::JSource_2nd>(s, 2); }
void BM_JSource_2ndQ(benchmark::State& s) { Source<Oxlume::JSource_2ndQ>(s, 2); }
void BM_JSource_4th(benchmark::State& s) { Source<Oxlume::JSource_4th>(s, 4); }

// Registered without arguments, so the library chooses each iteration count.
BENCHMARK(BM_FarField_1st);
BENCHMARK(BM_FarField_2nd);
BENCHMARK(BM_FarField_2ndQ);
BENCHMARK(BM_FarField_4th);
BENCHMARK(BM_RWPortTE10_2nd_Generation);
BENCHMARK(BM_RWPortTE10_4th_Generation);
BENCHMARK(BM_CoaxialPortTEM_1st_Generation);
BENCHMARK(BM_CoaxialPortTEM_2ndQ_Generation);
BENCHMARK(BM_CoaxialPortTEM_4th_Generation);
BENCHMARK(BM_RWPortTE10_4th_Projection);
BENCHMARK(BM_CoaxialPortTEM_2ndQ_Projection);
BENCHMARK(BM_JSource_1st);
BENCHMARK(BM_JSource_2nd);
BENCHMARK(BM_JSource_2ndQ);
BENCHMARK(BM_JSource_4th);

} // namespace

BENCHMARK_MAIN();
