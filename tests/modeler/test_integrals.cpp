// Integration geometry and the volume and surface integrals of the nodal fields.

#include "fields_test_support.h"

#include <cmath>
#include <stdexcept>

#include "quadrature/GaussIntegrationTables.h"

using Oxlume::Vector;

namespace
{

typedef std::vector<boost::shared_ptr<Oxlume::Node> > NodeList;

struct Integrals : public FieldsFixture
{
    NodeList Nodes(std::vector<int> const& ids)
    {
        NodeList nodes;
        for (int id : ids)
            nodes.push_back(model->GetNode(id - 1));
        return nodes;
    }

    std::vector<int> VolumeList(int* corners)
    {
        std::vector<int> list;
        modeler->PushHONodesOnVolume(corners, list);
        return list;
    }

    std::vector<int> SurfaceList(int* corners)
    {
        std::vector<int> list;
        modeler->PushHONodesOnSurface(corners, list);
        return list;
    }

    // Gives every node zero H and J, as the derived-field stages leave a field-free region.
    void ZeroHAndJ()
    {
        SetEverywhere(Oxlume::REAL_H, 0, 0, 0);
        SetEverywhere(Oxlume::IMAG_H, 0, 0, 0);
        SetEverywhere(Oxlume::REAL_J, 0, 0, 0);
        SetEverywhere(Oxlume::IMAG_J, 0, 0, 0);
    }

    void Region(unsigned propertyId, double region)
    {
        modeler->SetProperties<Vector<double> >(propertyId, Oxlume::COMPLEX_IBC, Vector<double>({region}));
    }

    // Sets cEx = 1 at one node and zero everywhere else.
    void UnitAt(int id)
    {
        SetElectricField([](double, double, double, cd* e) { e[0] = e[1] = e[2] = 0.0; });
        Value(Oxlume::cEx, id) = 1.0;
    }

    // A tetrahedron of volume 1/6 at (0.5, 0.2, 0.1), with corners 1 to 4.
    void AddUnitTetrahedron(bool negative = false)
    {
        AddNode(0.5, 0.2, 0.1);
        AddNode(1.5, 0.2, 0.1);
        AddNode(0.5, 1.2, 0.1);
        AddNode(0.5, 0.2, negative ? -0.9 : 1.1);
    }

    // A triangle of area 2 with corners 1 to 3, in the plane z = 1.
    void AddTriangle()
    {
        AddNode(0, 0, 1);
        AddNode(2, 0, 1);
        AddNode(0, 2, 1);
    }
};

} // namespace

TEST_F(Integrals, StraightVolumeAndAreaIgnoreOrientation)
{
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    AddNode(0, 1, 0);
    AddNode(0, 0, 3);
    NodeList positive = Nodes({1, 2, 3, 4});
    NodeList negative = Nodes({2, 1, 3, 4});
    EXPECT_DOUBLE_EQ(0.5, modeler->VolumeOfTetrahedra(positive));
    EXPECT_DOUBLE_EQ(0.5, modeler->VolumeOfTetrahedra(negative));
    NodeList triangle = Nodes({1, 2, 3});
    EXPECT_DOUBLE_EQ(0.5, modeler->AreaOfTriangle(triangle));
    NodeList degenerate = Nodes({1, 2, 2});
    EXPECT_EQ(0.0, modeler->AreaOfTriangle(degenerate));
}

TEST_F(Integrals, CurvedJacobiansOfStraightElements)
{
    Option("2nd");
    AddNode(0, 0, 0);
    AddNode(1, 0, 0);
    AddNode(0, 1, 0);
    AddNode(0.2, 0.3, 2);
    int tet[4] = {1, 2, 3, 4};
    modeler->CreateHONodes(tet);
    std::vector<double> xi = {0.0, 0.25, 0.1, 1.0 / 3}, eta = {0.0, 0.25, 0.7, 1.0 / 3}, zeta = {0.0, 0.25, 0.1, 0.0};

    // The unit right triangle with straight mid-nodes: detJ = 2 * area = 1 at every point.
    int tri[3] = {1, 2, 3};
    NodeList six = Nodes(SurfaceList(tri));
    std::vector<double> detJ(1, 42.0);
    modeler->Calculate_detJ(detJ, xi, eta, six);
    ASSERT_EQ(4u, detJ.size());
    for (double d : detJ)
        EXPECT_NEAR(1.0, d, 1e-14);

    // The tetrahedron: detJ = 6 V, and negative for the other orientation.
    NodeList ten = Nodes(VolumeList(tet));
    modeler->Calculate_detJ(detJ, xi, eta, zeta, ten);
    for (double d : detJ)
        EXPECT_NEAR(2.0, d, 1e-13); // V = 1/3
    int flipped[4] = {2, 1, 3, 4};
    NodeList tenFlipped = Nodes(VolumeList(flipped));
    modeler->Calculate_detJ(detJ, xi, eta, zeta, tenFlipped);
    for (double d : detJ)
        EXPECT_NEAR(-2.0, d, 1e-13);

    // The shape functions sum to one, so their derivatives sum to zero at every point.
    Oxlume::Matrix<double> a, b, c;
    modeler->NaturalDerivatives3D_2ndQ(a, b, c, xi, eta, zeta);
    ASSERT_EQ(10u, a.RowCount());
    ASSERT_EQ(4u, c.ColumnCount());
    for (unsigned p = 0; p < 4; ++p)
    {
        double sa = 0, sb = 0, sc = 0;
        for (unsigned i = 0; i < 10; ++i)
        {
            sa += a(i, p);
            sb += b(i, p);
            sc += c(i, p);
        }
        EXPECT_NEAR(0.0, sa, 1e-14);
        EXPECT_NEAR(0.0, sb, 1e-14);
        EXPECT_NEAR(0.0, sc, 1e-14);
    }
}

// A curved triangle bulging out of its plane has a larger area than its corners span, never a
// negative one, whichever way its corners run.
TEST_F(Integrals, CurvedTriangleAreaIsPositive)
{
    Option("QE");
    AddTriangle();
    AddNode(1, 0, 1.3);
    AddNode(1, 1, 1.3);
    AddNode(0, 1, 1.3);
    std::vector<int> ids = {3, 2, 1, 5, 4, 6}; // reversed corners
    NodeList six = Nodes(ids);
    std::vector<double> xi, eta, w;
    Oxlume::GaussPoints2D_Order8(xi, eta, w);
    std::vector<double> detJ;
    modeler->Calculate_detJ(detJ, xi, eta, six);
    double area = 0.0;
    for (std::size_t p = 0; p < w.size(); ++p)
    {
        EXPECT_GT(detJ[p], 0.0);
        area += w[p] * detJ[p];
    }
    EXPECT_GT(area, 2.0);
}

// The same E = e at the four corners: (ex V, ey V, ez V, |e|^2 V, |e| V), each corner weighing V/4.
TEST_F(Integrals, ConstantFieldOverAFirstOrderTetrahedron)
{
    AddUnitTetrahedron();
    ZeroHAndJ();
    Region(3, 1.0);
    cd const e[3] = {cd(1, 2), cd(0, -1), cd(3, 0)};
    SetElectricField([&](double, double, double, cd* out) {
        for (int c = 0; c < 3; ++c)
            out[c] = e[c];
    });
    int ids[4] = {1, 2, 3, 4};
    modeler->GenerateVolIntElement(ids, 3);
    double const v = 1.0 / 6.0;
    ASSERT_EQ(1u, modeler->volumeIntegralsE.count(1.0));
    Vector<cd> const& sum = modeler->volumeIntegralsE[1.0];
    ASSERT_EQ(5u, sum.size());
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(e[c].real() * v, sum[c].real(), 1e-14);
        EXPECT_NEAR(e[c].imag() * v, sum[c].imag(), 1e-14);
    }
    EXPECT_NEAR(15.0 * v, sum[3].real(), 1e-13);
    EXPECT_NEAR(std::sqrt(15.0) * v, sum[4].real(), 1e-13);
    EXPECT_EQ(0.0, sum[3].imag());
    EXPECT_NEAR(v, modeler->regionVolumes[1.0], 1e-15);
    EXPECT_EQ(6u, modeler->volumeIntegralsJ[1.0].size());
    EXPECT_EQ(5u, modeler->volumeIntegralsH[1.0].size());

    UnitAt(2);
    modeler->volumeIntegralsE.clear();
    modeler->ForgetBuildElements(); // a new build may integrate the tetrahedron again
    modeler->GenerateVolIntElement(ids, 3);
    EXPECT_NEAR(v / 4, modeler->volumeIntegralsE[1.0][0].real(), 1e-15);
}

// A field linear in x integrates to V times its value at the centroid on any order; a constant
// field to V; the weights of the second-order nodes are -V/20 (corners) and V/5 (edges).
TEST_F(Integrals, ShapeFunctionWeightsOfEveryOrder)
{
    for (char const* order : {"1st", "2nd", "3rd", "4th"})
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option(order);
        AddUnitTetrahedron();
        int ids[4] = {1, 2, 3, 4};
        modeler->CreateHONodes(ids);
        ZeroHAndJ();
        Region(1, 2.0);
        SetElectricField([](double x, double, double, cd* e) {
            e[0] = x;
            e[1] = cd(0, 1);
            e[2] = 0.0;
        });
        modeler->GenerateVolIntElement(ids, 1);
        double const v = 1.0 / 6.0;
        double const centroid = 0.5 + 0.25;
        EXPECT_NEAR(centroid * v, modeler->volumeIntegralsE[2.0][0].real(), 1e-14) << order;
        EXPECT_NEAR(v, modeler->volumeIntegralsE[2.0][1].imag(), 1e-14) << order;
    }

    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    Option("2nd");
    AddUnitTetrahedron();
    int ids[4] = {1, 2, 3, 4};
    modeler->CreateHONodes(ids);
    ZeroHAndJ();
    Region(1, 2.0);
    std::vector<int> list = VolumeList(ids);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        UnitAt(list[i]);
        modeler->volumeIntegralsE.clear();
        modeler->ForgetBuildElements();
        modeler->GenerateVolIntElement(ids, 1);
        double expected = i < 4 ? -1.0 / 120.0 : 1.0 / 30.0;
        EXPECT_NEAR(expected, modeler->volumeIntegralsE[2.0][0].real(), 1e-15) << "position " << i;
    }
}

TEST_F(Integrals, TriangleWeightsAndArea)
{
    struct Case
    {
        char const* order;
        double corner, edge;
    } const cases[] = {{"1st", 2.0 / 3, 0.0}, {"2nd", 0.0, 2.0 / 3}};
    for (auto const& c : cases)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option(c.order);
        AddTriangle();
        AddNode(5, 5, 5);
        int tet[4] = {1, 2, 3, 4};
        modeler->CreateHONodes(tet);
        ZeroHAndJ();
        Region(1, 0.0);
        int tri[3] = {1, 2, 3};
        std::vector<int> list = SurfaceList(tri);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            UnitAt(list[i]);
            modeler->surfaceIntegralsE.clear();
            modeler->ForgetBuildElements();
            modeler->GenerateSurfIntElement(tri, 1);
            EXPECT_NEAR(i < 3 ? c.corner : c.edge, modeler->surfaceIntegralsE[0.0][0].real(), 1e-14)
                << c.order << " position " << i;
        }
        EXPECT_EQ(5u, modeler->surfaceIntegralsJ[0.0].size());
        EXPECT_NEAR(2.0, modeler->regionAreas[0.0], 1e-13);
    }
}

TEST_F(Integrals, RegionsCollectElementsOfSeveralPropertyIds)
{
    AddUnitTetrahedron();
    AddNode(3, 3, 3);
    ZeroHAndJ();
    SetElectricField([](double, double, double, cd* e) { e[0] = e[1] = e[2] = 1.0; });
    Region(1, 1.0);
    modeler->SetProperties<Vector<double> >(2, Oxlume::COMPLEX_IBC, Vector<double>({1.0, 7.0}));
    Region(3, 4.0);
    int a[4] = {1, 2, 3, 4};
    int b[4] = {2, 3, 4, 5};
    modeler->GenerateVolIntElement(a, 1);
    modeler->GenerateVolIntElement(b, 2);
    modeler->GenerateVolIntElement(a, 3);
    // The same tetrahedron again in a region that has it already would count twice: refused, also
    // under another property id of that region, and the sums stay as they were.
    EXPECT_THROW(modeler->GenerateVolIntElement(a, 3), std::invalid_argument);
    EXPECT_THROW(modeler->GenerateVolIntElement(a, 2), std::invalid_argument);
    NodeList second = Nodes({2, 3, 4, 5});
    double vb = modeler->VolumeOfTetrahedra(second);
    EXPECT_NEAR(1.0 / 6 + vb, modeler->regionVolumes[1.0], 1e-14);
    EXPECT_NEAR(1.0 / 6, modeler->regionVolumes[4.0], 1e-14);
    EXPECT_NEAR(1.0 / 6 + vb, modeler->volumeIntegralsE[1.0][0].real(), 1e-14);
    EXPECT_EQ(2u, modeler->volumeIntegralsE.size());
}

// H and J integrate like E; conj(J).E collects the nodal products, here an ordinary dot product.
TEST_F(Integrals, MagneticFieldCurrentAndPower)
{
    AddUnitTetrahedron();
    Region(1, 1.0);
    SetElectricField([](double, double, double, cd* e) {
        e[0] = 4.0;
        e[1] = 5.0;
        e[2] = 6.0;
    });
    SetEverywhere(Oxlume::REAL_H, 0, 3, 0);
    SetEverywhere(Oxlume::IMAG_H, 0, 0, 4);
    SetEverywhere(Oxlume::REAL_J, 1, 2, 3);
    SetEverywhere(Oxlume::IMAG_J, 0, 0, 0);
    int ids[4] = {1, 2, 3, 4};
    modeler->GenerateVolIntElement(ids, 1);
    double const v = 1.0 / 6.0;
    Vector<cd> const& h = modeler->volumeIntegralsH[1.0];
    Vector<cd> const& j = modeler->volumeIntegralsJ[1.0];
    EXPECT_NEAR(3 * v, h[1].real(), 1e-14);
    EXPECT_NEAR(4 * v, h[2].imag(), 1e-14);
    EXPECT_NEAR(25 * v, h[3].real(), 1e-13);
    EXPECT_NEAR(5 * v, h[4].real(), 1e-13);
    EXPECT_NEAR(14 * v, j[3].real(), 1e-13);
    EXPECT_NEAR(32 * v, j[5].real(), 1e-13);
    EXPECT_NEAR(0.0, j[5].imag(), 1e-13);

    // Over a triangle the power entry does not exist.
    int tri[3] = {1, 2, 3};
    modeler->GenerateSurfIntElement(tri, 1);
    EXPECT_EQ(5u, modeler->surfaceIntegralsJ[1.0].size());
    EXPECT_NEAR(14 * 0.5, modeler->surfaceIntegralsJ[1.0][3].real(), 1e-13);
}

// A lossy tetrahedron: with the conduction current J = sigma E alone the power entry conj(J).E is the
// real sigma |E|^2; with an impressed current as well, J is their sum and the entry follows it.
TEST_F(Integrals, TotalCurrentAndItsComplexPower)
{
    AddUnitTetrahedron();
    Region(1, 1.0);
    Region(4, 2.0);
    double const sigma = 2.0;
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, sigma);
    double const half = 3.14159265358979323846 / 2.0;
    modeler->SetProperties<Vector<double> >(3, Oxlume::SINUSOIDAL_SURFACE_CURRENT,
                                            Vector<double>({0.5, half, 0.0, 0.0, 1.0, 0.0}));
    cd const impressed[3] = {cd(0.0, 0.5), cd(0.0, 0.0), cd(1.0, 0.0)};
    SetElectricField([](double x, double y, double z, cd* e) {
        e[0] = cd(1.0 + x, 2.0);
        e[1] = cd(-y, 3.0 * z);
        e[2] = cd(0.5, -1.0 - x);
    });
    SetEverywhere(Oxlume::REAL_H, 0, 0, 0);
    SetEverywhere(Oxlume::IMAG_H, 0, 0, 0);
    int ids[4] = {1, 2, 3, 4};
    for (int withSource = 0; withSource < 2; ++withSource)
    {
        modeler->IniJCalculation();
        modeler->CalculateJVEElement(ids, 2);
        if (withSource)
            modeler->CalculateJJEElement(ids, 3);
        modeler->EndJCalculation();
        modeler->GenerateVolIntElement(ids, withSource ? 4 : 1);
    }

    Vector<cd> const& conduction = modeler->volumeIntegralsJ[1.0];
    double const energy = modeler->volumeIntegralsE[1.0][3].real();
    EXPECT_LT(std::abs(conduction[5] - sigma * energy), 1e-14 * sigma * energy) << conduction[5];

    cd power = 0.0;
    for (int id = 1; id <= 4; ++id)
    {
        cd const e[3] = {Value(Oxlume::cEx, id), Value(Oxlume::cEy, id), Value(Oxlume::cEz, id)};
        for (int c = 0; c < 3; ++c)
        {
            cd const j = sigma * e[c] + impressed[c];
            EXPECT_NEAR(j.real(), Vec(Oxlume::REAL_J, id)[c], 1e-15) << "node " << id;
            EXPECT_NEAR(j.imag(), Vec(Oxlume::IMAG_J, id)[c], 1e-15) << "node " << id;
            power += std::conj(j) * e[c] / 24.0; // each corner weighs V/4 = 1/24
        }
    }
    cd const total = modeler->volumeIntegralsJ[2.0][5];
    EXPECT_LT(std::abs(total - power), 1e-14 * std::abs(power)) << total << " against " << power;
}

// Straight mid-nodes: the curved computation agrees with the straight one; with the corners in
// negative orientation the signed Jacobian turns every sum negative.
TEST_F(Integrals, CurvedTetrahedronMatchesStraightAndKeepsItsSign)
{
    double sums[3][2];
    for (int run = 0; run < 3; ++run)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option(run == 0 ? "2nd" : "QE");
        AddUnitTetrahedron();
        int ids[4] = {1, 2, 3, 4};
        int flipped[4] = {2, 1, 3, 4};
        modeler->CreateHONodes(ids);
        ZeroHAndJ();
        Region(1, 1.0);
        SetElectricField([](double x, double y, double, cd* e) {
            e[0] = x * y;
            e[1] = 0.0;
            e[2] = 1.0;
        });
        modeler->GenerateVolIntElement(run == 2 ? flipped : ids, 1);
        sums[run][0] = modeler->volumeIntegralsE[1.0][0].real();
        sums[run][1] = modeler->regionVolumes[1.0];
    }
    EXPECT_NEAR(sums[0][0], sums[1][0], 1e-14);
    EXPECT_NEAR(sums[0][1], sums[1][1], 1e-14);
    EXPECT_NEAR(-sums[0][0], sums[2][0], 1e-14);
    EXPECT_NEAR(-1.0 / 6, sums[2][1], 1e-14);
}

TEST_F(Integrals, RefusalsLeaveTheSumsAlone)
{
    AddUnitTetrahedron();
    ZeroHAndJ();
    Region(1, 1.0);
    modeler->SetProperties<double>(2, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0); // no region number
    int ids[4] = {1, 2, 3, 4};
    int unknown[4] = {1, 2, 3, 9};
    int tri[3] = {1, 2, 3};
    EXPECT_THROW(modeler->GenerateVolIntElement(ids, 2), std::invalid_argument);
    EXPECT_THROW(modeler->GenerateVolIntElement(ids, 8), std::invalid_argument);
    EXPECT_THROW(modeler->GenerateVolIntElement(unknown, 1), std::out_of_range);
    EXPECT_THROW(modeler->GenerateSurfIntElement(tri, 2), std::invalid_argument);

    (*model)(Oxlume::IMAG_H, NodeAt(3)) = Vector<double>(); // H never derived at node 3
    try
    {
        modeler->GenerateVolIntElement(ids, 1);
        FAIL() << "expected a refusal";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("node 3")) << e.what();
    }
    SetEverywhere(Oxlume::IMAG_H, 0, 0, 0);

    Option("3rd"); // high-order nodes never created
    EXPECT_THROW(modeler->GenerateVolIntElement(ids, 1), std::invalid_argument);
    Option("QE");
    Option("3rd"); // curved elements are quadratic
    EXPECT_THROW(modeler->GenerateSurfIntElement(tri, 1), std::invalid_argument);

    EXPECT_TRUE(modeler->volumeIntegralsE.empty());
    EXPECT_TRUE(modeler->surfaceIntegralsE.empty());
    EXPECT_TRUE(modeler->regionVolumes.empty());
}

// A field of the elements' own degree p is interpolated exactly, so its integrals must be exact:
// the rule has to integrate every shape function, of degree up to four. Over the unit tetrahedron
// at (0.5, 0.2, 0.1), (x - 0.5)^p integrates to p! / (p + 3)!; over the triangle x, y >= 0,
// x + y <= 2 in the plane z = 1 (area 2), x^p to 4 * 2^p * p! / (p + 2)!.
TEST_F(Integrals, FieldsOfTheElementDegreeIntegrateExactly)
{
    struct Case
    {
        char const* order;
        int degree;
        double volume, surface;
    } const cases[] = {{"1st", 1, 1.0 / 24, 8.0 / 6},
                       {"2nd", 2, 1.0 / 60, 32.0 / 24},
                       {"3rd", 3, 1.0 / 120, 192.0 / 120},
                       {"4th", 4, 1.0 / 210, 1536.0 / 720}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.order);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option(c.order);
        AddUnitTetrahedron();
        AddNode(0.0, 0.0, 1.0);
        AddNode(2.0, 0.0, 1.0);
        AddNode(0.0, 2.0, 1.0);
        int tet[4] = {1, 2, 3, 4};
        int other[4] = {5, 6, 7, 1};
        modeler->CreateHONodes(tet);
        modeler->CreateHONodes(other);
        ZeroHAndJ();
        Region(1, 1.0);
        int const p = c.degree;
        SetElectricField([p](double x, double, double, cd* e) {
            e[0] = std::pow(x - 0.5, p);
            e[1] = cd(0.0, std::pow(x, p));
            e[2] = 0.0;
        });
        modeler->GenerateVolIntElement(tet, 1);
        int tri[3] = {5, 6, 7};
        modeler->GenerateSurfIntElement(tri, 1);
        EXPECT_NEAR(c.volume, modeler->volumeIntegralsE[1.0][0].real(), 1e-15);
        EXPECT_NEAR(c.surface, modeler->surfaceIntegralsE[1.0][1].imag(), 1e-13);
    }
}
