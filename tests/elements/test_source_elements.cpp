// Impressed-current source tetrahedra: the right-hand side j omega int N_i J dV of the uniform and
// the loop current.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "elements/JSource_1st.h"
#include "elements/JSource_2nd.h"
#include "elements/JSource_2ndQ.h"
#include "elements/JSource_3th.h"
#include "elements/JSource_4th.h"
#include "surface_test_support.h"

using namespace SurfaceTest;

namespace {

const double kOmega = 2.0 * M_PI * 1.0e8;
const Complex kJ(0.0, 1.0);

boost::shared_ptr<Oxlume::Element> MakeSource(Kind kind, Case& c)
{
    switch (kind) {
    case First: return MakeElement<Oxlume::JSource_1st>(c);
    case Second: return MakeElement<Oxlume::JSource_2nd>(c);
    case SecondCurved: return MakeElement<Oxlume::JSource_2ndQ>(c);
    case Third: return MakeElement<Oxlume::JSource_3th>(c);
    default: return MakeElement<Oxlume::JSource_4th>(c);
    }
}

Oxlume::Vector<Complex> Residual(Kind kind, Case& c)
{
    Oxlume::Vector<Complex> f(3, Complex(7.0, 7.0)); // stale entries must be replaced
    MakeSource(kind, c)->GetResidualVector(f);
    return f;
}

const Vec3 kUnitTetra[4] = {{{0.0, 0.0, 0.0}}, {{1.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0}}, {{0.0, 0.0, 1.0}}};
// Positively oriented, away from the y axis.
const Vec3 kSkewTetra[4] = {{{0.3, 0.1, 0.2}}, {{1.4, 0.3, 0.1}}, {{0.5, 1.2, 0.4}}, {{0.6, 0.5, 1.3}}};

double SignedVolume(Vec3 const P[4])
{
    double u[3], v[3], w[3];
    for (int a = 0; a < 3; ++a) {
        u[a] = P[1][a] - P[0][a];
        v[a] = P[2][a] - P[0][a];
        w[a] = P[3][a] - P[0][a];
    }
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
            u[2] * (v[0] * w[1] - v[1] * w[0])) / 6.0;
}

void BuildSource(Case& c, Kind kind, Vec3 const corners[4], std::initializer_list<double> S,
           std::initializer_list<double> loop)
{
    c.AddNodes(TetraNodes(ShapeOrder(kind), corners));
    c.m.Set(Oxlume::FREQUENCY, kOmega);
    c.SetVector(Oxlume::SINUSOIDAL_SURFACE_CURRENT, S);
    c.SetVector(Oxlume::COMPLEX_IBC, loop);
}

} // namespace

TEST(SourceElement, UnitTetrahedronUniformCurrent)
{
    struct Entry {
        double phase;
        Complex expected;
    } const entries[] = {{0.0, kJ * kOmega / 24.0}, {M_PI / 2.0, Complex(-kOmega / 24.0, 0.0)}};
    for (Entry const& entry : entries) {
        Case c;
        BuildSource(c, First, kUnitTetra, {1.0, entry.phase, 0.0, 0.0, 0.0, 0.0}, {0.0});
        Oxlume::Vector<Complex> const f = Residual(First, c);
        ASSERT_EQ(f.size(), 12u);
        for (unsigned i = 0; i < 12; ++i) {
            Complex const expected = i < 4 ? entry.expected : Complex(0.0, 0.0);
            EXPECT_NEAR(f[i].real(), expected.real(), 1e-13 * kOmega) << i;
            EXPECT_NEAR(f[i].imag(), expected.imag(), 1e-13 * kOmega) << i;
        }
    }
}

// The loop current on the unit tetrahedron: corners 0 and 2 lie on the y axis (no loop value),
// corner 1 = (1, 0, 0) carries alpha e_z and corner 3 = (0, 0, 1) carries -alpha e_x, spread by
// the closed-form mass matrix V/10, V/20 (V = 1/6).
TEST(SourceElement, UnitTetrahedronLoopCurrent)
{
    double const I0 = 2.0, phi0 = 0.4;
    Complex const alpha = kJ * kOmega * I0 * std::polar(1.0, phi0);
    Case c;
    BuildSource(c, First, kUnitTetra, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {I0, phi0});
    Oxlume::Vector<Complex> const f = Residual(First, c);
    for (unsigned i = 0; i < 4; ++i) {
        Complex const fx = -alpha * (i == 3 ? 1.0 / 60.0 : 1.0 / 120.0);
        Complex const fz = alpha * (i == 1 ? 1.0 / 60.0 : 1.0 / 120.0);
        EXPECT_LE(std::abs(f[i] - fx), 1e-13 * std::abs(alpha)) << i;
        EXPECT_EQ(f[4 + i], Complex(0.0, 0.0)) << i;
        EXPECT_LE(std::abs(f[8 + i] - fz), 1e-13 * std::abs(alpha)) << i;
    }
}

// Every class integrates the uniform current exactly: sum_i f_a[i] = j omega J_a V and
// sum_i x_i f_a[i] = j omega J_a V x_centroid.
TEST(SourceElement, EveryClassIntegratesTheUniformCurrentExactly)
{
    double const V = SignedVolume(kSkewTetra);
    double xc = 0.0;
    for (int i = 0; i < 4; ++i)
        xc += kSkewTetra[i][0] / 4.0;
    double const S[6] = {1.5, 0.3, -0.5, 1.1, 2.0, -2.0};
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        Case c;
        BuildSource(c, kind, kSkewTetra, {S[0], S[1], S[2], S[3], S[4], S[5]}, {0.0});
        Oxlume::Vector<Complex> const f = Residual(kind, c);
        unsigned const n = static_cast<unsigned>(c.nodes.size());
        ASSERT_EQ(f.size(), 3 * n);
        for (unsigned a = 0; a < 3; ++a) {
            Complex total(0.0, 0.0), moment(0.0, 0.0);
            for (unsigned i = 0; i < n; ++i) {
                total += f[a * n + i];
                moment += (*c.nodes[i])[0] * f[a * n + i];
            }
            Complex const density = kJ * kOmega * std::polar(S[2 * a], S[2 * a + 1]);
            EXPECT_LE(std::abs(total - density * V), 1e-12 * std::abs(density * V));
            EXPECT_LE(std::abs(moment - density * V * xc), 1e-12 * std::abs(density * V * xc));
        }
    }
}

// The loop current enters through its nodal values b_j = alpha (-z_j, 0, x_j)/r_j and the element
// mass matrix, so its entries add up to sum_j (int N_j dV) b_j, with int N_j dV read off the
// uniform current's right-hand side. A node on the y axis carries no loop value.
TEST(SourceElement, LoopCurrentUsesNodalDirectionsAndTheMassMatrix)
{
    double const I0 = 0.7, phi0 = -1.2;
    Complex const alpha = kJ * kOmega * I0 * std::polar(1.0, phi0);
    Vec3 const withAxisNode[4] = {{{0.0, 0.4, 0.0}}, {{2.0, 5.0, 0.0}}, {{0.5, 1.2, 0.9}}, {{-0.6, 0.5, 1.3}}};
    for (Vec3 const* corners : {kSkewTetra, withAxisNode})
        for (Kind kind : kAllKinds) {
            SCOPED_TRACE(KindName(kind));
            Case uniform, loop;
            BuildSource(uniform, kind, corners, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {0.0});
            BuildSource(loop, kind, corners, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {I0, phi0});
            Oxlume::Vector<Complex> const fu = Residual(kind, uniform);
            Oxlume::Vector<Complex> const fl = Residual(kind, loop);
            unsigned const n = static_cast<unsigned>(loop.nodes.size());
            Complex expected[3], total[3];
            for (unsigned j = 0; j < n; ++j) {
                Oxlume::Node const& X = *loop.nodes[j];
                double const r = std::sqrt(X[0] * X[0] + X[2] * X[2]);
                Complex const integral = fu[j] / (kJ * kOmega);
                if (r > 0.0) {
                    expected[0] += integral * alpha * (-X[2] / r);
                    expected[2] += integral * alpha * (X[0] / r);
                }
                for (unsigned a = 0; a < 3; ++a)
                    total[a] += fl[a * n + j];
            }
            EXPECT_EQ(total[1], Complex(0.0, 0.0));
            for (unsigned a : {0u, 2u})
                EXPECT_LE(std::abs(total[a] - expected[a]), 1e-12 * std::abs(alpha));
        }
    // The node at (2, 5, 0) carries alpha e_z whatever its distance from the axis and its y; the
    // node at (0, 3, 1) carries -alpha e_x; the other two lie on the axis.
    Vec3 const offAxis[4] = {{{0.0, 0.0, 0.0}}, {{2.0, 5.0, 0.0}}, {{0.0, 1.0, 0.0}}, {{0.0, 3.0, 1.0}}};
    Case c;
    BuildSource(c, First, offAxis, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {I0, phi0});
    Oxlume::Vector<Complex> const f = Residual(First, c);
    double const V = std::fabs(SignedVolume(offAxis));
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(f[i] - (-alpha) * V * (i == 3 ? 0.1 : 0.05)), 1e-13 * std::abs(alpha));
        EXPECT_LE(std::abs(f[8 + i] - alpha * V * (i == 1 ? 0.1 : 0.05)), 1e-13 * std::abs(alpha));
    }
}

// On a straight tetrahedron with midpoint edge nodes the curved class equals the straight one, in
// both orientations of the node order.
TEST(SourceElement, CurvedClassMatchesStraightInBothOrientations)
{
    Vec3 const reversed[4] = {kSkewTetra[1], kSkewTetra[0], kSkewTetra[2], kSkewTetra[3]};
    for (Vec3 const* corners : {kSkewTetra, reversed}) {
        Case straight, curved;
        BuildSource(straight, Second, corners, {1.0, 0.2, -2.0, 0.0, 0.5, 1.0}, {0.8, 0.3});
        BuildSource(curved, SecondCurved, corners, {1.0, 0.2, -2.0, 0.0, 0.5, 1.0}, {0.8, 0.3});
        Oxlume::Vector<Complex> const fs = Residual(Second, straight);
        Oxlume::Vector<Complex> const fq = Residual(SecondCurved, curved);
        double scale = 0.0;
        for (Complex const& v : fs)
            scale = std::max(scale, std::abs(v));
        EXPECT_LT(MaxDifference(fs, fq), 1e-12 * scale);
    }
}

TEST(SourceElement, NoCurrentGivesZerosAndNeedsOneLoopValue)
{
    for (Kind kind : kAllKinds) {
        Case c;
        BuildSource(c, kind, kSkewTetra, {0.0, 1.0, 0.0, 2.0, 0.0, 3.0}, {0.0});
        Oxlume::Vector<Complex> const f = Residual(kind, c);
        ASSERT_EQ(f.size(), 3 * c.nodes.size());
        for (Complex const& v : f)
            EXPECT_EQ(v, Complex(0.0, 0.0));
    }
}

TEST(SourceElement, RefusesShortCurrentDataAndMissingPropertySet)
{
    struct Entry {
        const char* label;
        std::function<void(Case&)> spoil;
        const char* name;
        const char* needs;
    } const entries[] = {
        {"short S", [](Case& c) { c.SetVector(Oxlume::SINUSOIDAL_SURFACE_CURRENT, {1.0, 0.0, 0.0, 0.0, 0.0}); },
         "\"S\"", "needs 6"},
        {"empty cIBC", [](Case& c) { c.SetVector(Oxlume::COMPLEX_IBC, {}); }, "\"cIBC\"", "needs 1"},
        {"loop without phase", [](Case& c) { c.SetVector(Oxlume::COMPLEX_IBC, {1.0}); }, "\"cIBC\"", "needs 2"},
    };
    for (Entry const& entry : entries) {
        SCOPED_TRACE(entry.label);
        Case c;
        BuildSource(c, First, kUnitTetra, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {0.0});
        entry.spoil(c);
        try {
            Residual(First, c);
            ADD_FAILURE() << "no exception";
        } catch (std::invalid_argument const& error) {
            std::string const what = error.what();
            EXPECT_NE(what.find(entry.name), std::string::npos) << what;
            EXPECT_NE(what.find(entry.needs), std::string::npos) << what;
        }
    }
    Case c;
    c.AddNodes(TetraNodes(1, kUnitTetra));
    EXPECT_THROW(MakeElementWithoutProperties<Oxlume::JSource_1st>(c), std::invalid_argument);
}

// The straight classes take their volume from the corners; the curved class follows its edge nodes.
TEST(SourceElement, EdgeNodeOffTheEdgeMovesOnlyTheCurvedClass)
{
    for (Kind kind : {Second, SecondCurved, Third, Fourth}) {
        SCOPED_TRACE(KindName(kind));
        std::vector<Vec3> nodes = TetraNodes(ShapeOrder(kind), kSkewTetra);
        Case a, b;
        a.AddNodes(nodes);
        nodes[4][1] += 0.1; // first edge node, moved off its edge
        b.AddNodes(nodes);
        for (Case* c : {&a, &b}) {
            c->m.Set(Oxlume::FREQUENCY, kOmega);
            c->SetVector(Oxlume::SINUSOIDAL_SURFACE_CURRENT, {1.0, 0.0, 2.0, 0.5, 0.0, 0.0});
            c->SetVector(Oxlume::COMPLEX_IBC, {0.0});
        }
        double const change = MaxDifference(Residual(kind, a), Residual(kind, b));
        if (kind == SecondCurved) {
            EXPECT_GT(change, 0.0);
        } else {
            EXPECT_EQ(change, 0.0);
        }
    }
}
