// Rectangular-waveguide TE10 and coaxial TEM port triangles: mode coefficients, element matrix,
// excitation of port 0, projection, normalisation and the halving rule.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "elements/CoaxialPortTEM_1st.h"
#include "elements/CoaxialPortTEM_2nd.h"
#include "elements/CoaxialPortTEM_2ndQ.h"
#include "elements/CoaxialPortTEM_3th.h"
#include "elements/CoaxialPortTEM_4th.h"
#include "elements/RWPortTE10_1st.h"
#include "elements/RWPortTE10_2nd.h"
#include "elements/RWPortTE10_3th.h"
#include "elements/RWPortTE10_4th.h"
#include "surface_test_support.h"

using namespace SurfaceTest;

namespace {

// Tests the rectangular TE10 and coaxial TEM port triangle elements through one shared path. Each
// test places nodes on a face with Build or AddNodes, and writes the port data with a port
// struct's Apply. Where needed it then sets nodal fields with SetField. MakePort builds the
// element only after that data is in place, and Evaluate reads the matrix, right-hand side, port
// number, projection and normalisation. Several tests sum the projection and normalisation over
// faces that tile a whole cross-section and compare the sums with closed-form integrals. Others
// compare two cases that differ in one input.
const double kPi = 3.141592653589793;
// Reciprocal of the speed of light in s/m; the cut-off test multiplies an angular frequency by it
// to get the free-space wave number k0.
const double kInverseLightSpeed = 3.33564095197768e-9;
// Vacuum permittivity and permeability; their ratio gives the free-space wave impedance checked in
// the coaxial coefficient test.
const double kEps0 = 8.8541878176e-12;
const double kMu0 = 1.2566370614359173e-6;

// Chooses which element classes MakePort and Kinds draw from.
enum Family { Rectangular, Coaxial };

// Maps a Kind to its concrete class; for Rectangular any kind other than First, Second or Third,
// SecondCurved included, yields the fourth-order class.
boost::shared_ptr<Oxlume::Element> MakePort(Family family, Kind kind, Case& c)
{
    if (family == Rectangular) {
        switch (kind) {
        case First: return MakeElement<Oxlume::RWPortTE10_1st>(c);
        case Second: return MakeElement<Oxlume::RWPortTE10_2nd>(c);
        case Third: return MakeElement<Oxlume::RWPortTE10_3th>(c);
        default: return MakeElement<Oxlume::RWPortTE10_4th>(c);
        }
    }
    switch (kind) {
    case First: return MakeElement<Oxlume::CoaxialPortTEM_1st>(c);
    case Second: return MakeElement<Oxlume::CoaxialPortTEM_2nd>(c);
    case SecondCurved: return MakeElement<Oxlume::CoaxialPortTEM_2ndQ>(c);
    case Third: return MakeElement<Oxlume::CoaxialPortTEM_3th>(c);
    default: return MakeElement<Oxlume::CoaxialPortTEM_4th>(c);
    }
}

// The kinds each family offers; only the coaxial family has the curved second-order class, so
// loops over Kinds never build a rectangular SecondCurved.
std::vector<Kind> Kinds(Family family)
{
    if (family == Rectangular)
        return {First, Second, Third, Fourth};
    return {First, Second, SecondCurved, Third, Fourth};
}

// Rectangular port in the plane z = 0: r0 at the origin, width a along x (P3 = (a, 0, 0)), height
// b along y (P2 = (0, b, 0)); the TE10 field points along y.
struct RectangularPort {
    // Width 0.02 m and height 0.01 m, with omega for 10 GHz, which is above the TE10 cut-off of
    // this width.
    double a = 0.02;
    double b = 0.01;
    double omega = 2.0 * kPi * 1.0e10;

    // The port number goes in the first entry of COMPLEX_IBC; the remaining IBC entries hold r0,
    // here the origin. COMPLEX_NEUMANN_FLOW holds P2 = (0, b, 0) and then P3 = (a, 0, 0), so width
    // and height are the distances from r0 to P3 and P2.
    void Apply(Case& c, double port) const
    {
        c.m.Set(Oxlume::FREQUENCY, omega);
        c.SetVector(Oxlume::COMPLEX_IBC, {port, 0.0});
        c.SetVector(Oxlume::COMPLEX_IBC_2o, {0.0, 0.0});
        c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, b, 0.0, a, 0.0, 0.0});
    }
    // TE10 shape sin(pi x / a) along y, with x measured from the origin, which is r0 for this
    // port.
    Vec3 Mode(Vec3 const& x) const { return {{0.0, std::sin(kPi * x[0] / a), 0.0}}; }
};

// Coaxial port about the z axis through r0 = (0, 0, 0), in the plane z = 0.
struct CoaxialPort {
    // Inner radius a and outer radius b in metres, relative permittivity and permeability, and
    // omega for 3 GHz.
    double a = 0.5e-3;
    double b = 1.5e-3;
    double epsilonR = 2.2;
    double muR = 1.0;
    double omega = 2.0 * kPi * 3.0e9;

    void Apply(Case& c, double port) const
    {
        c.m.Set(Oxlume::FREQUENCY, omega);
        c.SetVector(Oxlume::COMPLEX_IBC, {port, 0.0});
        c.SetVector(Oxlume::COMPLEX_IBC_2o, {0.0, 0.0});
        // Coaxial data is four numbers: inner radius, outer radius, relative permittivity,
        // relative permeability.
        c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {a, b, epsilonR, muR});
    }
    // On the plane z = 0 this is the radial unit vector divided by the distance to the axis, the
    // TEM field shape; it is used only away from the axis.
    Vec3 Mode(Vec3 const& x) const
    {
        double const r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
        return {{x[0] / r2, x[1] / r2, x[2] / r2}};
    }
};

// A face of either port, away from r0.
const Vec3 kRectFace[3] = {{{0.004, 0.002, 0.0}}, {{0.013, 0.003, 0.0}}, {{0.006, 0.009, 0.0}}};
// Both faces lie inside their cross-sections: the rectangular one within 0..0.02 by 0..0.01, and
// the coaxial corners at radii of about 0.61, 1.43 and 1.30 mm, inside the 0.5 to 1.5 mm annulus.
const Vec3 kCoaxFace[3] = {{{0.6e-3, 0.1e-3, 0.0}}, {{1.4e-3, 0.3e-3, 0.0}}, {{0.7e-3, 1.1e-3, 0.0}}};

// portNumber is a double because the element reads it from the real part of a complex property, so
// fractional and non-finite values can reach it.
struct PortResults {
    ComplexMatrix K;
    Oxlume::Vector<Complex> f;
    Complex projection;
    Complex normalization;
    double portNumber;
};

// The element is constructed from the case as it stands, so every property and field must be set
// before this call.
PortResults Evaluate(Family family, Kind kind, Case& c)
{
    PortResults r;
    boost::shared_ptr<Oxlume::Element> e = MakePort(family, kind, c);
    e->GetStiffMatrix(r.K);
    e->GetResidualVector(r.f);
    r.portNumber = e->getPortNumber();
    r.projection = e->getProjection();
    r.normalization = e->getNormalization();
    return r;
}

// A case on the face, port data applied, every node holding the field field(x).
template <class Port>
void Build(Case& c, Port const& port, double portNumber, int order, Vec3 const face[3],
           std::function<Vec3(Vec3 const&)> const& field = nullptr)
{
    // Nodes are added first, because the field loop below needs them; the port data only sets
    // properties and so does not depend on the nodes.
    c.AddNodes(TriangleNodes(order, face));
    port.Apply(c, portNumber);
    if (field)
        for (auto const& node : c.nodes) {
            Vec3 const x = {{(*node)[0], (*node)[1], (*node)[2]}};
            Vec3 const E = field(x);
            c.m.SetField(*node, E[0], E[1], E[2]);
        }
}

// Splits the a by b rectangle into nx by ny cells and each cell into two counter-clockwise
// triangles along its diagonal, giving 2 nx ny faces. For example, nx = 3 and ny = 1 gives six
// faces, each column 2a/3... no, a/3 wide.
std::vector<std::array<Vec3, 3> > RectangleFaces(double a, double b, int nx, int ny)
{
    std::vector<std::array<Vec3, 3> > faces;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            double const x0 = a * i / nx, x1 = a * (i + 1) / nx;
            double const y0 = b * j / ny, y1 = b * (j + 1) / ny;
            faces.push_back({{{{x0, y0, 0.0}}, {{x1, y0, 0.0}}, {{x1, y1, 0.0}}}});
            faces.push_back({{{{x0, y0, 0.0}}, {{x1, y1, 0.0}}, {{x0, y1, 0.0}}}});
        }
    return faces;
}

// The bound scales with the expected value, so an expected zero passes only on exact equality.
void ExpectRelative(Complex actual, Complex expected, double tolerance)
{
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected)) << actual << " vs " << expected;
}

} // namespace

TEST(RectangularPortTE10, WorkedModeCoefficients)
{
    // The entries fit c = j beta / mu0 with beta = sqrt(k0^2 - (pi/a)^2), and nu = -sqrt(2 omega
    // mu0 / (beta a b)). At 10 GHz, k0 is about 209.58 and beta about 138.75 rad/m, giving c =
    // 1.1041e8 j and nu = -2385.5. At 5 GHz, k0 < pi/a, so beta is about 117.0 j; that makes c
    // negative real and nu complex with equal-sized parts.
    struct Entry {
        double omega;
        Complex c;
        Complex nu;
    } const entries[] = {
        {2.0 * kPi * 1.0e10, Complex(0.0, 1.104140000239e8), Complex(-2.385491439453e3, 0.0)},
        {2.0 * kPi * 5.0e9, Complex(-9.311786697343e7, 0.0), Complex(-1.298803436160e3, 1.298803436160e3)},
    };
    for (Entry const& entry : entries) {
        RectangularPort port;
        port.omega = entry.omega;
        Case c;
        Build(c, port, 0.0, 1, kRectFace);
        Oxlume::RWPortTE10_1st element(c.m.properties, &c.nodes);
        ExpectRelative(element.CalculateBetaMuCoef(), entry.c, 1e-11);
        ExpectRelative(element.CalculateN10(), entry.nu, 1e-11);
        EXPECT_DOUBLE_EQ(element.CalculateWidth(), 0.02);
        EXPECT_DOUBLE_EQ(element.CalculateHeight(), 0.01);
        double t[3], bh[3], r0[3];
        element.Calculate_t(t);
        element.Calculate_b(bh);
        element.Calculate_r0(r0);
        // r0 is the origin, t points along x to P3 and the b vector along y to P2; these values
        // are exact, so exact comparison is used.
        EXPECT_EQ(t[0], 1.0);
        EXPECT_EQ(bh[1], 1.0);
        EXPECT_EQ(t[1] + t[2] + bh[0] + bh[2] + r0[0] + r0[1] + r0[2], 0.0);
        // Half the cross product of the edges from the first corner, (0.009, 0.001) and (0.002,
        // 0.007).
        EXPECT_NEAR(element.CalculateArea(), 0.5 * (0.009 * 0.007 - 0.001 * 0.002), 1e-20);
    }
}

TEST(CoaxialPortTEM, ModeCoefficientsForTwoFillings)
{
    // Choosing a = 1 and b = e makes ln(b/a) = 1, so nu^2 reduces to the vacuum wave impedance
    // over 2 pi, about 59.96, and nu to about 7.743.
    CoaxialPort port;
    port.epsilonR = 1.0;
    port.a = 1.0;
    port.b = std::exp(1.0);
    Case vacuum;
    Build(vacuum, port, 0.0, 1, kCoaxFace);
    Oxlume::CoaxialPortTEM_1st e1(vacuum.m.properties, &vacuum.nodes);
    // The coefficient is j omega sqrt(eps0 epsR mu0 muR) / (mu0 muR); in vacuum that is j omega
    // over the wave impedance of about 376.73 ohm.
    ExpectRelative(e1.CalculateKMuCoef(), Complex(0.0, port.omega * 0.002654418729435016), 1e-15);
    Complex const nu1 = e1.CalculateNormalizationCoef();
    EXPECT_NEAR(nu1.real() * nu1.real(), std::sqrt(kMu0 / kEps0) / (2.0 * kPi), 1e-11);
    EXPECT_NEAR(nu1.real(), 7.743, 1e-3);
    EXPECT_EQ(nu1.imag(), 0.0);

    // Quadrupling epsR doubles the wave number and halves the wave impedance, so the coefficient
    // doubles and nu shrinks by sqrt(2).
    port.epsilonR = 4.0;
    Case filled;
    Build(filled, port, 0.0, 1, kCoaxFace);
    Oxlume::CoaxialPortTEM_1st e4(filled.m.properties, &filled.nodes);
    ExpectRelative(e4.CalculateKMuCoef(), 2.0 * e1.CalculateKMuCoef(), 1e-15);
    ExpectRelative(e4.CalculateNormalizationCoef(), nu1 / std::sqrt(2.0), 1e-15);
}

// On the unit face (D = 1) every diagonal block is -c/12 on its diagonal and -c/24 elsewhere.
TEST(PortElements, UnitFaceMatrixOfBothFamilies)
{
    // Area 1/2, so the linear mass matrix is 1/12 on its diagonal and 1/24 off it; each field
    // component gets its own 3 by 3 block of -c times that matrix.
    Vec3 const unit[3] = {{{0.0, 0.0, 0.0}}, {{1.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0}}};
    for (Family family : {Rectangular, Coaxial}) {
        SCOPED_TRACE(family == Rectangular ? "rectangular" : "coaxial");
        Case c;
        c.AddNodes(TriangleNodes(1, unit));
        c.m.Set(Oxlume::FREQUENCY, 2.0 * kPi * 1.0e10);
        // Port number 1, with r0 = (-1, -1, 0). For the rectangle, P2 = (-1, -0.99, 0) and P3 =
        // (-0.98, -1, 0), which again gives a width of 0.02 and a height of 0.01.
        c.SetVector(Oxlume::COMPLEX_IBC, {1.0, -1.0});
        c.SetVector(Oxlume::COMPLEX_IBC_2o, {-1.0, 0.0});
        if (family == Rectangular)
            c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {-1.0, -0.99, 0.0, -0.98, -1.0, 0.0});
        else
            c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.1, 0.3, 1.0, 1.0});
        PortResults const r = Evaluate(family, First, c);
        Complex coefficient;
        if (family == Rectangular)
            coefficient = Oxlume::RWPortTE10_1st(c.m.properties, &c.nodes).CalculateBetaMuCoef();
        else
            coefficient = Oxlume::CoaxialPortTEM_1st(c.m.properties, &c.nodes).CalculateKMuCoef();
        for (unsigned i = 0; i < 9; ++i)
            for (unsigned j = 0; j < 9; ++j) {
                // Rows and columns are ordered component-major, three nodes per component, so i /
                // 3 picks the component and components never couple.
                Complex const expected = (i / 3 == j / 3) ? -coefficient / (i == j ? 12.0 : 24.0) : Complex(0.0, 0.0);
                EXPECT_LE(std::abs(r.K(i, j) - expected), 1e-14 * std::abs(coefficient)) << i << "," << j;
            }
        for (unsigned i = 0; i < 9; ++i)
            EXPECT_EQ(r.f[i], Complex(0.0, 0.0)); // port 1: no excitation
    }
}

// Only the port numbered 0 is excited; the matrix does not depend on the port number.
TEST(PortElements, ExcitationOnlyOnPortZeroWithEqualMatrices)
{
    for (Family family : {Rectangular, Coaxial})
        for (Kind kind : Kinds(family)) {
            SCOPED_TRACE(std::string(family == Rectangular ? "rectangular " : "coaxial ") + KindName(kind));
            ComplexMatrix K0;
            // 0.0 comes first so that K0 is set before any comparison. -0.0 compares equal to 0.0
            // and so must also be excited. 2.5 checks that a fractional number is still not port
            // 0.
            for (double portNumber : {0.0, 1.0, 3.0, 2.5, -0.0}) {
                Case c;
                if (family == Rectangular)
                    Build(c, RectangularPort(), portNumber, ShapeOrder(kind), kRectFace);
                else
                    Build(c, CoaxialPort(), portNumber, ShapeOrder(kind), kCoaxFace);
                PortResults const r = Evaluate(family, kind, c);
                unsigned const n = static_cast<unsigned>(c.nodes.size());
                // The right-hand side holds three components for each node.
                ASSERT_EQ(r.f.size(), 3 * n);
                EXPECT_EQ(r.portNumber, portNumber);
                double norm = 0.0;
                for (Complex const& v : r.f)
                    norm += std::abs(v);
                if (portNumber == 0.0) {
                    EXPECT_GT(norm, 0.0);
                    K0 = r.K;
                } else {
                    EXPECT_EQ(norm, 0.0);
                    // The matrix must match port 0's bit for bit.
                    EXPECT_EQ(MaxDifference(r.K, K0), 0.0);
                }
            }
        }
}

// Over the whole waveguide cross-section the excitation adds up to -2 c nu int sin(pi x/a) dS
// = -2 c nu (2ab/pi) in the field (y) component and nothing in the others.
TEST(RectangularPortTE10, ExcitationIntegratesTheModeOverTheCrossSection)
{
    RectangularPort port;
    for (Kind kind : Kinds(Rectangular)) {
        SCOPED_TRACE(KindName(kind));
        Complex sum[3];
        Complex cnu;
        // Three columns of two triangles cover the whole 0.02 by 0.01 section, so the y sums
        // should equal b times the integral of sin(pi x / a) over 0..a, which is 2a/pi.
        for (auto const& face : RectangleFaces(port.a, port.b, 3, 1)) {
            Case c;
            Build(c, port, 0.0, ShapeOrder(kind), face.data());
            PortResults const r = Evaluate(Rectangular, kind, c);
            unsigned const n = static_cast<unsigned>(c.nodes.size());
            // The right-hand side is component-major, entry a * n + i for component a at node i.
            for (unsigned a = 0; a < 3; ++a)
                for (unsigned i = 0; i < n; ++i)
                    sum[a] += r.f[a * n + i];
            Oxlume::RWPortTE10_1st e(c.m.properties, &c.nodes);
            // All faces share the same port data, so the value left by the last face serves for
            // the whole section.
            cnu = e.CalculateBetaMuCoef() * e.CalculateN10();
        }
        Complex const expected = -2.0 * cnu * (2.0 * port.a * port.b / kPi);
        // The tolerance holds at first order too, so the excitation must use the exact mode rather
        // than its nodal interpolation.
        ExpectRelative(sum[1], expected, 1e-10);
        EXPECT_EQ(sum[0], Complex(0.0, 0.0));
        EXPECT_EQ(sum[2], Complex(0.0, 0.0));
    }
}

// A field that is alpha times the incident mode gives P = alpha Nn over the port (S = alpha, or
// alpha - 1 on port 0), whatever weights the faces carry.
TEST(PortElements, ModeFieldProjectsOntoItsAmplitude)
{
    Complex const alpha(0.3, -0.4);
    RectangularPort rect;
    // Only third and fourth order interpolate the sine from nodal values closely enough for a 1e-5
    // match.
    for (Kind kind : {Third, Fourth}) {
        SCOPED_TRACE(KindName(kind));
        Complex P, Nn;
        // 8 by 2 cells, 32 faces. Port 1.0 is used because projection and normalisation do not
        // depend on excitation.
        for (auto const& face : RectangleFaces(rect.a, rect.b, 8, 2)) {
            Case c;
            c.AddNodes(TriangleNodes(ShapeOrder(kind), face.data()));
            rect.Apply(c, 1.0);
            Complex const nu = Oxlume::RWPortTE10_1st(c.m.properties, &c.nodes).CalculateN10();
            for (auto const& node : c.nodes) {
                Vec3 const e = rect.Mode({{(*node)[0], (*node)[1], (*node)[2]}});
                // The nodal field is alpha times nu times the mode, the same scaling that the
                // normalisation integral carries.
                c.m.SetField(*node, alpha * nu * e[0], alpha * nu * e[1], alpha * nu * e[2]);
            }
            PortResults const r = Evaluate(Rectangular, kind, c);
            P += r.projection;
            Nn += r.normalization;
        }
        ExpectRelative(P / Nn, alpha, 1e-5);
    }
}

// On a flat six-node face with midpoint nodes the curved coaxial class gives the straight class's
// matrix, excitation, projection and normalisation: all four are surface integrals over the face.
TEST(CoaxialPortTEM, CurvedClassOnFlatFace)
{
    // A field linear in x and y is reproduced exactly by six-node interpolation, so the two
    // classes can agree to rounding.
    auto field = [](Vec3 const& x) { return Vec3{{1.0 + x[0] * 1e3, 2.0 - x[1] * 1e3, 0.5}}; };
    Case straight, curved;
    Build(straight, CoaxialPort(), 0.0, 2, kCoaxFace, field);
    Build(curved, CoaxialPort(), 0.0, 2, kCoaxFace, field);
    PortResults const s = Evaluate(Coaxial, Second, straight);
    PortResults const q = Evaluate(Coaxial, SecondCurved, curved);
    EXPECT_LT(MaxDifference(s.K, q.K), 1e-12 * MaxAbs(s.K));
    EXPECT_LT(MaxDifference(s.f, q.f), 1e-12 * std::abs(s.f[0]));
    ExpectRelative(q.projection, s.projection, 1e-12);
    ExpectRelative(q.normalization, s.normalization, 1e-12);
}

// The projection and the normalisation are surface integrals over the port, each face weighed by
// its area: the waveguide's cross-section cut into columns of one width or of widths from 1 to 9
// gives the integrals of the mode, nu ab/2 and, for E = (0, 1, 0), 2ab/pi, at every order, and so
// the same S for one field.
TEST(RectangularPortTE10, ProjectionWeighsEachFaceByItsArea)
{
    RectangularPort port;
    // Cuts the width into columns proportional to the given weights, each split into two rows of
    // two triangles.
    auto faces = [&](std::vector<double> const& widths) {
        std::vector<std::array<Vec3, 3> > all;
        double total = 0.0, x0 = 0.0;
        for (double w : widths)
            total += w;
        for (double w : widths) {
            double const x1 = x0 + port.a * w / total;
            for (int j = 0; j < 2; ++j) {
                double const y0 = port.b * j / 2, y1 = port.b * (j + 1) / 2;
                all.push_back({{{{x0, y0, 0.0}}, {{x1, y0, 0.0}}, {{x1, y1, 0.0}}}});
                all.push_back({{{{x0, y0, 0.0}}, {{x1, y1, 0.0}}, {{x0, y1, 0.0}}}});
            }
            x0 = x1;
        }
        return all;
    };
    // Twelve equal columns, or twelve columns whose weights sum to 34, so the widest column is
    // 9/34 of a.
    std::vector<double> const tilings[2] = {std::vector<double>(12, 1.0), {1, 1, 2, 3, 5, 9, 5, 3, 2, 1, 1, 1}};
    for (Kind kind : Kinds(Rectangular)) {
        SCOPED_TRACE(KindName(kind));
        Complex ratio[2];
        for (int t = 0; t < 2; ++t) {
            Complex P, Nn, nu;
            for (auto const& face : faces(tilings[t])) {
                Case c;
                Build(c, port, 1.0, ShapeOrder(kind), face.data(),
                      [](Vec3 const&) { return Vec3{{0.0, 1.0, 0.0}}; });
                nu = Oxlume::RWPortTE10_1st(c.m.properties, &c.nodes).CalculateN10();
                PortResults const r = Evaluate(Rectangular, kind, c);
                P += r.projection;
                Nn += r.normalization;
            }
            ExpectRelative(P, 2.0 * port.a * port.b / kPi, 2e-3);
            // The normalisation integrates nu sin^2(pi x / a) over the section, which is nu ab/2.
            ExpectRelative(Nn, nu * port.a * port.b / 2.0, 2e-3);
            ratio[t] = P / Nn;
        }
        // The two tilings must agree on S even though their faces differ greatly in area.
        ExpectRelative(ratio[1], ratio[0], 2e-3);
    }
}

// Straight classes take their geometry from the corners alone; the curved class follows its nodes.
TEST(PortElements, EdgeNodeOffTheEdgeMovesOnlyTheCurvedClass)
{
    // A field linear in position, so the values at the corners and at the unlifted nodes match
    // their positions.
    auto field = [](Vec3 const& x) { return Vec3{{0.2, 1.0 + 50.0 * x[0], -0.1}}; };
    for (Family family : {Rectangular, Coaxial})
        for (Kind kind : {Second, SecondCurved, Third, Fourth}) {
            // There is no rectangular curved class; MakePort would build the fourth-order class
            // instead.
            if (family == Rectangular && kind == SecondCurved)
                continue;
            SCOPED_TRACE(std::string(family == Rectangular ? "rectangular " : "coaxial ") + KindName(kind));
            Vec3 const* face = family == Rectangular ? kRectFace : kCoaxFace;
            std::vector<Vec3> nodes = TriangleNodes(ShapeOrder(kind), face);
            Case a, b;
            a.AddNodes(nodes);
            Vec3 const original = nodes[3];
            // Index 3 is the first node after the three corners.
            nodes[3][2] += 2e-4; // lift the first edge node off the face
            b.AddNodes(nodes);
            for (Case* c : {&a, &b}) {
                if (family == Rectangular)
                    RectangularPort().Apply(*c, 0.0);
                else
                    CoaxialPort().Apply(*c, 0.0);
                for (std::size_t i = 0; i < c->nodes.size(); ++i) {
                    // the same nodal values in both cases
                    Vec3 const E = field(i == 3 ? original : nodes[i]);
                    c->m.SetField(*c->nodes[i], E[0], E[1], E[2]);
                }
            }
            PortResults const ra = Evaluate(family, kind, a);
            PortResults const rb = Evaluate(family, kind, b);
            double const changes[4] = {MaxDifference(ra.K, rb.K), MaxDifference(ra.f, rb.f),
                                       std::abs(ra.projection - rb.projection),
                                       std::abs(ra.normalization - rb.normalization)};
            // Every quantity must stay bit-identical for the straight classes, and every one must
            // move for the curved class.
            for (double change : changes) {
                if (kind == SecondCurved) {
                    EXPECT_GT(change, 0.0);
                } else {
                    EXPECT_EQ(change, 0.0);
                }
            }
        }
}

// A port number with a fractional part halves the projection and the normalisation alike.
TEST(PortElements, FractionalPortNumberHalvesProjectionAndNormalization)
{
    auto field = [](Vec3 const& x) { return Vec3{{0.3, 1.0 + 40.0 * x[0], 0.0}}; };
    for (Family family : {Rectangular, Coaxial})
        for (Kind kind : Kinds(family)) {
            SCOPED_TRACE(std::string(family == Rectangular ? "rectangular " : "coaxial ") + KindName(kind));
            PortResults results[4];
            // 2.5 and -1.5 have fractional parts; 3e9 has none, so it must give the same results
            // as 2.
            double const numbers[4] = {2.0, 2.5, -1.5, 3.0e9}; // 3e9: whole, beyond the int range
            for (int p = 0; p < 4; ++p) {
                Case c;
                if (family == Rectangular)
                    Build(c, RectangularPort(), numbers[p], ShapeOrder(kind), kRectFace, field);
                else
                    Build(c, CoaxialPort(), numbers[p], ShapeOrder(kind), kCoaxFace, field);
                results[p] = Evaluate(family, kind, c);
            }
            EXPECT_NE(results[0].projection, Complex(0.0, 0.0));
            for (int p = 1; p < 3; ++p) {
                // Halving is exact in floating point, so exact equality is required.
                EXPECT_EQ(results[p].projection, 0.5 * results[0].projection);
                EXPECT_EQ(results[p].normalization, 0.5 * results[0].normalization);
            }
            EXPECT_EQ(results[3].projection, results[0].projection);
            EXPECT_EQ(results[3].normalization, results[0].normalization);
            // Halving both leaves the ratio, and so S, unchanged.
            ExpectRelative(results[1].projection / results[1].normalization,
                           results[0].projection / results[0].normalization, 1e-15);
        }
}

// Port data that would make the mode non-finite or void, or vectors too short to hold it, are refused.
TEST(PortElements, RefusesDataThatMakesTheModeNonFinite)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // The frequency at which k0 equals the TE10 cut-off wave number of a = 0.02 exactly.
    double const kc = kPi / 0.02;
    double cutoff = kc / kInverseLightSpeed;
    // Steps at most eight representable doubles from the first guess toward the value whose
    // product with kInverseLightSpeed rounds exactly to kc, so that k0 and the cut-off wave number
    // are bitwise equal.
    for (int step = 0; step < 8 && cutoff * kInverseLightSpeed != kc; ++step)
        cutoff = std::nextafter(cutoff, cutoff * kInverseLightSpeed < kc ? inf : 0.0);
    // Stops the test if no frequency within those steps hits the cut-off exactly.
    ASSERT_EQ(cutoff * kInverseLightSpeed, kc);

    struct Entry {
        const char* label;
        Family family;
        std::function<void(Case&)> spoil;
        // message is matched as a substring of the exception text.
        const char* message;
    } const entries[] = {
        {"zero width", Rectangular,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.01, 0.0, 0.0, 0.0, 0.0}); }, "width"},
        {"zero height", Rectangular,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.0, 0.0, 0.02, 0.0, 0.0}); }, "height"},
        {"cut-off frequency", Rectangular, [cutoff](Case& c) { c.m.Set(Oxlume::FREQUENCY, cutoff); }, "cut-off"},
        // At zero frequency the rectangular mode has no amplitude and the coaxial one no coefficient.
        {"zero frequency", Rectangular, [](Case& c) { c.m.Set(Oxlume::FREQUENCY, 0.0); },
         "the angular frequency (w) of the element's property set is zero"},
        {"zero frequency", Coaxial, [](Case& c) { c.m.Set(Oxlume::FREQUENCY, 0.0); },
         "the angular frequency (w) of the element's property set is zero"},
        {"short line data", Rectangular,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.01, 0.0, 0.02, 0.0}); }, "needs 6"},
        {"short cIBC", Rectangular, [](Case& c) { c.SetVector(Oxlume::COMPLEX_IBC, {0.0}); }, "needs 2"},
        {"missing cIBC2o", Coaxial, [](Case& c) { c.SetVector(Oxlume::COMPLEX_IBC_2o, {}); }, "\"cIBC2o\""},
        {"NaN port number", Rectangular, [nan](Case& c) { c.SetVector(Oxlume::COMPLEX_IBC, {nan, 0.0}); }, "port number"},
        {"infinite port number", Coaxial, [inf](Case& c) { c.SetVector(Oxlume::COMPLEX_IBC, {inf, 0.0}); }, "port number"},
        {"b equal to a", Coaxial,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {1e-3, 1e-3, 1.0, 1.0}); }, "radii"},
        {"b below a", Coaxial,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {2e-3, 1e-3, 1.0, 1.0}); }, "radii"},
        {"zero inner radius", Coaxial,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 1e-3, 1.0, 1.0}); }, "radii"},
        {"zero permittivity", Coaxial,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {1e-3, 2e-3, 0.0, 1.0}); }, "permittivity"},
        {"negative permeability", Coaxial,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {1e-3, 2e-3, 1.0, -1.0}); }, "permeability"},
        {"short coaxial data", Coaxial,
         [](Case& c) { c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {1e-3, 2e-3, 1.0}); }, "needs 4"},
    };
    for (Entry const& entry : entries) {
        SCOPED_TRACE(entry.label);
        Case c;
        if (entry.family == Rectangular)
            Build(c, RectangularPort(), 0.0, 1, kRectFace);
        else
            Build(c, CoaxialPort(), 0.0, 1, kCoaxFace);
        // The spoil runs after Build, so it overwrites exactly one property of an otherwise valid
        // port.
        entry.spoil(c);
        boost::shared_ptr<Oxlume::Element> e = MakePort(entry.family, First, c);
        // All four operations need the mode, so each must refuse the same data with the same
        // message.
        std::function<void()> const operations[] = {
            [&] { ComplexMatrix K; e->GetStiffMatrix(K); },
            [&] { Oxlume::Vector<Complex> f; e->GetResidualVector(f); },
            [&] { e->getProjection(); },
            [&] { e->getNormalization(); },
        };
        for (auto const& operation : operations) {
            try {
                operation();
                ADD_FAILURE() << "no exception";
            } catch (std::invalid_argument const& error) {
                EXPECT_NE(std::string(error.what()).find(entry.message), std::string::npos) << error.what();
            }
        }
    }
}

TEST(CoaxialPortTEM, RefusesAFaceThroughTheAxis)
{
    // r0 at a quadrature point is unlikely; a face whose corner is r0 puts no point there, so
    // place r0 on the first point of the 100-point rule of the unit face instead.
    Vec3 const unit[3] = {{{0.0, 0.0, 0.0}}, {{1.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0}}};
    Case c;
    c.AddNodes(TriangleNodes(1, unit));
    std::vector<double> xi, eta, w;
    // The unit face maps reference coordinates straight onto x and y, so r0 = (xi[0], eta[0], 0)
    // is the physical position of the first quadrature point.
    Oxlume::FillTriangleRule(10, xi, eta, w);
    c.m.Set(Oxlume::FREQUENCY, 1.0e9);
    // Port number 0, so the right-hand side is excited and must evaluate the mode.
    c.SetVector(Oxlume::COMPLEX_IBC, {0.0, xi[0]});
    c.SetVector(Oxlume::COMPLEX_IBC_2o, {eta[0], 0.0});
    c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.1, 0.2, 1.0, 1.0});
    boost::shared_ptr<Oxlume::Element> e = MakePort(Coaxial, First, c);
    ComplexMatrix K;
    // Only the right-hand side and the normalisation evaluate the mode at that point, where the
    // distance to the axis is zero; the matrix does not.
    EXPECT_NO_THROW(e->GetStiffMatrix(K));
    Oxlume::Vector<Complex> f;
    EXPECT_THROW(e->GetResidualVector(f), std::invalid_argument);
    EXPECT_THROW(e->getNormalization(), std::invalid_argument);
}

// Curved faces tiling the annulus a <= r <= b: the summed normalisation is the mode's surface
// integral nu 2 pi ln(b/a), and a field alpha nu e projects onto alpha.
TEST(CoaxialPortTEM, CurvedFacesTilingTheAnnulus)
{
    CoaxialPort port;
    Complex const alpha(-0.6, 0.25);
    // 24 sectors of 15 degrees in each of 4 rings.
    int const sectors = 24;
    auto polar = [](double r, double t) { return Vec3{{r * std::cos(t), r * std::sin(t), 0.0}}; };
    auto middle = [](Vec3 const& p, Vec3 const& q) {
        return Vec3{{0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1]), 0.5 * (p[2] + q[2])}};
    };
    Complex P, Nn, nu;
    int const rings = 4;
    for (int k = 0; k < rings; ++k)
        for (int s = 0; s < sectors; ++s) {
            // Ring radii grow geometrically, in equal steps of ln r; with b/a = 3 the first
            // boundary is 0.5e-3 times 3^(1/4), about 0.658 mm.
            double const r0 = port.a * std::pow(port.b / port.a, double(k) / rings);
            double const r1 = port.a * std::pow(port.b / port.a, double(k + 1) / rings);
            double const t0 = 2.0 * kPi * s / sectors, t1 = 2.0 * kPi * (s + 1) / sectors, tm = 0.5 * (t0 + t1);
            Vec3 const A0 = polar(r0, t0), A1 = polar(r0, t1), B0 = polar(r1, t0), B1 = polar(r1, t1);
            // Six-node faces: corners, then the middles of the edges 0-1, 1-2, 2-0; arcs get their
            // middle node on the circle.
            std::vector<Vec3> const faces[2] = {{A0, B0, B1, middle(A0, B0), polar(r1, tm), middle(B1, A0)},
                                                {A0, B1, A1, middle(A0, B1), middle(B1, A1), polar(r0, tm)}};
            for (std::vector<Vec3> const& face : faces) {
                Case c;
                c.AddNodes(face);
                // Port 4.0 is not excited; only the projection and normalisation sums are used
                // here.
                port.Apply(c, 4.0);
                nu = Oxlume::CoaxialPortTEM_2ndQ(c.m.properties, &c.nodes).CalculateNormalizationCoef();
                for (auto const& node : c.nodes) {
                    Vec3 const e = port.Mode({{(*node)[0], (*node)[1], (*node)[2]}});
                    c.m.SetField(*node, alpha * nu * e[0], alpha * nu * e[1], alpha * nu * e[2]);
                }
                PortResults const r = Evaluate(Coaxial, SecondCurved, c);
                P += r.projection;
                Nn += r.normalization;
            }
        }
    // The mode's squared size 1/r^2, integrated over r dr dtheta, gives 2 pi ln(b/a), about 2 pi
    // times 1.0986 for b/a = 3.
    ExpectRelative(Nn, nu * 2.0 * kPi * std::log(port.b / port.a), 1e-4);
    ExpectRelative(P / Nn, alpha, 1e-3);
}

// A port other than 0 is not excited: its right-hand side is zeros without forming the mode, while
// its matrix still needs a finite mode.
TEST(PortElements, NonExcitedPortNeedsNoModeForItsRightHandSide)
{
    Case c;
    // Port 1 with second-order nodes, six in all, so the right-hand side has 18 entries.
    Build(c, RectangularPort(), 1.0, 2, kRectFace);
    c.SetVector(Oxlume::COMPLEX_NEUMANN_FLOW, {0.0, 0.01, 0.0, 0.0, 0.0, 0.0}); // zero width
    boost::shared_ptr<Oxlume::Element> e = MakePort(Rectangular, Second, c);
    Oxlume::Vector<Complex> f;
    e->GetResidualVector(f);
    ASSERT_EQ(f.size(), 18u);
    for (Complex const& v : f)
        EXPECT_EQ(v, Complex(0.0, 0.0));
    ComplexMatrix K;
    // The matrix needs the width, so the zeroed width is refused there.
    EXPECT_THROW(e->GetStiffMatrix(K), std::invalid_argument);
}

// Collinear corners: no area, so no matrix, no excitation, and nothing added to the projection
// sums.
TEST(PortElements, CollinearFaceAddsNothing)
{
    // The corners lie on the line y = x / 2, so the face has zero area.
    Vec3 const line[3] = {{{0.004, 0.002, 0.0}}, {{0.008, 0.004, 0.0}}, {{0.012, 0.006, 0.0}}};
    for (Family family : {Rectangular, Coaxial}) {
        Case c;
        auto field = [](Vec3 const&) { return Vec3{{1.0, 1.0, 0.0}}; };
        if (family == Rectangular)
            Build(c, RectangularPort(), 0.0, 1, line, field);
        else
            Build(c, CoaxialPort(), 0.0, 1, line, field);
        PortResults const r = Evaluate(family, First, c);
        // Exact zeros are expected, so no term may be scaled by anything but the zero area.
        EXPECT_EQ(MaxAbs(r.K), 0.0);
        for (Complex const& v : r.f)
            EXPECT_EQ(std::abs(v), 0.0);
        EXPECT_EQ(std::abs(r.normalization), 0.0);
        EXPECT_EQ(std::abs(r.projection), 0.0);
    }
}
