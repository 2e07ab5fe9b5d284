#ifndef TIRVO_TESTS_ELEMENT_FIXTURE_H
#define TIRVO_TESTS_ELEMENT_FIXTURE_H

// Small model for element tests: nodes with numbered degrees of freedom and a property set.

#include <complex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/dof.h"
#include "core/model.h"
#include "core/node.h"
#include "core/properties.h"
#include "core/variables.h"
#include "elements/element.h"

namespace ElementTest {

struct TestModel {
    Oxlume::Model model;
    Oxlume::DofsContainerType dofs;
    boost::shared_ptr<Oxlume::Properties> properties;

    TestModel() : properties(new Oxlume::Properties(model)) {}

    // Adds a node at (x, y, z) whose cEx, cEy, cEz get the equation ids 3k, 3k + 1, 3k + 2
    // (k = the node's index).
    boost::shared_ptr<Oxlume::Node> AddNode(double x, double y, double z)
    {
        int const id = static_cast<int>(model.GetNodesArray().size()) + 1;
        boost::shared_ptr<Oxlume::Node> node(new Oxlume::Node(id, x, y, z));
        model.AddNode(node);
        node->AddDofs(dofs);
        for (unsigned int s = 0; s < 3; ++s)
            node->GetDof(s)->SetEquationId(3 * (id - 1) + s);
        return node;
    }

    void Set(Oxlume::Variable<double> const& variable, double value)
    {
        properties->SetFunction(variable, boost::shared_ptr<Oxlume::PropertyFunction<double> >(
                                              new Oxlume::ConstantProperty<double>(value)));
    }

    // Vacuum-like material at angular frequency omega.
    void SetMaterial(double omega, double epsReal = 1.0, double epsImag = 0.0, double sigma = 0.0,
                     double muReal = 1.0, double muImag = 0.0)
    {
        Set(Oxlume::FREQUENCY, omega);
        Set(Oxlume::REAL_ELECTRIC_PERMITTIVITY, epsReal);
        Set(Oxlume::IMAG_ELECTRIC_PERMITTIVITY, epsImag);
        Set(Oxlume::IHL_ELECTRIC_CONDUCTIVITY, sigma);
        Set(Oxlume::REAL_MAGNETIC_PERMEABILITY, muReal);
        Set(Oxlume::IMAG_MAGNETIC_PERMEABILITY, muImag);
    }

    void SetField(Oxlume::Node const& node, std::complex<double> ex, std::complex<double> ey,
                  std::complex<double> ez)
    {
        model(Oxlume::cEx, node) = ex;
        model(Oxlume::cEy, node) = ey;
        model(Oxlume::cEz, node) = ez;
    }
};

} // namespace ElementTest

#endif
