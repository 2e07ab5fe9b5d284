// Material contact: pairing of the coincident nodes of two facing triangles, the contact records of
// the build start, the element transforms and the back-transform after the solve.

#include "modeler_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>

using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

double const kEps0 = 8.8541878176e-12;
double const kOmega = 2.0 * 3.141592653589793 * 1e9;

// Coincident corners of a tilted interface triangle.
double const kCorner[3][3] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.2}, {0.0, 1.0, 0.4}};

struct ContactFixture : public ModelerFixture
{
    // One side of the interface: its three interface nodes and a tetrahedron apex.
    struct Side
    {
        std::array<int, 3> face;
        int apex;
        unsigned material;
    };

    ContactFixture() { modeler->SetFrequency(kOmega); }

    void Material(unsigned id, double epsilon, double sigma = 0.0)
    {
        modeler->SetProperties<double>(id, Oxlume::REAL_ELECTRIC_PERMITTIVITY, epsilon);
        modeler->SetProperties<double>(id, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, sigma);
    }

    Side AddSide(unsigned material, double apexZ)
    {
        Side s;
        for (int i = 0; i < 3; ++i)
            s.face[i] = AddNode(kCorner[i][0], kCorner[i][1], kCorner[i][2]);
        s.apex = AddNode(0.2, 0.2, apexZ);
        s.material = material;
        int tet[4] = {s.face[0], s.face[1], s.face[2], s.apex};
        modeler->ContactProperties(tet, material);
        return s;
    }

    void Contact(Side const& a, Side const& b)
    {
        std::vector<int> ids = {a.face[0], a.face[1], a.face[2], b.face[0], b.face[1], b.face[2]};
        modeler->GenerateContactPairs(ids);
    }

    // Unit normal (P2 - P0) x (P1 - P0) of three points.
    static std::array<double, 3> UnitNormal(double const* p0, double const* p1, double const* p2)
    {
        double a[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        std::array<double, 3> n = {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& v : n)
            v /= l;
        return n;
    }

    static std::array<double, 3> InterfaceNormal() { return UnitNormal(kCorner[0], kCorner[1], kCorner[2]); }

    static cd Permittivity(double epsilon, double sigma) { return cd(kEps0 * epsilon, sigma / kOmega); }

    // Expects every node of `dependent` to be tied to the coincident node of `partner`.
    void ExpectTied(Side const& dependent, Side const& partner)
    {
        for (int i = 0; i < 3; ++i)
        {
            unsigned d = static_cast<unsigned>(dependent.face[i]);
            ASSERT_EQ(1u, modeler->contactPairs.count(d)) << "node " << d;
            Oxlume::Modeler::ContactPairData const& r = modeler->contactPairs[d];
            EXPECT_EQ(static_cast<unsigned>(partner.face[i]), r.partnerId);
            EXPECT_EQ(dependent.material, r.ownPropertyId);
            EXPECT_EQ(partner.material, r.partnerPropertyId);
            for (unsigned slot = 0; slot < 3; ++slot)
            {
                EXPECT_TRUE(Fixed(dependent.face[i], slot));
                EXPECT_FALSE(Fixed(partner.face[i], slot));
            }
            EXPECT_EQ(0u, modeler->contactPairs.count(static_cast<unsigned>(partner.face[i])));
        }
    }
};

} // namespace

TEST_F(ContactFixture, TheSideOfLargerPermittivityDependsOnTheOther)
{
    struct Case
    {
        double epsA, sigmaA, epsB, sigmaB;
        bool aDepends;
    } const cases[] = {
        {4.0, 0.0, 1.0, 0.0, true},  // denser dielectric on side A
        {1.0, 0.0, 4.0, 0.0, false}, // denser dielectric on side B
        {2.0, 0.0, 2.0, 0.0, false}, // equal magnitudes: side B depends
        {1.0, 0.5, 1.0, 0.0, true},  // conductive side A against air
        {1.0, 0.0, 1.0, 0.5, false},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "epsA " << c.epsA << " sigmaA " << c.sigmaA << " epsB " << c.epsB
                                        << " sigmaB " << c.sigmaB);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        modeler->SetFrequency(kOmega);
        Material(1, c.epsA, c.sigmaA);
        Material(2, c.epsB, c.sigmaB);
        Side a = AddSide(1, -1.0);
        Side b = AddSide(2, 1.0);
        Contact(a, b);
        Side const& dependent = c.aDepends ? a : b;
        Side const& partner = c.aDepends ? b : a;
        // while the statements run, the dependent node is tagged by its fixed cEx, the partner by cEy
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(static_cast<unsigned>(partner.face[i]),
                      modeler->contactPartners[static_cast<unsigned>(dependent.face[i])]);
            EXPECT_TRUE(Fixed(dependent.face[i], 0));
            EXPECT_TRUE(Fixed(partner.face[i], 1));
        }

        StartBuild();
        ExpectTied(dependent, partner);
        std::array<double, 3> n = InterfaceNormal();
        for (int i = 0; i < 3; ++i)
        {
            Vector<double> const& normal = modeler->contactPairs[static_cast<unsigned>(dependent.face[i])].normal;
            ASSERT_EQ(3u, normal.size());
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(-n[d], normal[d], 1e-15);
        }
        EXPECT_EQ(24 - 9, modeler->freeEquationCount);
        EXPECT_TRUE(modeler->nodePropertyIds.empty());
        EXPECT_TRUE(modeler->contactNormals.empty());
        EXPECT_TRUE(modeler->contactPartners.empty());
        EXPECT_TRUE(modeler->contactFaceNormals.empty());

        // a second build start finds nothing new and keeps the records
        StartBuild();
        EXPECT_EQ(3u, modeler->contactPairs.size());
        EXPECT_EQ(24 - 9, modeler->freeEquationCount);
    }
}

// Materials of |e| 1, 5 and 10 meeting along an edge, one contact statement per two of them, in any
// order and with either side first: the nodes of 5 and 10 both depend on the node of 1.
TEST_F(ContactFixture, ThreeMaterialsTieToTheSmallestPermittivityInAnyOrder)
{
    std::array<int, 3> order = {{0, 1, 2}};
    int const pairs[3][2] = {{0, 1}, {1, 2}, {0, 2}}; // material indices: 0 -> |e| 1, 1 -> 5, 2 -> 10
    int combinations = 0;
    do
    {
        for (int flips = 0; flips < 8; ++flips)
        {
            SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2] << " flips " << flips);
            model.reset(new Oxlume::Model());
            modeler.reset(new Oxlume::Modeler(model));
            modeler->SetFrequency(kOmega);
            Material(1, 1.0);
            Material(5, 5.0);
            Material(10, 10.0);
            Side sides[3] = {AddSide(1, -1.0), AddSide(5, 1.0), AddSide(10, 2.0)};
            for (int k = 0; k < 3; ++k)
            {
                int const* pair = pairs[order[k]];
                if (flips & (1 << k))
                    Contact(sides[pair[1]], sides[pair[0]]);
                else
                    Contact(sides[pair[0]], sides[pair[1]]);
            }
            StartBuild();
            ExpectTied(sides[1], sides[0]);
            ExpectTied(sides[2], sides[0]);
            EXPECT_EQ(6u, modeler->contactPairs.size());
            ++combinations;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(48, combinations);
}

TEST_F(ContactFixture, CorrectionFacesReplaceTheContactNormal)
{
    for (int correctionFirst = 0; correctionFirst < 2; ++correctionFirst)
    {
        SCOPED_TRACE(correctionFirst ? "\"CCN\" before \"CE\"" : "\"CCN\" after \"CE\"");
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        modeler->SetFrequency(kOmega);
        Material(1, 4.0);
        Material(2, 1.0);
        Side a = AddSide(1, -1.0);
        Side b = AddSide(2, 1.0);
        std::vector<int> correction = {a.face[0], a.face[1], a.apex};
        if (correctionFirst)
            modeler->GenerateCorrectCTCNormals(correction);
        Contact(a, b);
        if (!correctionFirst)
            modeler->GenerateCorrectCTCNormals(correction);
        StartBuild();

        double apex[3] = {0.2, 0.2, -1.0};
        std::array<double, 3> corrected = UnitNormal(kCorner[0], kCorner[1], apex);
        std::array<double, 3> plain = InterfaceNormal();
        for (int i = 0; i < 3; ++i)
        {
            std::array<double, 3> const& expected = i < 2 ? corrected : plain;
            Vector<double> const& normal = modeler->contactPairs[static_cast<unsigned>(a.face[i])].normal;
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(-expected[d], normal[d], 1e-15) << "node " << i;
        }
    }
}

// The transforms and the back-transform realise E_dependent = T E_partner, T = I + (kappa - 1) n n^T:
// the tangential field is continuous and so is e E.n.
TEST_F(ContactFixture, TransformsTieTheFieldsAcrossTheInterface)
{
    double const sigmaA = 0.02;
    Material(1, 4.0, sigmaA); // lossy: kappa is complex
    Material(2, 1.5);
    Side a = AddSide(1, -1.0);
    Side b = AddSide(2, 1.0);
    Contact(a, b);
    StartBuild();

    cd const eA = Permittivity(4.0, sigmaA), eB = Permittivity(1.5, 0.0);
    cd const kappa = eB / eA;
    Vector<double> const n = modeler->contactPairs[static_cast<unsigned>(a.face[0])].normal;
    cd t[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[r][c] = (r == c ? 1.0 : 0.0) + (kappa - 1.0) * n[r] * n[c];

    // An element of two nodes: the dependent a0 and the free apex of side A.
    std::vector<int> nodeIds = {a.face[0], a.apex};
    Vector<int> equations(6);
    for (unsigned c = 0; c < 3; ++c)
    {
        equations[2 * c] = static_cast<int>(Equation(a.face[0], c));
        equations[2 * c + 1] = static_cast<int>(Equation(a.apex, c));
    }
    Oxlume::Matrix<cd> k(6, 6);
    Vector<cd> f(6);
    for (unsigned r = 0; r < 6; ++r)
    {
        f[r] = cd(1.0 + r, 0.5 * r - 1.0);
        for (unsigned c = r; c < 6; ++c)
            k(r, c) = k(c, r) = cd(1.0 + r + 2.0 * c, 0.25 * (r + 1) * (c + 2) - 3.0);
    }
    // the element's own transformation matrix: T on the dependent's rows, identity elsewhere
    cd big[6][6] = {};
    for (int i = 0; i < 6; ++i)
        big[i][i] = 1.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            big[2 * r][2 * c] = t[r][c];

    std::vector<int> matrixIds = nodeIds;
    Vector<int> matrixEquations = equations;
    Oxlume::Matrix<cd> transformed = k;
    modeler->ContactHO_TKT(matrixIds, matrixEquations, transformed);
    modeler->ContactHO_TR(nodeIds, equations, f);
    EXPECT_EQ(b.face[0], nodeIds[0]);
    EXPECT_EQ(a.apex, nodeIds[1]);
    EXPECT_EQ(nodeIds, matrixIds);
    for (unsigned c = 0; c < 3; ++c)
    {
        EXPECT_EQ(static_cast<int>(Equation(b.face[0], c)), equations[2 * c]);
        EXPECT_EQ(static_cast<int>(Equation(a.apex, c)), equations[2 * c + 1]);
    }
    for (int r = 0; r < 6; ++r)
    {
        cd expectedF = 0.0;
        for (int s = 0; s < 6; ++s)
            expectedF += big[s][r] * cd(1.0 + s, 0.5 * s - 1.0);
        EXPECT_LT(std::abs(f[static_cast<unsigned>(r)] - expectedF), 1e-12 * std::abs(expectedF) + 1e-14);
        for (int c = 0; c < 6; ++c)
        {
            cd expected = 0.0;
            for (int p = 0; p < 6; ++p)
                for (int q = 0; q < 6; ++q)
                    expected += big[p][r] * k(static_cast<unsigned>(p), static_cast<unsigned>(q)) * big[q][c];
            EXPECT_LT(std::abs(transformed(static_cast<unsigned>(r), static_cast<unsigned>(c)) - expected),
                      1e-12 * std::abs(expected) + 1e-14)
                << r << ", " << c;
        }
    }

    // an element without dependent nodes is left as it is
    std::vector<int> freeIds = {a.apex, b.apex};
    Vector<int> freeEquations(6, 7);
    Oxlume::Matrix<cd> freeK = k;
    modeler->ContactHO_TKT(freeIds, freeEquations, freeK);
    EXPECT_EQ(a.apex, freeIds[0]);
    EXPECT_EQ(7, freeEquations[0]);
    EXPECT_EQ(k(1, 4), freeK(1, 4));

    // after the solve: tangential E continuous, e E.n continuous
    cd const partnerField[3] = {cd(1.0, -2.0), cd(0.5, 0.25), cd(-3.0, 1.0)};
    Value(Oxlume::cEx, b.face[0]) = partnerField[0];
    Value(Oxlume::cEy, b.face[0]) = partnerField[1];
    Value(Oxlume::cEz, b.face[0]) = partnerField[2];
    modeler->UpdateContactCoord();
    cd ea[3] = {Value(Oxlume::cEx, a.face[0]), Value(Oxlume::cEy, a.face[0]), Value(Oxlume::cEz, a.face[0])};
    cd normalA = ea[0] * n[0] + ea[1] * n[1] + ea[2] * n[2];
    cd normalB = partnerField[0] * n[0] + partnerField[1] * n[1] + partnerField[2] * n[2];
    EXPECT_LT(std::abs(eA * normalA - eB * normalB), 1e-12 * std::abs(eB * normalB));
    for (int d = 0; d < 3; ++d)
        EXPECT_LT(std::abs((ea[d] - normalA * n[d]) - (partnerField[d] - normalB * n[d])), 1e-12);
}

// A dependent node on a conducting face (PEC or SPEC): its partner gets the same conductor normals and
// frame, and the dependent node's contact normal becomes the first tangent of that frame. On a magnetic
// wall (PMC) only the dependent node has the frame, and its contact normal is made perpendicular to it.
// Either way the contact normal lies in the wall.
TEST_F(ContactFixture, ConductorFacesReachThePartner)
{
    for (char const* kind : {"PEC", "SPEC", "PMC"})
    {
        SCOPED_TRACE(kind);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        modeler->SetFrequency(kOmega);
        Material(1, 4.0);
        Material(2, 1.0);
        Side a = AddSide(1, -1.0);
        Side b = AddSide(2, 1.0);
        Contact(a, b);
        std::vector<int> wall = {a.face[0], a.face[1], a.apex};
        bool const magnetic = std::string(kind) == "PMC";
        if (magnetic)
            modeler->GeneratePMCElement(wall);
        else if (std::string(kind) == "SPEC")
            modeler->GenerateSPECElement(wall);
        else
            modeler->GeneratePECElement(wall);
        StartBuild();

        double const apex[3] = {0.2, 0.2, -1.0};
        std::array<double, 3> const wallNormal = UnitNormal(kCorner[0], kCorner[1], apex);
        std::array<double, 3> const interfaceNormal = InterfaceNormal();
        for (int i = 0; i < 2; ++i)
        {
            unsigned dependent = static_cast<unsigned>(a.face[i]);
            unsigned partner = static_cast<unsigned>(b.face[i]);
            ASSERT_EQ(1u, modeler->nodalNormals.count(dependent));
            std::vector<double> const& frame = modeler->nodalNormals[dependent];
            Vector<double> const& normal = modeler->contactPairs[dependent].normal;
            double along = 0.0, length = 0.0;
            for (int d = 0; d < 3; ++d)
            {
                along += normal[d] * frame[d];
                length += normal[d] * normal[d];
            }
            EXPECT_NEAR(0.0, along, 1e-15);
            EXPECT_NEAR(1.0, length, 1e-15);
            if (magnetic)
            {
                EXPECT_EQ(0u, modeler->nodalNormals.count(partner));
                for (unsigned slot = 0; slot < 3; ++slot)
                    EXPECT_FALSE(Fixed(b.face[i], slot));
                // the part of the (negated) interface normal that lies in the wall, made unit
                double dot = 0.0;
                for (int d = 0; d < 3; ++d)
                    dot -= interfaceNormal[d] * wallNormal[d];
                double expected[3], norm = 0.0;
                for (int d = 0; d < 3; ++d)
                {
                    expected[d] = -interfaceNormal[d] - dot * wallNormal[d];
                    norm += expected[d] * expected[d];
                }
                for (int d = 0; d < 3; ++d)
                {
                    EXPECT_NEAR(wallNormal[d], frame[d], 1e-15);
                    EXPECT_NEAR(expected[d] / std::sqrt(norm), normal[d], 1e-15);
                }
                continue;
            }
            ASSERT_EQ(1u, modeler->nodalNormals.count(partner));
            EXPECT_EQ(modeler->nodalNormals[partner], frame);
            EXPECT_FALSE(Fixed(b.face[i], 0));
            EXPECT_TRUE(Fixed(b.face[i], 1));
            EXPECT_TRUE(Fixed(b.face[i], 2));
            std::vector<double> t1, t2;
            modeler->TangencialCoordinates(modeler->nodalNormals[partner], t1, t2);
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(t1[d], normal[d], 1e-15);
        }
        EXPECT_EQ(0u, modeler->nodalNormals.count(static_cast<unsigned>(b.face[2])));
    }
}

// Lossy dielectrics on both sides (losses as positive imaginary permittivities): after the solve the
// dependent node carries the partner's tangential field and the normal field that keeps e E.n
// continuous, with the complex e of each side.
TEST_F(ContactFixture, LossyDielectricsKeepTheComplexFluxContinuous)
{
    Material(1, 4.0);
    Material(2, 1.5);
    modeler->SetProperties<double>(1, Oxlume::IMAG_ELECTRIC_PERMITTIVITY, 2.5);
    modeler->SetProperties<double>(2, Oxlume::IMAG_ELECTRIC_PERMITTIVITY, 0.1);
    Side a = AddSide(1, -1.0);
    Side b = AddSide(2, 1.0);
    Contact(a, b);
    StartBuild();
    ExpectTied(a, b);

    cd const eA(kEps0 * 4.0, kEps0 * 2.5), eB(kEps0 * 1.5, kEps0 * 0.1);
    std::array<double, 3> const n = InterfaceNormal();
    cd const partnerField[3] = {cd(1.0, -2.0), cd(0.5, 0.25), cd(-3.0, 1.0)};
    for (int i = 0; i < 3; ++i)
    {
        Value(Oxlume::cEx, b.face[i]) = partnerField[0];
        Value(Oxlume::cEy, b.face[i]) = partnerField[1];
        Value(Oxlume::cEz, b.face[i]) = partnerField[2];
    }
    modeler->UpdateContactCoord();
    for (int i = 0; i < 3; ++i)
    {
        cd ea[3] = {Value(Oxlume::cEx, a.face[i]), Value(Oxlume::cEy, a.face[i]), Value(Oxlume::cEz, a.face[i])};
        cd normalA = ea[0] * n[0] + ea[1] * n[1] + ea[2] * n[2];
        cd normalB = partnerField[0] * n[0] + partnerField[1] * n[1] + partnerField[2] * n[2];
        EXPECT_LT(std::abs(eA * normalA - eB * normalB), 1e-12 * std::abs(eB * normalB)) << "node " << a.face[i];
        for (int d = 0; d < 3; ++d)
            EXPECT_LT(std::abs((ea[d] - normalA * n[d]) - (partnerField[d] - normalB * n[d])), 1e-12);
    }
}

TEST_F(ContactFixture, BadContactInputIsRefused)
{
    Material(1, 4.0);
    Material(2, 1.0);
    Side a = AddSide(1, -1.0);
    Side b = AddSide(2, 1.0);
    int unrecorded = AddNode(0.5, 0.5, 0.5);

    std::vector<int> shortList = {a.face[0], a.face[1], a.face[2], b.face[0], b.face[1]};
    EXPECT_THROW(modeler->GenerateContactPairs(shortList), std::invalid_argument);
    std::vector<int> outside = {a.face[0], a.face[1], a.face[2], b.face[0], b.face[1], 999};
    EXPECT_THROW(modeler->GenerateContactPairs(outside), std::out_of_range);
    std::vector<int> noMaterial = {unrecorded, a.face[1], a.face[2], b.face[0], b.face[1], b.face[2]};
    EXPECT_THROW(modeler->GenerateContactPairs(noMaterial), std::invalid_argument);
    std::vector<int> sameNode = {a.face[0], a.face[1], a.face[2], a.face[0], b.face[1], b.face[2]};
    EXPECT_THROW(modeler->GenerateContactPairs(sameNode), std::invalid_argument);
    std::vector<int> shortCorrection = {a.face[0], a.face[1]};
    EXPECT_THROW(modeler->GenerateCorrectCTCNormals(shortCorrection), std::invalid_argument);

    // a material without a property set
    Side noSet = AddSide(3, 2.0);
    EXPECT_THROW(Contact(a, noSet), std::invalid_argument);

    // a side whose corners are no face of a tetrahedron, and a face of two tetrahedra of different
    // materials, have no one material
    struct Case
    {
        std::vector<int> ids;
        char const* named;
    } const cases[] = {
        {{a.face[0], a.face[1], b.face[2], b.face[0], b.face[1], a.face[2]},
         "CE: the corners 1, 2, 7 are no face of a tetrahedron read so far"},
        {{a.face[0], a.face[1], a.face[2], unrecorded, b.face[1], b.face[2]},
         "CE: the corners 9, 6, 7 are no face of a tetrahedron read so far"},
    };
    for (Case const& c : cases)
    {
        std::vector<int> ids = c.ids;
        try
        {
            modeler->GenerateContactPairs(ids);
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_EQ(0u, std::string(e.what()).find(c.named)) << e.what();
        }
    }
    int tet[4] = {b.face[0], b.face[1], b.face[2], b.apex};
    Material(4, 2.0);
    modeler->ContactProperties(tet, 4);
    try
    {
        Contact(a, b);
        ADD_FAILURE() << "no error";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_EQ(0u, std::string(e.what()).find("CE: the face 5, 6, 7 is a face of the tetrahedra 5, 6, 7, 8 "
                                                  "(property 2) and 5, 6, 7, 8 (property 4)"))
            << e.what();
    }
    EXPECT_TRUE(modeler->contactPartners.empty());
    EXPECT_TRUE(modeler->contactFaceNormals.empty());
}

// The material of each side is the one of the tetrahedron that has the side's face, whatever the
// materials of other tetrahedra through its corners (a block that ends at a corner of the face) and
// whatever the order of the volume statements; property ids are kept whole.
TEST_F(ContactFixture, EachSideTakesTheMaterialOfTheTetrahedronOfItsFace)
{
    for (int later = 0; later < 2; ++later)
    {
        SCOPED_TRACE(later ? "other tetrahedra read after" : "other tetrahedra read before");
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        modeler->SetFrequency(kOmega);
        Material(1, 1.0);
        Material(70001, 4.0);
        // side B's face corners are also corners of air tetrahedra, read before or after its own
        auto air = [&](Side const& s) {
            for (int i = 0; i < 3; ++i)
            {
                int apex = AddNode(-1.0 - i, -1.0, 0.5);
                int tet[4] = {s.face[i], s.face[(i + 1) % 3], apex, s.apex};
                modeler->ContactProperties(tet, 1);
            }
        };
        Side a = AddSide(1, -1.0);
        int const firstB = static_cast<int>(model->GetNodesArray().size()) + 1;
        Side b;
        if (later)
        {
            b = AddSide(70001, 1.0);
            air(b);
        }
        else
        {
            // the same nodes as AddSide makes, the air tetrahedra first
            for (int i = 0; i < 3; ++i)
                b.face[i] = AddNode(kCorner[i][0], kCorner[i][1], kCorner[i][2]);
            b.apex = AddNode(0.2, 0.2, 1.0);
            b.material = 70001;
            air(b);
            int tet[4] = {b.face[0], b.face[1], b.face[2], b.apex};
            modeler->ContactProperties(tet, 70001);
        }
        ASSERT_EQ(firstB, b.face[0]);
        Contact(a, b);
        StartBuild();
        ExpectTied(b, a);
    }
}

// On a curved ("QE") mesh the normals are taken at each of the six nodes of a face; on a flat face
// they are the flat face normal, mid-edge nodes included.
TEST_F(ContactFixture, CurvedFacesGiveTheNormalAtEveryNode)
{
    Option("QE");
    Material(1, 4.0);
    Material(2, 1.0);
    Side a = AddSide(1, -1.0);
    Side b = AddSide(2, 1.0);
    int ta[4] = {a.face[0], a.face[1], a.face[2], a.apex};
    int tb[4] = {b.face[0], b.face[1], b.face[2], b.apex};
    modeler->CreateHONodes(ta);
    modeler->CreateHONodes(tb);
    Contact(a, b);
    std::vector<int> correction = {a.face[0], a.face[1], a.apex};
    modeler->GenerateCorrectCTCNormals(correction);
    StartBuild();

    std::vector<int> face;
    modeler->PushHONodesOnSurface(a.face.data(), face);
    ASSERT_EQ(6u, face.size());
    ASSERT_EQ(6u, modeler->contactPairs.size());
    double apex[3] = {0.2, 0.2, -1.0};
    std::array<double, 3> corrected = UnitNormal(kCorner[0], kCorner[1], apex);
    std::array<double, 3> plain = InterfaceNormal();
    for (std::size_t i = 0; i < 6; ++i)
    {
        // corners 0 and 1 and the mid node of their edge lie on the correction face
        bool onCorrection = i == 0 || i == 1 || i == 3;
        std::array<double, 3> const& expected = onCorrection ? corrected : plain;
        Vector<double> const& normal = modeler->contactPairs[static_cast<unsigned>(face[i])].normal;
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(-expected[d], normal[d], 1e-14) << "position " << i;
    }
}

// Contact statements may run before the first frequency of a sweep: sides then compare as the
// frequency tends to zero, where a conductor outweighs any dielectric. Building conductive contact at
// frequency zero is refused.
TEST_F(ContactFixture, WithoutFrequencyConductorsOutweighDielectrics)
{
    modeler->SetFrequency(0.0);
    Material(1, 80.0);       // dielectric
    Material(2, 1.0, 1e-3);  // weak conductor
    Material(3, 1.0, 1e-2);  // better conductor
    Side a = AddSide(1, -1.0);
    Side b = AddSide(2, 1.0);
    Side c = AddSide(3, 2.0);
    Contact(a, b);
    Contact(c, b);
    StartBuild();
    ExpectTied(b, a);
    ExpectTied(c, a);

    std::vector<int> ids = {b.face[0]};
    Vector<int> equations(3);
    Vector<cd> f(3);
    EXPECT_THROW(modeler->ContactHO_TR(ids, equations, f), std::invalid_argument);
    modeler->SetFrequency(kOmega);
    modeler->ContactHO_TR(ids, equations, f);
    EXPECT_EQ(a.face[0], ids[0]);
}

// A contact pair ties two nodes at one position. Nodes farther apart than 1e-6 times the size of
// the faces (the corners listed in another order, or a node off the interface) are refused before
// anything is paired or recorded; a gap of rounding size is one position.
TEST_F(ContactFixture, PairsOfNodesThatDoNotCoincideAreRefused)
{
    Material(1, 4.0);
    Material(2, 1.0);
    Side a = AddSide(1, -1.0);
    Side b = AddSide(2, 1.0);
    // Side B again with its third corner moved off the interface, once far and once by rounding.
    auto moved = [&](double dz) {
        int id = AddNode(kCorner[2][0], kCorner[2][1], kCorner[2][2] + dz);
        int tet[4] = {b.face[0], b.face[1], id, b.apex};
        modeler->ContactProperties(tet, 2);
        return id;
    };
    int far = moved(1e-3);
    int near = moved(1e-7);

    struct Case
    {
        char const* name;
        std::vector<int> ids;
        char const* named;
    } const cases[] = {
        {"corners in another order", {a.face[0], a.face[1], a.face[2], b.face[1], b.face[0], b.face[2]},
         "CE: the faces 1, 2, 3 and 6, 5, 7 pair the node 1 with the node 6, which lies 1.0198"},
        {"a node off the interface", {a.face[0], a.face[1], a.face[2], b.face[0], b.face[1], far},
         "CE: the faces 1, 2, 3 and 5, 6, 9 pair the node 3 with the node 9, which lies 0.001 m away, more than "
         "1e-6 times the size of the faces"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int> ids = c.ids;
        try
        {
            modeler->GenerateContactPairs(ids);
            ADD_FAILURE() << "no error";
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.named)) << e.what();
        }
        EXPECT_TRUE(modeler->contactPartners.empty());
        EXPECT_TRUE(modeler->contactFaceNormals.empty());
        for (int id = 1; id <= 10; ++id)
            for (unsigned slot = 0; slot < 3; ++slot)
                EXPECT_FALSE(Fixed(id, slot)) << id;
    }

    std::vector<int> ids = {a.face[0], a.face[1], a.face[2], b.face[0], b.face[1], near};
    EXPECT_NO_THROW(modeler->GenerateContactPairs(ids));
    EXPECT_EQ(3u, modeler->contactPartners.size());
}

// Two contact faces that meet at an angle: the nodes of their common edge average the two normals.
// A face read again ("CE" or "CCN" statements of a script read by two stages, or given again, with
// the sides in either order) counts once, so the average does not tilt towards it.
TEST_F(ContactFixture, AFaceReadAgainCountsOnceInTheAveragedNormal)
{
    double const corners[4][3] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.5}};
    int const faces[2][3] = {{0, 1, 2}, {1, 3, 2}};
    struct Case
    {
        char const* name;
        bool correction;
        int readings; // of the first face; the second is read once
    } const cases[] = {{"CE once", false, 1},  {"CE three times", false, 3},
                       {"CCN once", true, 1}, {"CCN three times", true, 3}};
    std::vector<double> once[2];
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        modeler->SetFrequency(kOmega);
        Material(1, 4.0);
        Material(2, 1.0);
        std::array<int, 4> nodes[2];
        for (int s = 0; s < 2; ++s)
        {
            for (int i = 0; i < 4; ++i)
                nodes[s][static_cast<std::size_t>(i)] = AddNode(corners[i][0], corners[i][1], corners[i][2]);
            for (auto const& f : faces)
            {
                int tet[4] = {nodes[s][static_cast<std::size_t>(f[0])], nodes[s][static_cast<std::size_t>(f[1])],
                              nodes[s][static_cast<std::size_t>(f[2])], AddNode(0.4, 0.4, s ? 2.0 : -2.0)};
                modeler->ContactProperties(tet, s ? 2 : 1);
            }
        }
        auto face = [&](int s, int f) {
            std::vector<int> ids;
            for (int i = 0; i < 3; ++i)
                ids.push_back(nodes[s][static_cast<std::size_t>(faces[f][i])]);
            return ids;
        };
        auto contact = [&](int f, bool swapped) {
            std::vector<int> ids = face(swapped ? 1 : 0, f), other = face(swapped ? 0 : 1, f);
            ids.insert(ids.end(), other.begin(), other.end());
            modeler->GenerateContactPairs(ids);
        };
        for (int r = 0; r < (c.correction ? 1 : c.readings); ++r)
            contact(0, r == 2);
        contact(1, false);
        if (c.correction)
        {
            for (int r = 0; r < c.readings; ++r)
            {
                std::vector<int> ids = face(0, 0);
                modeler->GenerateCorrectCTCNormals(ids);
            }
            std::vector<int> ids = face(0, 1);
            modeler->GenerateCorrectCTCNormals(ids);
        }
        StartBuild();
        // node 1 of side A, on the common edge, depends on its copy on side B
        unsigned edgeNode = static_cast<unsigned>(nodes[0][1]);
        ASSERT_EQ(1u, modeler->contactPairs.count(edgeNode));
        Vector<double> const& normal = modeler->contactPairs[edgeNode].normal;
        std::vector<double> n(normal.begin(), normal.end());
        std::vector<double>& expected = once[c.correction ? 1 : 0];
        if (c.readings == 1)
        {
            expected = n;
            // the two unit face normals (0, 0, -1) and (1, 1, -2) / sqrt(6), summed and negated
            double s = 1.0 / std::sqrt(6.0);
            double sum[3] = {s, s, -1.0 - 2.0 * s};
            double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(-sum[d] / length, n[static_cast<std::size_t>(d)], 1e-15);
        }
        else
            EXPECT_EQ(expected, n);
    }
}
