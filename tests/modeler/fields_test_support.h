#ifndef TIRVO_TESTS_MODELER_FIELDS_SUPPORT_H
#define TIRVO_TESTS_MODELER_FIELDS_SUPPORT_H

// Small meshes with nodal fields for the post-processing tests.

#include <functional>

#include "modeler_test_support.h"

typedef std::complex<double> cd;

struct FieldsFixture : public ModelerFixture
{
    typedef std::function<void(double, double, double, cd*)> FieldFunction;

    // Three tetrahedra around the corner (1, 0, 0): node 2 is in all of them.
    //   1 (0,0,0)  2 (1,0,0)  3 (0,1,0)  4 (0,0,1)  5 (1,1,1)
    void AddThreeTetrahedra()
    {
        AddNode(0, 0, 0);
        AddNode(1, 0, 0);
        AddNode(0, 1, 0);
        AddNode(0, 0, 1);
        AddNode(1, 1, 1);
        tetrahedra = {{1, 2, 3, 4}, {2, 3, 4, 5}, {1, 2, 4, 5}};
    }

    // Creates the high-order nodes of every tetrahedron at the current order.
    void CreateHighOrderNodes()
    {
        for (auto& t : tetrahedra)
            modeler->CreateHONodes(t.data());
    }

    // Sets cEx, cEy, cEz of every node from a function of its position.
    void SetElectricField(FieldFunction const& field)
    {
        for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
        {
            Oxlume::Node& node = *model->GetNodesArray()[i];
            cd e[3];
            field(node[0], node[1], node[2], e);
            (*model)(Oxlume::cEx, node) = e[0];
            (*model)(Oxlume::cEy, node) = e[1];
            (*model)(Oxlume::cEz, node) = e[2];
        }
    }

    // Sets a three-component vector value at every node.
    void SetEverywhere(Oxlume::Variable<Oxlume::Vector<double> > const& v, double x, double y, double z)
    {
        for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
            (*model)(v, *model->GetNodesArray()[i]) = Oxlume::Vector<double>({x, y, z});
    }

    Oxlume::Vector<double>& Vec(Oxlume::Variable<Oxlume::Vector<double> > const& v, int id)
    {
        return (*model)(v, NodeAt(id));
    }

    double& Scalar(Oxlume::Variable<double> const& v, int id) { return (*model)(v, NodeAt(id)); }

    std::vector<std::vector<int> > tetrahedra;
};

#endif
