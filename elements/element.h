#ifndef OXLUME_ELEMENT_H
#define OXLUME_ELEMENT_H

#include <complex>
#include <cstddef>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/matrix.h"
#include "core/node.h"
#include "core/properties.h"
#include "core/vector.h"

namespace Oxlume {

// Physical constants of the element classes (SI units). The two derived values are the
// double-precision square roots of the product and of the quotient of the two vacuum constants.
const double VACUUM_PERMITTIVITY = 8.8541878176e-12;            // epsilon0, F/m
const double VACUUM_PERMEABILITY = 1.2566370614359173e-6;       // mu0 = 4 pi 1e-7, H/m
const double INVERSE_LIGHT_SPEED = 3.33564095197768e-9;         // 1/c = sqrt(epsilon0 mu0), s/m
const double VACUUM_ADMITTANCE = 0.002654418729435016;          // sqrt(epsilon0 / mu0), S
const double PI_CONSTANT = 3.141592653589793;
const double TWO_PI_CONSTANT = 6.283185307179586;

// One tetrahedron or boundary triangle of the model, seen through its node list and the material
// (or port) data of its property id. The Modeler creates an element inside one of its operations,
// asks it for equation ids, its element matrix, its right-hand side, the nodal magnetic field or
// a port projection, and drops it before the operation returns.
//
// Every operation is virtual and none is pure: the base class is a complete element that does
// nothing. The slot order below is fixed (slots 0 to 19).
//
// Equation ids are component-major: for n nodes, position i is cEx of node i, n + i is cEy of
// node i and 2n + i is cEz of node i; element matrices and right-hand sides use the same order.
// Output containers come in empty; an element sizes them to 3n itself, so entries it does not
// write stay zero.
//
// The destructor is not virtual: the owner holds every element through a shared pointer created
// from the concrete class, which destroys it through that class.
class Element {
public:
    typedef std::vector<boost::shared_ptr<Node> > NodesArrayType;

    // The property set may be empty (far-field elements read none). The node list belongs to the
    // caller and must outlive the element; it holds the nodes in canonical order.
    Element(boost::shared_ptr<Properties> const& rProperties, NodesArrayType* pNodes)
        : properties(rProperties), nodes(pNodes)
    {
    }

    ~Element() {}

    // slot 0: fills the 3n x 3n element matrix.
    virtual void GetStiffMatrix(Matrix<std::complex<double> >& rLeftHandSide) { (void)rLeftHandSide; }
    // slot 1: fills the 3n element right-hand side.
    virtual void GetResidualVector(Vector<std::complex<double> >& rRightHandSide) { (void)rRightHandSide; }
    // slot 2: fills the 3n equation ids, component-major.
    virtual void GetEquationIdVector(Vector<int>& rEquationIds) { (void)rEquationIds; }
    // slot 3: no class overrides it and nothing calls it.
    virtual void GetElementSystemSize() {}
    // slots 4 to 7: fixed-size matrix variants of the legacy first-order classes.
    virtual void GetStiffMatrix12x12(std::complex<double> (*pMatrix)[12]) { (void)pMatrix; }
    virtual void GetStiffMatrix9x9(std::complex<double> (*pMatrix)[9]) { (void)pMatrix; }
    virtual void GetStiffMatrix6x6(std::complex<double> (*pMatrix)[6]) { (void)pMatrix; }
    virtual void GetStiffMatrix4x4(std::complex<double> (*pMatrix)[4]) { (void)pMatrix; }
    // slot 8
    virtual void GetEquationIdVector(std::vector<int>& rEquationIds) { (void)rEquationIds; }
    // slot 9
    virtual void GetResidualVector(std::complex<double>* pRightHandSide) { (void)pRightHandSide; }
    // slot 10
    virtual void GetMagnitudeVector(std::complex<double>* pMagnitudes) { (void)pMagnitudes; }
    // slot 11: the component-major equation ids into a caller's array of 3n integers.
    virtual void GetEquationIdVector(int* pEquationIds) { (void)pEquationIds; }
    // slot 12: nodal magnetic field, one entry per node in each component vector.
    virtual void CalculateDerivatives(Vector<std::complex<double> >& rHx, Vector<std::complex<double> >& rHy,
                                      Vector<std::complex<double> >& rHz)
    {
        (void)rHx;
        (void)rHy;
        (void)rHz;
    }
    // slot 13
    virtual NodesArrayType* GetNodes() { return nodes; }
    // slot 14: the length of the caller's node list, whatever the class's node count.
    virtual std::size_t NumberOfNodes() { return nodes ? nodes->size() : 0; }
    // slot 15: angular frequency in rad/s (far-field classes store it).
    virtual void SetFrequency(double frequency) { (void)frequency; }
    // slot 16: regularisation switch of the volume classes (0.0 switches the divergence term off).
    virtual void SetPeso(double value) { (void)value; }
    // slots 17 to 19: port projection data.
    virtual double getPortNumber() { return 0.0; }
    virtual std::complex<double> getProjection() { return std::complex<double>(0.0, 0.0); }
    virtual std::complex<double> getNormalization() { return std::complex<double>(0.0, 0.0); }

protected:
    // Writes the component-major equation ids of the first n nodes of the node list into the
    // vector, resized to 3n: position i takes cEx of node i, n + i its cEy, 2n + i its cEz.
    void FillEquationIdVector(Vector<int>& rEquationIds, unsigned int n) const;

    // Raises std::invalid_argument, naming the class, when the element has no property set or its
    // node list holds fewer than n nodes: such an element cannot be computed.
    void CheckElementData(char const* className, unsigned int n, bool needsProperties) const;

    boost::shared_ptr<Properties> properties;
    NodesArrayType* nodes;
};

} // namespace Oxlume

#endif
