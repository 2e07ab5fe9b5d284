#ifndef TIRVO_TESTS_MODELER_SUPPORT_H
#define TIRVO_TESTS_MODELER_SUPPORT_H

#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "core/oxlume.h"
#include "modeler/modeler.h"

// A model with a Modeler, filled the way the node statements of an input script fill it.
struct ModelerFixture : public ::testing::Test
{
    boost::shared_ptr<Oxlume::Model> model;
    boost::shared_ptr<Oxlume::Modeler> modeler;

    ModelerFixture() : model(new Oxlume::Model()), modeler(new Oxlume::Modeler(model)) {}

    // Appends an input node with the next id, as the node statement does.
    int AddNode(double x, double y, double z)
    {
        int id = static_cast<int>(model->GetNodesArray().size()) + 1;
        boost::shared_ptr<Oxlume::Node> node(new Oxlume::Node(id, x, y, z));
        model->AddNode(node);
        node->AddDofs(modeler->dofSet);
        return id;
    }

    Oxlume::Node& NodeAt(int id) { return *model->GetNode(id - 1); }

    std::complex<double>& Value(Oxlume::Variable<std::complex<double> > const& v, int id)
    {
        return (*model)(v, NodeAt(id));
    }

    bool Fixed(int id, unsigned slot) { return NodeAt(id).GetDof(slot)->IsFixed(); }

    unsigned Equation(int id, unsigned slot) { return NodeAt(id).GetDof(slot)->EquationId(); }

    void Option(char const* word) { modeler->SetProblemType(Oxlume::String(word)); }

    // Nodes 1..count on a little lattice so that no four are coplanar by accident.
    void AddNodes(int count)
    {
        for (int i = 0; i < count; ++i)
            AddNode(0.1 * i, 0.37 * i * i - 0.5 * i, 0.05 * i * i * i + 1.0 / (i + 1));
    }

    // Adds a node at the midpoint of the nodes a and b: the middle node a mesher gives a straight edge.
    int AddMidpoint(int a, int b)
    {
        double x[3];
        for (int d = 0; d < 3; ++d)
            x[d] = 0.5 * (NodeAt(a)[d] + NodeAt(b)[d]);
        return AddNode(x[0], x[1], x[2]);
    }

    // The entries of a VEQ line for the tetrahedron a, b, c, d of property id `property`, its middle
    // nodes added at the midpoints of its edges a-b, b-c, a-c, a-d, b-d, c-d (the order of VEQ).
    std::vector<int> StraightVEQ(int a, int b, int c, int d, int property)
    {
        std::vector<int> veq = {a, b, c, d};
        int const edges[6][2] = {{a, b}, {b, c}, {a, c}, {a, d}, {b, d}, {c, d}};
        for (auto const& e : edges)
            veq.push_back(AddMidpoint(e[0], e[1]));
        veq.push_back(property);
        return veq;
    }

    // Creates the high-order nodes of the tetrahedron with these corners.
    void Create(int a, int b, int c, int d)
    {
        int ids[4] = {a, b, c, d};
        modeler->CreateHONodes(ids);
    }

    // The canonical node lists of a tetrahedron and of a triangle, high-order nodes included.
    std::vector<int> Volume(int a, int b, int c, int d)
    {
        int ids[4] = {a, b, c, d};
        std::vector<int> list;
        modeler->PushHONodesOnVolume(ids, list);
        return list;
    }

    std::vector<int> Surface(int a, int b, int c)
    {
        int ids[3] = {a, b, c};
        std::vector<int> list;
        modeler->PushHONodesOnSurface(ids, list);
        return list;
    }

    // Runs a build start with its console lines swallowed.
    void StartBuild()
    {
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        try
        {
            modeler->IniBuilding();
        }
        catch (...)
        {
            std::cout.rdbuf(old);
            throw;
        }
        std::cout.rdbuf(old);
    }

    std::ostringstream sink;
};

// Captures standard output while alive.
struct CoutCapture
{
    std::ostringstream text;
    std::streambuf* old;
    CoutCapture() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    std::string str() const { return text.str(); }
};

// Captures standard error while alive.
struct CerrCapture
{
    std::ostringstream text;
    std::streambuf* old;
    CerrCapture() : old(std::cerr.rdbuf(text.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old); }
    std::string str() const { return text.str(); }
};

#endif
