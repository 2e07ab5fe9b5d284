// Far-field and impedance (Robin) boundary triangles: the block-diagonal surface mass matrix that
// both families add to the system.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "elements/FarField_1st.h"
#include "elements/FarField_2nd.h"
#include "elements/FarField_2ndQ.h"
#include "elements/FarField_3th.h"
#include "elements/FarField_4th.h"
#include "elements/GenericRobin_1st.h"
#include "elements/GenericRobin_2nd.h"
#include "elements/GenericRobin_2ndQ.h"
#include "elements/GenericRobin_3th.h"
#include "elements/GenericRobin_4th.h"
#include "surface_test_support.h"

using namespace SurfaceTest;

namespace {

const double kAdmittance = 0.002654418729435016; // sqrt(eps0/mu0)
const double kOmega = 2.0 * M_PI * 1.0e9;

// Builds the far-field classes without a property set, so their matrix depends only on the node
// positions and on the frequency set later in FarFieldMatrix. Any kind not listed in the switch
// falls to the fourth-order class.
boost::shared_ptr<Oxlume::Element> MakeFarField(Kind kind, Case& c)
{
    switch (kind) {
    case First: return MakeElementWithoutProperties<Oxlume::FarField_1st>(c);
    case Second: return MakeElementWithoutProperties<Oxlume::FarField_2nd>(c);
    case SecondCurved: return MakeElementWithoutProperties<Oxlume::FarField_2ndQ>(c);
    case Third: return MakeElementWithoutProperties<Oxlume::FarField_3th>(c);
    default: return MakeElementWithoutProperties<Oxlume::FarField_4th>(c);
    }
}

// The Robin classes are built with a property set because they read their coefficient from the
// COMPLEX_IBC vector. As with MakeFarField, the default branch stands for Fourth.
boost::shared_ptr<Oxlume::Element> MakeRobin(Kind kind, Case& c)
{
    switch (kind) {
    case First: return MakeElement<Oxlume::GenericRobin_1st>(c);
    case Second: return MakeElement<Oxlume::GenericRobin_2nd>(c);
    case SecondCurved: return MakeElement<Oxlume::GenericRobin_2ndQ>(c);
    case Third: return MakeElement<Oxlume::GenericRobin_3th>(c);
    default: return MakeElement<Oxlume::GenericRobin_4th>(c);
    }
}

// The frequency is set on the element after construction and before GetStiffMatrix. The scaling
// test relies on this ordering: omega = 0 gives an all-zero matrix, and doubling omega doubles
// every entry.
ComplexMatrix FarFieldMatrix(Kind kind, Case& c, double omega)
{
    boost::shared_ptr<Oxlume::Element> e = MakeFarField(kind, c);
    e->SetFrequency(omega);
    ComplexMatrix K;
    e->GetStiffMatrix(K);
    return K;
}

// A fresh element is built on each call. An absent, empty or one-value coefficient surfaces as
// std::invalid_argument from inside this call, which is what the refusal test catches.
ComplexMatrix RobinMatrix(Kind kind, Case& c)
{
    ComplexMatrix K;
    MakeRobin(kind, c)->GetStiffMatrix(K);
    return K;
}

// kUnitFace lies in z = 0 with area 1/2, which the closed forms in ExpectUnitFaceMatrix assume.
// kSkewFace has edge cross product (0.21, -0.73, 1.06), so no normal component vanishes.
const Vec3 kUnitFace[3] = {{{0.0, 0.0, 0.0}}, {{1.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0}}};
const Vec3 kSkewFace[3] = {{{0.1, 0.2, 0.3}}, {{1.3, 0.4, 0.2}}, {{0.2, 1.1, 0.9}}};

// The area is half the length of the cross product of the two edges from P[0], so it ignores
// orientation. For example, kUnitFace gives 0.5 * |(0, 0, 1)| = 0.5.
double FaceArea(Vec3 const P[3])
{
    double u[3], v[3];
    for (int a = 0; a < 3; ++a) {
        u[a] = P[1][a] - P[0][a];
        v[a] = P[2][a] - P[0][a];
    }
    double const cx = u[1] * v[2] - u[2] * v[1];
    double const cy = u[2] * v[0] - u[0] * v[2];
    double const cz = u[0] * v[1] - u[1] * v[0];
    return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

// The first-order closed form on the unit face: -coefficient/12 on the diagonal of each block,
// -coefficient/24 elsewhere in the blocks, zero outside them.
void ExpectUnitFaceMatrix(ComplexMatrix const& K, Complex coefficient)
{
    // Three corner nodes times three field components give 9 rows, so each component block here is
    // 3 by 3.
    ASSERT_EQ(K.RowCount(), 9u);
    ASSERT_EQ(K.ColumnCount(), 9u);
    for (unsigned r = 0; r < 9; ++r)
        for (unsigned c = 0; c < 9; ++c) {
            Complex expected(0.0, 0.0);
            // With n = 3, r / 3 names the component of row r. The linear mass matrix A/6 on the
            // diagonal and A/12 off it, with A = 1/2, yields the 1/12 and 1/24 expected here.
            if (r / 3 == c / 3)
                expected = -coefficient / (r == c ? 12.0 : 24.0);
            // The tolerance scales with |coefficient|, so the check stays relative whatever size
            // the admittance or Robin value has.
            EXPECT_NEAR(K(r, c).real(), expected.real(), 1e-14 * std::abs(coefficient)) << r << "," << c;
            EXPECT_NEAR(K(r, c).imag(), expected.imag(), 1e-14 * std::abs(coefficient)) << r << "," << c;
        }
}

// Structure shared by both families: diag(M, M, M), exactly symmetric, zero outside the blocks.
void ExpectBlockDiagonal(ComplexMatrix const& K, unsigned n)
{
    ASSERT_EQ(K.RowCount(), 3 * n);
    ASSERT_EQ(K.ColumnCount(), 3 * n);
    for (unsigned r = 0; r < 3 * n; ++r)
        for (unsigned c = 0; c < 3 * n; ++c) {
            // Symmetry is checked with exact equality, not a tolerance: the mirrored entry must be
            // the very same double.
            EXPECT_EQ(K(r, c), K(c, r));
            // In the component-major layout r / n is the component of row r, and different
            // components never couple.
            if (r / n != c / n) {
                EXPECT_EQ(K(r, c), Complex(0.0, 0.0));
            }
        }
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j) {
            // All three diagonal blocks must be the same scalar mass matrix, compared bit for bit.
            EXPECT_EQ(K(i, j), K(n + i, n + j));
            EXPECT_EQ(K(i, j), K(2 * n + i, 2 * n + j));
        }
}

} // namespace

TEST(FarFieldElement, UnitFaceFirstOrderClosedForm)
{
    Case c;
    c.AddNodes(TriangleNodes(1, kUnitFace));
    // The coefficient j omega Y makes each unit-face diagonal entry -j omega Y / 12.
    ExpectUnitFaceMatrix(FarFieldMatrix(First, c, kOmega), Complex(0.0, kOmega * kAdmittance));
}

// Every class integrates 1 and x^2 over the face exactly: sum_ij M_ij = -j w Y A and
// sum_ij x_i x_j M_ij = -j w Y int x^2 dS, the nodal values of x being exact at every order.
TEST(FarFieldElement, EveryClassIntegratesAreaAndSecondMomentExactly)
{
    double const A = FaceArea(kSkewFace);
    double const x0 = kSkewFace[0][0], x1 = kSkewFace[1][0], x2 = kSkewFace[2][0];
    // This is the exact integral of x^2 over a triangle: A/6 times the sum of the squared corner x
    // values and their pairwise products.
    double const secondMoment = A / 6.0 * (x0 * x0 + x1 * x1 + x2 * x2 + x0 * x1 + x1 * x2 + x0 * x2);
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Case c;
        c.AddNodes(TriangleNodes(ShapeOrder(kind), kSkewFace));
        unsigned const n = static_cast<unsigned>(c.nodes.size());
        ComplexMatrix const K = FarFieldMatrix(kind, c, kOmega);
        ExpectBlockDiagonal(K, n);
        Complex total(0.0, 0.0), moment(0.0, 0.0);
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = 0; j < n; ++j) {
                // Far-field entries are purely imaginary, being -j omega Y times a real mass
                // matrix.
                EXPECT_EQ(K(i, j).real(), 0.0);
                total += K(i, j);
                // x^T M x equals the integral of x^2 only because every order's nodal values
                // reproduce x exactly.
                moment += (*c.nodes[i])[0] * (*c.nodes[j])[0] * K(i, j);
            }
        double const scale = kOmega * kAdmittance;
        EXPECT_NEAR(total.imag(), -scale * A, 1e-12 * scale * A);
        EXPECT_NEAR(moment.imag(), -scale * secondMoment, 1e-12 * scale * secondMoment);
    }
}

TEST(FarFieldElement, ReversedFaceOnlyPermutesRowsAndColumns)
{
    // Swapping corners 1 and 2 reverses the face orientation while keeping the same point set.
    Vec3 const reversed[3] = {kSkewFace[0], kSkewFace[2], kSkewFace[1]};
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Case a, b;
        a.AddNodes(TriangleNodes(ShapeOrder(kind), kSkewFace));
        b.AddNodes(TriangleNodes(ShapeOrder(kind), reversed));
        unsigned const n = static_cast<unsigned>(a.nodes.size());
        // Node p of the reversed list sits where node perm[p] of the original list sits.
        std::vector<unsigned> perm(n, n);
        for (unsigned p = 0; p < n; ++p)
            for (unsigned q = 0; q < n; ++q) {
                double d = 0.0;
                for (int x = 0; x < 3; ++x)
                    d += std::fabs((*b.nodes[p])[x] - (*a.nodes[q])[x]);
                // Nodes are matched by summed coordinate distance, since distinct nodes on this
                // face lie much farther apart than 1e-12.
                if (d < 1e-12)
                    perm[p] = q;
            }
        ComplexMatrix const Ka = FarFieldMatrix(kind, a, kOmega);
        ComplexMatrix const Kb = FarFieldMatrix(kind, b, kOmega);
        for (unsigned p = 0; p < n; ++p) {
            ASSERT_LT(perm[p], n);
            for (unsigned q = 0; q < n; ++q)
                EXPECT_NEAR(Kb(p, q).imag(), Ka(perm[p], perm[q]).imag(), 1e-13 * MaxAbs(Ka));
        }
    }
}

TEST(FarFieldElement, ScalesWithAreaAndFrequency)
{
    // Scaling every coordinate by 3 multiplies the area by 9, and the mass matrix is linear in the
    // area, which explains the factor 9 checked below.
    Vec3 scaled[3];
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 3; ++x)
            scaled[i][x] = 3.0 * kSkewFace[i][x];
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Case a, b;
        a.AddNodes(TriangleNodes(ShapeOrder(kind), kSkewFace));
        b.AddNodes(TriangleNodes(ShapeOrder(kind), scaled));
        ComplexMatrix const K1 = FarFieldMatrix(kind, a, kOmega);
        ComplexMatrix const K9 = FarFieldMatrix(kind, b, kOmega);
        ComplexMatrix const K2w = FarFieldMatrix(kind, a, 2.0 * kOmega);
        for (unsigned i = 0; i < K1.RowCount(); ++i)
            for (unsigned j = 0; j < K1.ColumnCount(); ++j) {
                EXPECT_NEAR(K9(i, j).imag(), 9.0 * K1(i, j).imag(), 1e-13 * MaxAbs(K9));
                EXPECT_NEAR(K2w(i, j).imag(), 2.0 * K1(i, j).imag(), 1e-13 * MaxAbs(K2w));
            }
        // Zero frequency must give an exactly zero matrix, not just a small one.
        EXPECT_EQ(MaxAbs(FarFieldMatrix(kind, a, 0.0)), 0.0);
    }
}

// On a flat face with midpoint edge nodes the curved class's Jacobian is the constant D; moving
// an edge node off its edge changes only the curved class.
TEST(FarFieldElement, CurvedClassMatchesStraightOnFlatFaceAndFollowsCurvedEdges)
{
    Case flat;
    flat.AddNodes(TriangleNodes(2, kSkewFace));
    // TriangleNodes(2, ...) puts the edge nodes at midpoints, so both second-order classes see the
    // same flat geometry.
    ComplexMatrix const straight = FarFieldMatrix(Second, flat, kOmega);
    ComplexMatrix const curved = FarFieldMatrix(SecondCurved, flat, kOmega);
    EXPECT_LT(MaxDifference(straight, curved), 1e-13 * MaxAbs(straight));

    for (Kind kind : {Second, SecondCurved, Third, Fourth}) {
        SCOPED_TRACE(KindName(kind));
        Case a, b;
        std::vector<Vec3> nodes = TriangleNodes(ShapeOrder(kind), kSkewFace);
        a.AddNodes(nodes);
        // Node 3 is the first node after the three corners. Lifting it by 0.2 in z bends only the
        // geometry the curved class uses, while the other classes read the corners alone.
        nodes[3][2] += 0.2; // first edge node, lifted off the face
        b.AddNodes(nodes);
        double const change = MaxDifference(FarFieldMatrix(kind, a, kOmega), FarFieldMatrix(kind, b, kOmega));
        if (kind == SecondCurved) {
            // The 1e-3 relative threshold keeps a change caused only by rounding from passing as a
            // geometric effect.
            EXPECT_GT(change, 1e-3 * MaxAbs(FarFieldMatrix(kind, a, kOmega)));
        } else {
            EXPECT_EQ(change, 0.0);
        }
    }
}

TEST(FarFieldElement, NeedsNoPropertySetAndGivesComponentMajorIds)
{
    Case c;
    c.AddNodes(TriangleNodes(2, kSkewFace));
    boost::shared_ptr<Oxlume::Element> e = MakeFarField(Second, c);
    // The vector starts with 40 entries to show that GetEquationIdVector resizes it to 3n = 18 for
    // six nodes.
    Oxlume::Vector<int> ids(40, -1);
    e->GetEquationIdVector(ids);
    ASSERT_EQ(ids.size(), 18u);
    for (unsigned i = 0; i < 6; ++i) {
        // The ids are component-major: Dof 0 of every node first, then Dof 1, then Dof 2.
        EXPECT_EQ(ids[i], static_cast<int>(c.nodes[i]->GetDof(0)->EquationId()));
        EXPECT_EQ(ids[6 + i], static_cast<int>(c.nodes[i]->GetDof(1)->EquationId()));
        EXPECT_EQ(ids[12 + i], static_cast<int>(c.nodes[i]->GetDof(2)->EquationId()));
    }
    Oxlume::Vector<Complex> rhs;
    // The far-field classes add no right-hand side, so the residual comes back with no entries.
    e->GetResidualVector(rhs);
    EXPECT_TRUE(rhs.empty());
}

TEST(GenericRobinElement, UnitFaceFirstOrderClosedForm)
{
    Case c;
    c.AddNodes(TriangleNodes(1, kUnitFace));
    c.SetVector(Oxlume::COMPLEX_IBC, {2.5, -1.5, 99.0}); // the third value is ignored
    // The first two COMPLEX_IBC values become the real and imaginary parts of the coefficient.
    ExpectUnitFaceMatrix(RobinMatrix(First, c), Complex(2.5, -1.5));
}

TEST(GenericRobinElement, EqualsFarFieldForTheFreeSpaceAdmittance)
{
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Case c;
        c.AddNodes(TriangleNodes(ShapeOrder(kind), kSkewFace));
        // The coefficient {0, omega Y} equals j omega Y, the far-field factor, so the two families
        // must agree to within rounding.
        c.SetVector(Oxlume::COMPLEX_IBC, {0.0, kOmega * kAdmittance});
        ComplexMatrix const robin = RobinMatrix(kind, c);
        ComplexMatrix const farField = FarFieldMatrix(kind, c, kOmega);
        ExpectBlockDiagonal(robin, static_cast<unsigned>(c.nodes.size()));
        EXPECT_LT(MaxDifference(robin, farField), 1e-14 * MaxAbs(farField));
    }
}

TEST(GenericRobinElement, RealCoefficientGivesRealMatrixLinearInGamma)
{
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Case a, b;
        a.AddNodes(TriangleNodes(ShapeOrder(kind), kSkewFace));
        b.AddNodes(TriangleNodes(ShapeOrder(kind), kSkewFace));
        // A real gamma must give an exactly real matrix, and raising gamma from 3 to 6 must double
        // every real entry.
        a.SetVector(Oxlume::COMPLEX_IBC, {3.0, 0.0});
        b.SetVector(Oxlume::COMPLEX_IBC, {6.0, 0.0});
        ComplexMatrix const K3 = RobinMatrix(kind, a);
        ComplexMatrix const K6 = RobinMatrix(kind, b);
        for (unsigned i = 0; i < K3.RowCount(); ++i)
            for (unsigned j = 0; j < K3.ColumnCount(); ++j) {
                EXPECT_EQ(K3(i, j).imag(), 0.0);
                EXPECT_NEAR(K6(i, j).real(), 2.0 * K3(i, j).real(), 1e-14 * MaxAbs(K6));
            }
    }
}

TEST(GenericRobinElement, RefusesMissingOrShortCoefficientAndMissingPropertySet)
{
    struct Entry {
        const char* label;
        int values; // -1: not stored
    } const entries[] = {{"absent", -1}, {"empty", 0}, {"one value", 1}};
    for (Entry const& entry : entries) {
        SCOPED_TRACE(entry.label);
        Case c;
        c.AddNodes(TriangleNodes(1, kUnitFace));
        // A value of -1 leaves COMPLEX_IBC unset, so the absent case tests a missing key. All
        // three cases expect "needs 2", whereas the source classes accept a single value.
        if (entry.values == 0)
            c.SetVector(Oxlume::COMPLEX_IBC, {});
        else if (entry.values == 1)
            c.SetVector(Oxlume::COMPLEX_IBC, {1.0});
        try {
            RobinMatrix(First, c);
            ADD_FAILURE() << "no exception";
        } catch (std::invalid_argument const& error) {
            std::string const what = error.what();
            // The message must name the key in quotes and the number of values it requires.
            EXPECT_NE(what.find("\"cIBC\""), std::string::npos) << what;
            EXPECT_NE(what.find("needs 2"), std::string::npos) << what;
        }
    }
    Case c;
    c.AddNodes(TriangleNodes(1, kUnitFace));
    // Built without a property set, the Robin class refuses construction, whereas the far-field
    // classes are always built that way.
    EXPECT_THROW(MakeElementWithoutProperties<Oxlume::GenericRobin_1st>(c), std::invalid_argument);
}
