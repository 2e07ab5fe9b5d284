// The fixed-size first-order element classes and their closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "elements/FarField_1st.h"
#include "elements/FarField_TIRVO.h"
#include "elements/J_Source_TIRVO.h"
#include "elements/RWPortTE10_TIRVO.h"
#include "elements/VolumeElement_TIRVO.h"
#include "surface_test_support.h"

using namespace SurfaceTest;

namespace {

// The legacy classes are checked against these constants, which differ from VACUUM_ADMITTANCE and
// INVERSE_LIGHT_SPEED in element.h by a relative 1e-5 or so; with the shared values, the 1e-14
// tolerances below would fail.
const double kLegacyAdmittance = 0.0026543905761357363;
const double kLegacyInverseLightSpeed = 3.335605573498403e-09;
const double kMu0 = 1.2566370614359173e-06;
const double kPi = 3.141592653589793;
const Complex kJ(0.0, 1.0);

const Vec3 kUnitFace[3] = {{{0.0, 0.0, 0.0}}, {{1.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0}}};
const Vec3 kUnitTetra[4] = {{{0.0, 0.0, 0.0}}, {{1.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0}}, {{0.0, 0.0, 1.0}}};

} // namespace

TEST(LegacyFarField, UnitFaceClosedFormAndZeroSource)
{
    double const omega = 2.0 * kPi * 1.0e9;
    Case c;
    c.AddNodes(TriangleNodes(1, kUnitFace));
    Oxlume::FarField_TIRVO element(boost::shared_ptr<Oxlume::Properties>(), &c.nodes);
    element.SetFrequency(omega);
    Complex K[9][9];
    element.GetStiffMatrix9x9(K);
    for (unsigned r = 0; r < 9; ++r)
        for (unsigned col = 0; col < 9; ++col) {
            double expected = 0.0;
            // Indices run component-major, as 3 * component + node, so r / 3 == col / 3 picks
            // entries of the same component. A unit face has area 1/2, which gives linear mass
            // entries of 1/12 on the diagonal and 1/24 off it, scaled by -omega times the
            // admittance and placed only on the imaginary part.
            if (r / 3 == col / 3)
                expected = -omega * kLegacyAdmittance / (r == col ? 12.0 : 24.0);
            EXPECT_EQ(K[r][col].real(), 0.0);
            EXPECT_NEAR(K[r][col].imag(), expected, 1e-14 * omega * kLegacyAdmittance);
        }
    Complex f[9];
    // Prefilled with ones so that the all-zero check shows the residual is written, not left as it
    // was.
    for (Complex& v : f)
        v = Complex(1.0, 1.0);
    element.GetResidualVector(f);
    for (Complex const& v : f)
        EXPECT_EQ(v, Complex(0.0, 0.0));

    // The raw equation ids are those of the live first-order class.
    int ids[9];
    // The fixed-array form fills nine ints, compared entry by entry with the Vector filled by
    // FarField_1st for the same nodes.
    element.GetEquationIdVector(ids);
    Oxlume::Vector<int> live;
    Oxlume::FarField_1st(boost::shared_ptr<Oxlume::Properties>(), &c.nodes).GetEquationIdVector(live);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(ids[i], live[i]);
}

TEST(LegacyCurrentSource, UnitTetrahedronUniformCurrentAndNodalField)
{
    double const omega = 3.0e8;
    Case c;
    c.AddNodes(TetraNodes(1, kUnitTetra));
    c.m.Set(Oxlume::FREQUENCY, omega);
    // The twelve entries are laid out as 4 * component + node. Each linear shape function
    // integrates to V/4 = 1/24 over the unit tetrahedron, so a unit current in the first slot
    // gives j omega / 24 in rows 0 to 3 (x) and zero in the rest.
    c.SetVector(Oxlume::SINUSOIDAL_SURFACE_CURRENT, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    // Only node 2 carries a field, so the magnitude vector must show it at 2, 6 and 10 (x, y, z of
    // node 2) and zeros elsewhere.
    c.m.SetField(*c.nodes[2], Complex(1.0, 2.0), Complex(3.0, 4.0), Complex(5.0, 6.0));
    Oxlume::J_Source_TIRVO element(c.m.properties, &c.nodes);
    EXPECT_DOUBLE_EQ(element.Calculate_Volume(), 1.0 / 6.0);
    Complex f[12];
    element.GetResidualVector(f);
    for (unsigned i = 0; i < 12; ++i) {
        Complex const expected = i < 4 ? kJ * omega / 24.0 : Complex(0.0, 0.0);
        EXPECT_LE(std::abs(f[i] - expected), 1e-14 * omega) << i;
    }
    Complex K[12][12];
    // The entry is seeded nonzero to show that the stiffness call overwrites the whole array with
    // zeros.
    K[3][5] = Complex(9.0, 9.0);
    element.GetStiffMatrix12x12(K);
    EXPECT_EQ(K[3][5], Complex(0.0, 0.0));

    Complex values[12];
    element.GetMagnitudeVector(values);
    EXPECT_EQ(values[2], Complex(1.0, 2.0));
    EXPECT_EQ(values[6], Complex(3.0, 4.0));
    EXPECT_EQ(values[10], Complex(5.0, 6.0));
    EXPECT_EQ(values[0], Complex(0.0, 0.0));

    // A three-entry current vector is refused when the residual is computed, even though the
    // element was built while the six-entry vector was in place.
    c.SetVector(Oxlume::SINUSOIDAL_SURFACE_CURRENT, {1.0, 0.0, 0.0});
    EXPECT_THROW(element.GetResidualVector(f), std::invalid_argument);
}

namespace {

// A rectangular port cross-section a x b in the plane z = 0 (r0 at the origin, width along x,
// field along y), tiled by strips of two triangles.
struct LegacyPort {
    double a = 0.02;
    double b = 0.01;
    double omega = 2.0 * kPi * 1.0e10;

    void Apply(Case& c, double port) const
    {
        c.m.Set(Oxlume::FREQUENCY, omega);
        // The first IBC value selects the port; only port 0 is driven (see ExcitationOfPortZero),
        // so ports 1 and 3 give zero right-hand sides.
        c.SetVector(Oxlume::COMPLEX_IBC, {port, 0.0});
        c.SetVector(Oxlume::COMPLEX_IBC_2o, {0.0, 0.0});
        c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, b, 0.0, a, 0.0, 0.0});
    }
    Complex C() const
    {
        // kc = pi / a; with a = 0.02, kc is about 157. At 10 GHz k0 is about 209.6 > kc, so C is
        // imaginary (propagating). At 5 GHz k0 is about 104.8 < kc, so C is real and negative
        // (evanescent).
        double const kc = kPi / a, k0 = omega * kLegacyInverseLightSpeed;
        return kc > k0 ? Complex(-std::sqrt(kc * kc - k0 * k0) / kMu0, 0.0)
                       : Complex(0.0, std::sqrt(k0 * k0 - kc * kc) / kMu0);
    }
};

} // namespace

TEST(LegacyRectangularPort, MatrixIsMinusCTimesTheMassMatrix)
{
    // Both frequencies are run so that each branch of C() is checked.
    for (double omega : {2.0 * kPi * 1.0e10, 2.0 * kPi * 5.0e9}) {
        LegacyPort port;
        port.omega = omega;
        Vec3 const face[3] = {{{0.002, 0.001, 0.0}}, {{0.012, 0.002, 0.0}}, {{0.004, 0.008, 0.0}}};
        Case c;
        c.AddNodes(TriangleNodes(1, face));
        port.Apply(c, 3.0);
        Oxlume::RWPortTE10_TIRVO element(c.m.properties, &c.nodes);
        Complex K[9][9];
        element.GetStiffMatrix9x9(K);
        // A is half the cross product of the edges (0.010, 0.001) and (0.002, 0.007): 0.5 * (7e-5
        // - 2e-6) = 3.4e-5.
        double const A = 0.5 * std::fabs(0.010 * 0.007 - 0.002 * 0.001);
        for (unsigned r = 0; r < 9; ++r)
            for (unsigned col = 0; col < 9; ++col) {
                Complex const expected =
                    r / 3 == col / 3 ? -port.C() * (r == col ? A / 6.0 : A / 12.0) : Complex(0.0, 0.0);
                EXPECT_LE(std::abs(K[r][col] - expected), 1e-12 * std::abs(port.C()) * A) << r << "," << col;
            }
        // Port 3 is not excited.
        Complex f[9];
        element.GetResidualVector(f);
        for (Complex const& v : f)
            EXPECT_EQ(v, Complex(0.0, 0.0));
    }
}

// The right-hand side sets its own coefficients up: on a fresh object it equals the one computed
// after the matrix. Over the whole cross-section it approaches the excitation of the live
// classes, -2 c nu (2ab/pi) in the field component, the mode being interpolated linearly.
TEST(LegacyRectangularPort, ExcitationOfPortZero)
{
    LegacyPort port;
    // 40 strips of two triangles tile the a by b section. The mode is interpolated linearly on
    // each, so the sum only approaches the exact value, hence the 1e-3 relative tolerance.
    int const strips = 40;
    Complex sum[3];
    for (int i = 0; i < strips; ++i) {
        double const x0 = port.a * i / strips, x1 = port.a * (i + 1) / strips;
        Vec3 const faces[2][3] = {{{{x0, 0.0, 0.0}}, {{x1, 0.0, 0.0}}, {{x1, port.b, 0.0}}},
                                  {{{x0, 0.0, 0.0}}, {{x1, port.b, 0.0}}, {{x0, port.b, 0.0}}}};
        for (auto const& face : faces) {
            Case c;
            c.AddNodes(TriangleNodes(1, face));
            port.Apply(c, 0.0);
            Complex fresh[9], after[9];
            // Built and queried before any stiffness call, so this checks that the residual sets
            // up its own coefficients; the equality with the second object's result is exact.
            Oxlume::RWPortTE10_TIRVO(c.m.properties, &c.nodes).GetResidualVector(fresh);
            Oxlume::RWPortTE10_TIRVO element(c.m.properties, &c.nodes);
            Complex K[9][9];
            element.GetStiffMatrix9x9(K);
            element.GetResidualVector(after);
            for (unsigned k = 0; k < 9; ++k) {
                EXPECT_EQ(fresh[k], after[k]);
                sum[k / 3] += fresh[k];
            }
        }
    }
    Complex const c = port.C();
    // Uses c.imag(): at the default 10 GHz the mode propagates, so C is purely imaginary with a
    // positive imaginary part.
    Complex const nu = -std::sqrt(2.0 * port.omega / (port.a * port.b)) / std::sqrt(c.imag());
    // 2ab/pi is the integral of sin(pi x / a) over the section: 2a/pi across the width, times b.
    Complex const expected = -2.0 * c * nu * (2.0 * port.a * port.b / kPi);
    EXPECT_LE(std::abs(sum[1] - expected), 1e-3 * std::abs(expected));
    EXPECT_EQ(sum[0], Complex(0.0, 0.0));
    EXPECT_EQ(sum[2], Complex(0.0, 0.0));
}

TEST(LegacyRectangularPort, RefusesDegenerateAndShortPortData)
{
    Case c;
    c.AddNodes(TriangleNodes(1, kUnitFace));
    LegacyPort().Apply(c, 0.0);
    Oxlume::RWPortTE10_TIRVO element(c.m.properties, &c.nodes);
    Complex K[9][9], f[9];
    c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.01, 0.0, 0.0, 0.0, 0.0}); // P3 = r0
    EXPECT_THROW(element.GetStiffMatrix9x9(K), std::invalid_argument);
    c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.0, 0.0, 0.02, 0.0, 0.0}); // P2 = r0
    EXPECT_THROW(element.GetResidualVector(f), std::invalid_argument);
    // A four-entry geometry vector is too short and is refused as well.
    c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.01, 0.0, 0.02});
    EXPECT_THROW(element.GetStiffMatrix9x9(K), std::invalid_argument);

    // Port 1 is not excited: nine zeros whatever the geometry.
    c.SetVector(Oxlume::COMPLEX_IBC, {1.0, 0.0});
    // This all-zero geometry would be degenerate, yet for an unexcited port the residual returns
    // zeros without throwing.
    c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    for (Complex& v : f)
        v = Complex(1.0, 1.0);
    element.GetResidualVector(f);
    for (Complex const& v : f)
        EXPECT_EQ(v, Complex(0.0, 0.0));
}

TEST(LegacyVolumeElement, UnitTetrahedronClosedFormAndOrientation)
{
    double const omega = 1.0e9, sigma = 0.5, epsilon = 2.0e-11, mu = 3.0e-6;
    Case c;
    c.AddNodes(TetraNodes(1, kUnitTetra));
    c.m.Set(Oxlume::FREQUENCY, omega);
    c.m.Set(Oxlume::IHL_ELECTRIC_CONDUCTIVITY, sigma);
    c.m.Set(Oxlume::IHL_ELECTRICAL_PERMITTIVITY, epsilon);
    c.m.Set(Oxlume::IHL_MAGNETIC_PERMEABILITY, mu);
    Oxlume::VolumeElement_TIRVO element(c.m.properties, &c.nodes);
    Complex K[12][12];
    element.GetStiffMatrix12x12(K);
    double const V = 1.0 / 6.0;
    // The mass term is omega^2 epsilon V + j omega sigma V. Linear tetrahedron mass factors are
    // 1/10 of it on the diagonal and 1/20 off it, for equal components only.
    Complex const mass(omega * omega * epsilon * V, omega * sigma * V);
    // Gradients: (-1, -1, -1), (1, 0, 0), (0, 1, 0), (0, 0, 1).
    auto expectNear = [](Complex a, Complex b) { EXPECT_LE(std::abs(a - b), 1e-12 * std::abs(b)) << a << " " << b; };
    // The stiffness part for equal components is V/mu times the dot product of the gradients: 3
    // for node 0 with itself, -1 for nodes 1 and 0, and 0 for nodes 2 and 1.
    expectNear(K[0][0], (V / mu) * 3.0 - mass / 10.0);      // x of node 0 with itself
    expectNear(K[1][0], (V / mu) * -1.0 - mass / 20.0);     // x of node 1 with x of node 0
    expectNear(K[4 + 2][4 + 1], Complex(0.0, 0.0) - mass / 20.0); // y of node 2 with y of node 1
    expectNear(K[1][4 + 2], Complex(V / mu, 0.0));          // x of node 1, y of node 2
    expectNear(K[4 + 2][1], Complex(V / mu, 0.0));          // y of node 2, x of node 1: symmetric
    Complex f[12];
    element.GetResidualVector(f);
    for (Complex const& v : f)
        EXPECT_EQ(v, Complex(0.0, 0.0));

    // Reversing the orientation (exchanging corners 1 and 2) only permutes rows and columns.
    Vec3 const swapped[4] = {kUnitTetra[0], kUnitTetra[2], kUnitTetra[1], kUnitTetra[3]};
    Case s;
    s.AddNodes(TetraNodes(1, swapped));
    s.m.Set(Oxlume::FREQUENCY, omega);
    s.m.Set(Oxlume::IHL_ELECTRIC_CONDUCTIVITY, sigma);
    s.m.Set(Oxlume::IHL_ELECTRICAL_PERMITTIVITY, epsilon);
    s.m.Set(Oxlume::IHL_MAGNETIC_PERMEABILITY, mu);
    Complex Ks[12][12];
    Oxlume::VolumeElement_TIRVO(s.m.properties, &s.nodes).GetStiffMatrix12x12(Ks);
    // Index 4 * component + node. Row 1 of Ks (x of new node 1, the old node 2) must match row 2
    // of K.
    unsigned const perm[4] = {0, 2, 1, 3};
    for (unsigned r = 0; r < 12; ++r)
        for (unsigned col = 0; col < 12; ++col) {
            Complex const original = K[4 * (r / 4) + perm[r % 4]][4 * (col / 4) + perm[col % 4]];
            EXPECT_LE(std::abs(Ks[r][col] - original), 1e-12 * std::abs(K[0][0]));
        }

    // The expected entries divide by mu, so a zero permeability must be refused with
    // invalid_argument.
    s.m.Set(Oxlume::IHL_MAGNETIC_PERMEABILITY, 0.0);
    EXPECT_THROW(Oxlume::VolumeElement_TIRVO(s.m.properties, &s.nodes).GetStiffMatrix12x12(Ks),
                 std::invalid_argument);
}
