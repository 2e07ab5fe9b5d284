// What one build accepts of its element statements: every element and face once over its corners,
// tetrahedra with four distinct corners and a volume, and coaxial port faces within their annulus at
// one scale of the radii.

#include "modeler_test_support.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "elements/element_integration.h"

using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

struct BuildStatements : public ModelerFixture
{
    int tet[4] = {1, 2, 3, 4};
    int face[3] = {1, 3, 2};

    void SetUp() override
    {
        AddNode(0.02, 0, 0);
        AddNode(0.03, 0, 0);
        AddNode(0.02, 0.012, 0);
        AddNode(0.022, 0.003, 0.009);
        Option("2nd");
        modeler->CreateHONodes(tet);
        modeler->SetFrequency(2.0 * 3.141592653589793 * 5e9);
        for (unsigned id : {1u, 4u})
        {
            modeler->SetProperties<double>(id, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 2.0);
            modeler->SetProperties<double>(id, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
            Vector<double> current(6, 0.0);
            current[0] = id;
            modeler->SetProperties<Vector<double> >(id, Oxlume::SINUSOIDAL_SURFACE_CURRENT, current);
            modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_IBC, Vector<double>(2, 0.0));
        }
        modeler->SetProperties<Vector<double> >(2, Oxlume::COMPLEX_IBC, Vector<double>({1.5, -0.5}));
        modeler->SetProperties<Vector<double> >(5, Oxlume::COMPLEX_IBC, Vector<double>({0.5, 2.0}));
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_IBC, Vector<double>({0.0, 0.003}));
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_IBC_2o, Vector<double>({0.004, 0.0}));
        // the radii about r0 = (0.003, 0.004, 0) of the face's nearest and farthest corners
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_NEUMANN_FLOW,
                                                Vector<double>({std::sqrt(0.000305), std::sqrt(0.000745), 1.0, 1.0}));
        StartBuild();
    }

    // The assembled system, to see that a refused statement adds nothing.
    std::pair<Oxlume::CSRMatrix<cd>::RowListType, Vector<cd> > System()
    {
        return std::make_pair(modeler->systemMatrix.Rows(), modeler->rightHandSide);
    }
};

} // namespace

// The second statement over the same corners is refused, whatever order it lists them in, and the
// system stays as the first left it. Sources of other property ids over one tetrahedron, and
// impedances of other property ids on one face, add up and are accepted.
TEST_F(BuildStatements, AnElementGivenTwiceInABuildIsRefusedAndAddsNothing)
{
    int turned[4] = {3, 1, 4, 2};
    int faceTurned[3] = {2, 1, 3};
    struct Case
    {
        char const* name;
        std::function<void()> first, second;
        char const* named;
    } const cases[] = {
        {"volume element", [&] { modeler->GenerateVolumeElement(tet, 1); },
         [&] { modeler->GenerateVolumeElement(turned, 1); },
         "VE: the volume element over the corners 3, 1, 4, 2 was given already in this build"},
        {"current source", [&] { modeler->GenerateSourceElement(tet, 1); },
         [&] { modeler->GenerateSourceElement(turned, 1); },
         "JE: the current source over the corners 3, 1, 4, 2 with property id 1 was given already"},
        {"far-field face", [&] { modeler->GenerateFarFieldElement(face); },
         [&] { modeler->GenerateFarFieldElement(faceTurned); },
         "FF: the far-field face over the corners 2, 1, 3 was given already"},
        {"impedance face", [&] { modeler->GenerateGenericRobinElement(face, 2); },
         [&] { modeler->GenerateGenericRobinElement(faceTurned, 2); },
         "GRC: the impedance face over the corners 2, 1, 3 with property id 2 was given already"},
        {"coaxial port face", [&] { modeler->GenerateCoaxPortTEMElement(face, 3); },
         [&] { modeler->GenerateCoaxPortTEMElement(faceTurned, 3); },
         "COP: the port face over the corners 2, 1, 3 was given already"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.first();
        auto const before = System();
        try
        {
            c.second();
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            std::string const what = e.what();
            EXPECT_NE(std::string::npos, what.find(c.named)) << what;
            EXPECT_NE(std::string::npos, what.find("given twice it would count twice")) << what;
        }
        EXPECT_TRUE(before == System());
    }

    auto before = System();
    EXPECT_NO_THROW(modeler->GenerateSourceElement(tet, 4));
    EXPECT_FALSE(before == System());
    before = System();
    EXPECT_NO_THROW(modeler->GenerateGenericRobinElement(faceTurned, 5));
    EXPECT_FALSE(before == System());
}

// A port face projected twice would count twice in its port's sums. The sums used up, the faces
// may be projected again.
TEST_F(BuildStatements, APortProjectionGivenTwiceIsRefusedUntilItsSumsAreUsed)
{
    modeler->solvedBefore = true; // projections read a solution
    modeler->GenerateProjectionCoaxPortTEM(face, 3);
    std::map<double, cd> const sums = modeler->portNormalizations;
    EXPECT_THROW(modeler->GenerateProjectionCoaxPortTEM(face, 3), std::invalid_argument);
    EXPECT_TRUE(sums == modeler->portNormalizations);
    modeler->CalculateSijParameters();
    EXPECT_NO_THROW(modeler->GenerateProjectionCoaxPortTEM(face, 3));
}

// The next frequency of a sweep is a new build: every element is given again.
TEST_F(BuildStatements, TheNextFrequencyIsANewBuild)
{
    modeler->GenerateVolumeElement(tet, 1);
    modeler->GenerateFarFieldElement(face);
    modeler->solvedBefore = true; // projections read a solution
    modeler->GenerateProjectionCoaxPortTEM(face, 3);
    modeler->CalculateSijParameters();
    {
        CoutCapture out;
        modeler->FinishStep();
    }
    EXPECT_NO_THROW(modeler->GenerateVolumeElement(tet, 1));
    EXPECT_NO_THROW(modeler->GenerateFarFieldElement(face));
    EXPECT_NO_THROW(modeler->GenerateProjectionCoaxPortTEM(face, 3));
}

// A coaxial port's faces cover the annulus between the radii of its data about r0, in any one unit
// of the radii: the corners lie between s a and s b from r0 for one scale s. One face shows it when
// its corners span a larger ratio of distances from r0 than b/a: it is refused, naming it, and adds
// nothing to the system or to the projection sums. Radii whose ratio the face does not reach pass as
// the face comes, and are refused when the port is complete (here when the scattering parameters
// are formed), as no corner lies on the inner radius. The corners 1, 2 and 3 lie 0.0174642,
// 0.0272947 and 0.0187883 m from r0, a ratio of 1.56289.
TEST_F(BuildStatements, ACoaxialFaceOutsideItsAnnulusIsRefused)
{
    modeler->solvedBefore = true; // projections read a solution
    double const inner = std::sqrt(0.000305), outer = std::sqrt(0.000745);
    struct Case
    {
        char const* name;
        double inner, outer;
        char const* named;    // after the keyword, as the face comes; null: the face is taken
        char const* complete; // the start of the refusal when S is formed; null: S is formed
    } const cases[] = {
        {"corners spanning more than b/a", 0.018, 0.027,
         ": the corner 1 of the port face (1, 3, 2) lies 0.0174642 m from the centre r0 of the coaxial line of "
         "property id 3, 0.00073221 m inside its inner radius at the scale of the face's corners, more than the "
         "4.06154e-05 m that rounding of the coordinates allows here (7.44017 times the larger of 1e-4 of the port's "
         "size, 0.0545894 m, and 5e-6 of the largest coordinate, 0.03 m): its corner 2 lies 0.0272947 m from r0, "
         "which puts the outer radius b = 0.027 (COMPLEX_NEUMANN_FLOW[1]) there, 1.01091 m per unit of the radii, and "
         "the inner radius a = 0.018 (COMPLEX_NEUMANN_FLOW[0]) at 0.0181965 m; the port data ",
         nullptr},
        {"the corners' radii in millimetres", 1000.0 * inner, 1000.0 * outer, nullptr, nullptr},
        {"the corners' radii, rounded", 0.0174642, 0.0272947, nullptr, nullptr},
        {"radii whose ratio the face does not reach", 0.01, 0.03, nullptr,
         "COP: no corner of the 2 faces of port 0 lies on the inner radius of the coaxial line of property id 3 at "
         "the scale of the port's corners: the nearest to it, the corner 1 of the port face (1, 3, 2), lies 0.0174642 "
         "m from r0, 0.00836602 m beyond it, "},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        modeler->SetProperties<Vector<double> >(3, Oxlume::COMPLEX_NEUMANN_FLOW,
                                                Vector<double>({c.inner, c.outer, 1.0, 1.0}));
        modeler->ForgetBuildElements();
        for (char const* keyword : {"COP", "PCOP"})
        {
            SCOPED_TRACE(keyword);
            auto const before = System();
            std::map<double, cd> const sums = modeler->portNormalizations;
            try
            {
                if (keyword == std::string("COP"))
                    modeler->GenerateCoaxPortTEMElement(face, 3);
                else
                    modeler->GenerateProjectionCoaxPortTEM(face, 3);
                EXPECT_FALSE(c.named) << "no error";
            }
            catch (std::invalid_argument const& e)
            {
                ASSERT_TRUE(c.named) << e.what();
                EXPECT_EQ(0u, std::string(e.what()).find(keyword + std::string(c.named))) << e.what();
                EXPECT_TRUE(before == System());
                EXPECT_TRUE(sums == modeler->portNormalizations);
            }
        }
        try
        {
            modeler->CalculateSijParameters();
            EXPECT_FALSE(c.complete) << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            ASSERT_TRUE(c.complete) << e.what();
            EXPECT_EQ(0u, std::string(e.what()).find(c.complete)) << e.what();
            modeler->portProjections.clear();
            modeler->portNormalizations.clear();
        }
    }
}

namespace
{

struct TetrahedronShapes : public ModelerFixture
{
    static double Cube(double x) { return x * x * x; }
    double const kLongest = std::sqrt(0.01 * 0.01 + 0.012 * 0.012);

    void SetUp() override
    {
        modeler->SetFrequency(2.0 * 3.141592653589793 * 5e9);
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        AddNode(0.1, 0.2, 0.3);        // 1
        AddNode(0.03, 0.0, 0.0);       // 2
        AddNode(0.02, 0.012, 0.0);     // 3
        AddNode(0.03, 0.0, 0.0);       // 4: where node 2 is
        AddNode(0.02, 0.0, 0.0);       // 5
        AddNode(0.025, 0.004, 1e-7);   // 6: just above the plane z = 0
        AddNode(0.025, 0.006, 0.0);    // 7: halfway from 2 to 3
        // 8 and 9: above the plane z = 0 by the height at which the tetrahedron 5, 2, 3, apex has
        // 0.9 and 1.1 times the smallest volume taken for one, 1e-12 times the cube of its longest
        // edge (from 2 to 3); its base has an area of 6e-5.
        AddNode(0.025, 0.004, 0.9e-12 * Cube(kLongest) * 3.0 / 6e-5);
        AddNode(0.025, 0.004, 1.1e-12 * Cube(kLongest) * 3.0 / 6e-5);
        StartBuild();
    }
};

} // namespace

// A repeated corner, or a volume that is no more than rounding, is refused before the element is
// built; a thin tetrahedron with a true volume is a tetrahedron.
TEST_F(TetrahedronShapes, RepeatedCornersAndFlatTetrahedraAreRefused)
{
    struct Case
    {
        char const* name;
        int ids[4];
        char const* named;
    } const cases[] = {
        {"a corner given twice", {1, 2, 3, 2}, "VE: the tetrahedron 1, 2, 3, 2 repeats the corner 2"},
        {"two corners at one position", {1, 2, 3, 4}, "VE: the tetrahedron 1, 2, 3, 4 is flat: its volume "},
        {"three corners on a line", {1, 2, 3, 7}, "VE: the tetrahedron 1, 2, 3, 7 is flat"},
        {"four corners in a plane", {5, 2, 3, 7}, "VE: the tetrahedron 5, 2, 3, 7 is flat"},
        {"a sliver just under the smallest volume", {5, 2, 3, 8}, "VE: the tetrahedron 5, 2, 3, 8 is flat"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        int ids[4] = {c.ids[0], c.ids[1], c.ids[2], c.ids[3]};
        try
        {
            modeler->GenerateVolumeElement(ids, 1);
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.named)) << e.what();
        }
    }
    for (auto const& row : modeler->systemMatrix.Rows())
        EXPECT_TRUE(row.empty());

    // Rounding leaves the tetrahedron whose corners 2 and 4 coincide a volume, which alone would
    // pass for one.
    std::vector<boost::shared_ptr<Oxlume::Node> > nodes;
    for (int id : {1, 2, 3, 4})
        nodes.push_back(model->GetNode(id - 1));
    EXPECT_NE(0.0, Oxlume::TetraSignedVolume(nodes));

    int thin[4] = {5, 2, 3, 6};
    EXPECT_NO_THROW(modeler->GenerateVolumeElement(thin, 1));
    int sliver[4] = {5, 2, 3, 9};
    EXPECT_NO_THROW(modeler->GenerateVolumeElement(sliver, 1));
}
