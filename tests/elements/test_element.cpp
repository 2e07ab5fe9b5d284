/*
 * Checks the physical constants declared with the element base class, then builds a bare Element
 * on three nodes and checks that each virtual hook leaves its output empty or untouched, or
 * returns zero. The derived constants must equal the square roots of the product and quotient bit
 * for bit.
 */
#include <complex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "elements/element.h"
#include "element_fixture.h"

using namespace Oxlume;

TEST(ElementConstants, ExactLiteralsAndDerivedRoots)
{
    // EXPECT_EQ on doubles is deliberate: each constant must be exactly this literal, so a literal
    // that rounds to a neighbouring double fails.
    EXPECT_EQ(VACUUM_PERMITTIVITY, 8.8541878176e-12);
    EXPECT_EQ(VACUUM_PERMEABILITY, 1.2566370614359173e-6);
    EXPECT_EQ(INVERSE_LIGHT_SPEED, 3.33564095197768e-9);
    EXPECT_EQ(VACUUM_ADMITTANCE, 0.002654418729435016);
    EXPECT_EQ(PI_CONSTANT, 3.141592653589793);
    EXPECT_EQ(TWO_PI_CONSTANT, 6.283185307179586);
    // The derived values are the correctly rounded roots of the product and quotient.
    EXPECT_EQ(INVERSE_LIGHT_SPEED, std::sqrt(VACUUM_PERMITTIVITY * VACUUM_PERMEABILITY));
    EXPECT_EQ(VACUUM_ADMITTANCE, std::sqrt(VACUUM_PERMITTIVITY / VACUUM_PERMEABILITY));
}

TEST(ElementBase, DefaultsDoNothing)
{
    ElementTest::TestModel m;
    Element::NodesArrayType nodes;
    nodes.push_back(m.AddNode(0, 0, 0));
    nodes.push_back(m.AddNode(1, 0, 0));
    nodes.push_back(m.AddNode(0, 1, 0));
    // The Properties pointer is empty, so every default below must run without material data; the
    // node array is passed by address, and GetNodes must return that same address.
    Element element(boost::shared_ptr<Properties>(), &nodes);

    Matrix<std::complex<double> > K;
    element.GetStiffMatrix(K);
    EXPECT_EQ(K.RowCount(), 0u);
    // The vector is prefilled with a nonzero value so the test can see that the default keeps both
    // its size and its contents.
    Vector<std::complex<double> > rhs(2, std::complex<double>(1.0, 2.0));
    element.GetResidualVector(rhs);
    ASSERT_EQ(rhs.size(), 2u);
    EXPECT_EQ(rhs[0], std::complex<double>(1.0, 2.0));
    Vector<int> ids;
    element.GetEquationIdVector(ids);
    EXPECT_TRUE(ids.empty());
    Vector<std::complex<double> > hx, hy, hz;
    element.CalculateDerivatives(hx, hy, hz);
    EXPECT_TRUE(hx.empty() && hy.empty() && hz.empty());
    element.SetFrequency(1.0);
    element.SetPeso(0.0);
    EXPECT_EQ(element.getPortNumber(), 0.0);
    EXPECT_EQ(element.getProjection(), std::complex<double>(0.0, 0.0));
    EXPECT_EQ(element.getNormalization(), std::complex<double>(0.0, 0.0));
    EXPECT_EQ(element.GetNodes(), &nodes);
    EXPECT_EQ(element.NumberOfNodes(), 3u);
}
