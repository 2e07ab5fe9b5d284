// Derived nodal fields: the magnetic field, the current density and the Joule heating.

#include "fields_test_support.h"

#include <cmath>
#include <stdexcept>

using Oxlume::Vector;

namespace
{

double const Mu0 = 4.0e-7 * 3.14159265358979323846;
double const Eps0 = 8.8541878176e-12;
double const W = 2.0e9;

struct DerivedFields : public FieldsFixture
{
    DerivedFields()
    {
        AddThreeTetrahedra();
        modeler->SetFrequency(W);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
    }

    void ComputeH()
    {
        modeler->IniHDerivation();
        for (auto& t : tetrahedra)
            modeler->CalculateHElement(t.data(), 1);
        modeler->EndHDerivation();
    }

    void Average()
    {
        modeler->CalculateNodalE3D(Oxlume::REAL_H.Key());
        modeler->CalculateNodalE3D(Oxlume::IMAG_H.Key());
    }
};

} // namespace

// E = (-y, x, 0) has curl (0, 0, 2), so H = 2 / (j w mu0) z everywhere; first-order elements
// reproduce a linear field exactly, and the averaged sums give it at every node.
TEST_F(DerivedFields, LinearFieldGivesTheExactMagneticFieldAfterAveraging)
{
    SetElectricField([](double x, double y, double, cd* e) {
        e[0] = -y;
        e[1] = x;
        e[2] = 0.0;
    });
    ComputeH();
    EXPECT_EQ(3, modeler->nodalElementCount[1]); // node 2 lies in all three tetrahedra
    EXPECT_EQ(2, modeler->nodalElementCount[2]);
    double const hz = -2.0 / (W * Mu0); // 2 / (j w mu0) = -j 2 / (w mu0)
    EXPECT_NEAR(3 * hz, Vec(Oxlume::IMAG_H, 2)[2], 1e-9 * std::fabs(hz)); // a sum before averaging

    Average();
    for (int id = 1; id <= 5; ++id)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(0.0, Vec(Oxlume::REAL_H, id)[c], 1e-12) << "node " << id;
        EXPECT_NEAR(0.0, Vec(Oxlume::IMAG_H, id)[0], 1e-9 * std::fabs(hz));
        EXPECT_NEAR(0.0, Vec(Oxlume::IMAG_H, id)[1], 1e-9 * std::fabs(hz));
        EXPECT_NEAR(hz, Vec(Oxlume::IMAG_H, id)[2], 1e-9 * std::fabs(hz)) << "node " << id;
    }

    // A second computation starts again from zero sums and is averaged again, once.
    ComputeH();
    Average();
    Average();
    EXPECT_NEAR(hz, Vec(Oxlume::IMAG_H, 2)[2], 1e-9 * std::fabs(hz));
}

// E = (-y^2, 0, 0) has curl (0, 0, 2y); second-order elements are exact for it, and the edge nodes
// are counted like the corners.
TEST_F(DerivedFields, QuadraticFieldOnSecondOrderElementsIncludingEdgeNodes)
{
    Option("2nd");
    CreateHighOrderNodes();
    SetElectricField([](double, double y, double, cd* e) {
        e[0] = cd(-y * y, 0.5 * y * y); // a complex amplitude: both parts of H are exercised
        e[1] = 0.0;
        e[2] = 0.0;
    });
    ComputeH();
    Average();
    ASSERT_EQ(model->GetNodesArray().size(), modeler->nodalElementCount.size());
    for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
    {
        Oxlume::Node& node = *model->GetNodesArray()[i];
        EXPECT_GE(modeler->nodalElementCount[i], 1);
        // H_z = curl_z / (j w mu0) with curl_z = (2 - j) y
        cd expected = cd(2.0, -1.0) * node[1] / (cd(0.0, 1.0) * W * Mu0);
        double scale = 2.0 / (W * Mu0);
        EXPECT_NEAR(expected.real(), (*model)(Oxlume::REAL_H, node)[2], 1e-9 * scale) << "node " << node.Id;
        EXPECT_NEAR(expected.imag(), (*model)(Oxlume::IMAG_H, node)[2], 1e-9 * scale) << "node " << node.Id;
    }
}

TEST_F(DerivedFields, MagneticFieldRefusalsLeaveTheSumsAlone)
{
    SetElectricField([](double x, double y, double, cd* e) {
        e[0] = -y;
        e[1] = x;
        e[2] = 0.0;
    });
    // Without a started computation there are no counters.
    EXPECT_THROW(modeler->CalculateHElement(tetrahedra[0].data(), 1), std::runtime_error);

    modeler->IniHDerivation();
    EXPECT_THROW(modeler->CalculateHElement(tetrahedra[0].data(), 9), std::invalid_argument); // no set
    int unknown[4] = {1, 2, 3, 42};
    EXPECT_THROW(modeler->CalculateHElement(unknown, 1), std::out_of_range);
    modeler->SetFrequency(0.0); // H = curl E / (j w mu) has no value at w = 0
    EXPECT_THROW(modeler->CalculateHElement(tetrahedra[0].data(), 1), std::invalid_argument);
    Option("2nd"); // high-order nodes never created
    modeler->SetFrequency(W);
    EXPECT_THROW(modeler->CalculateHElement(tetrahedra[0].data(), 1), std::invalid_argument);

    for (int id = 1; id <= 5; ++id)
    {
        EXPECT_EQ(0, modeler->nodalElementCount[id - 1]);
        EXPECT_EQ(Vector<double>({0, 0, 0}), Vec(Oxlume::IMAG_H, id));
    }
}

// The conduction current at a node is sigma E with sigma averaged over the conducting tetrahedra
// around it, weighted by their volumes, whatever the order of the lines: tetrahedra 1 (sigma 2) and 3
// (sigma 5) have one volume, so the nodes they share take sigma 3.5, the others their own sigma.
TEST_F(DerivedFields, ConductionCurrentIsTheVolumeWeightedMeanOfSigmaAtANode)
{
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 2.0);
    modeler->SetProperties<double>(3, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 5.0);
    SetElectricField([](double, double, double, cd* e) {
        e[0] = cd(1.0, -1.0);
        e[1] = cd(0.0, 2.0);
        e[2] = cd(3.0, 0.0);
    });
    struct Row
    {
        char const* name;
        std::vector<std::pair<int*, unsigned> > lines;
        double shared; // sigma at the nodes 1, 2 and 4
    } const rows[] = {
        {"in order", {{tetrahedra[0].data(), 2}, {tetrahedra[1].data(), 1}, {tetrahedra[2].data(), 3}}, 3.5},
        {"reversed", {{tetrahedra[2].data(), 3}, {tetrahedra[1].data(), 1}, {tetrahedra[0].data(), 2}}, 3.5},
    };
    for (auto const& row : rows)
    {
        SCOPED_TRACE(row.name);
        modeler->IniJCalculation();
        for (auto const& line : row.lines)
            modeler->CalculateJVEElement(line.first, line.second); // sigma = 0: no part in the mean
        modeler->EndJCalculation();
        for (int id : {1, 2, 4})
        {
            EXPECT_NEAR(row.shared * 1.0, Vec(Oxlume::REAL_J, id)[0], 1e-12) << "node " << id;
            EXPECT_NEAR(row.shared * 3.0, Vec(Oxlume::REAL_J, id)[2], 1e-12) << "node " << id;
            EXPECT_NEAR(row.shared * 2.0, Vec(Oxlume::IMAG_J, id)[1], 1e-12) << "node " << id;
        }
        // One conductor around the node: its own sigma E, exactly.
        EXPECT_EQ(Vector<double>({2, 0, 6}), Vec(Oxlume::REAL_J, 3));
        EXPECT_EQ(Vector<double>({-2, 4, 0}), Vec(Oxlume::IMAG_J, 3));
        EXPECT_EQ(Vector<double>({5, 0, 15}), Vec(Oxlume::REAL_J, 5));
        EXPECT_NEAR(row.shared * std::sqrt(1 + 1 + 4 + 9.0), Scalar(Oxlume::MOD_J, 2), 1e-12);
    }
}

// A stage that derives fields takes each tetrahedron as the solve did: its line given again (its
// corners in another order, a lossless one alike, a source of the same property id) is refused,
// naming both lines, and adds nothing; the sums are those of the lines before it. Each stage starts
// anew: the tetrahedra of the stage before may be given again.
TEST_F(DerivedFields, ATetrahedronGivenTwiceInAStageIsRefusedAndAddsNothing)
{
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 2.0);
    modeler->SetProperties<Vector<double> >(4, Oxlume::SINUSOIDAL_SURFACE_CURRENT, Vector<double>({1.0}));
    SetElectricField([](double x, double y, double, cd* e) {
        e[0] = -y;
        e[1] = x;
        e[2] = 0.0;
    });
    SetEverywhere(Oxlume::REAL_E, 1, 0, 0);
    SetEverywhere(Oxlume::IMAG_E, 0, 1, 0);
    int const script = modeler->ScriptIndex("case-1.dat");
    int again[4] = {4, 1, 3, 2}; // tetrahedron 1 (nodes 1 2 3 4)
    auto at = [&](int line) {
        modeler->currentStatement.script = script;
        modeler->currentStatement.line = line;
    };
    double const hz = -2.0 / (W * Mu0); // the H of E = (-y, x, 0), as in the first test
    struct Row
    {
        char const* name;
        std::function<void()> start, first, second, end;
        std::function<void()> check; // the sums are those of the first line alone
        char const* named;
    } const rows[] = {
        {"CalculateJ, a conductor", [&] { modeler->IniJCalculation(); },
         [&] { modeler->CalculateJVEElement(tetrahedra[0].data(), 2); },
         [&] { modeler->CalculateJVEElement(again, 2); }, [&] { modeler->EndJCalculation(); },
         [&] { EXPECT_EQ(Vector<double>({0, 2, 0}), Vec(Oxlume::REAL_J, 2)); },
         "VE at line 9 of case-1.dat: the volume element over the corners 4, 1, 3, 2 was given already at line 5 "
         "of case-1.dat in this \"CalculateJ\" stage; given twice it would count twice where the solve took it once"},
        {"CalculateJ, a dielectric", [&] { modeler->IniJCalculation(); },
         [&] { modeler->CalculateJVEElement(tetrahedra[0].data(), 1); },
         [&] { modeler->CalculateJVEElement(again, 1); }, [&] { modeler->EndJCalculation(); },
         [&] { EXPECT_EQ(Vector<double>({0, 0, 0}), Vec(Oxlume::REAL_J, 2)); },
         "VE at line 9 of case-1.dat: the volume element over the corners 4, 1, 3, 2 was given already at line 5"},
        {"CalculateJ, a source", [&] { modeler->IniJCalculation(); },
         [&] { modeler->CalculateJJEElement(tetrahedra[0].data(), 4); },
         [&] { modeler->CalculateJJEElement(again, 4); }, [&] { modeler->EndJCalculation(); },
         [&] { EXPECT_EQ(Vector<double>({1, 0, 0}), Vec(Oxlume::REAL_J, 2)); },
         "JE at line 9 of case-1.dat: the current source over the corners 4, 1, 3, 2 with property id 4 was given "
         "already at line 5 of case-1.dat in this \"CalculateJ\" stage"},
        {"CalculateJouleHeating, a conductor", [&] { modeler->IniJouleHeating(); },
         [&] { modeler->CalculateJouleHElement(tetrahedra[0].data(), 2); },
         [&] { modeler->CalculateJouleHElement(again, 2); }, [&] { modeler->EndJouleHeating(); },
         [&] { EXPECT_EQ(2.0, Scalar(Oxlume::JOULE_HEATING, 2)); },
         "VE at line 9 of case-1.dat: the volume element over the corners 4, 1, 3, 2 was given already at line 5 "
         "of case-1.dat in this \"CalculateJouleHeating\" stage"},
        {"CalculateJouleHeating, a dielectric", [&] { modeler->IniJouleHeating(); },
         [&] { modeler->CalculateJouleHElement(tetrahedra[0].data(), 1); },
         [&] { modeler->CalculateJouleHElement(again, 1); }, [&] { modeler->EndJouleHeating(); }, [] {},
         "VE at line 9 of case-1.dat: the volume element over the corners 4, 1, 3, 2 was given already at line 5"},
        {"CalculateH", [&] { modeler->IniHDerivation(); },
         [&] { modeler->CalculateHElement(tetrahedra[0].data(), 1); },
         [&] { modeler->CalculateHElement(again, 1); }, [&] { modeler->EndHDerivation(); },
         [&] {
             EXPECT_EQ(1, modeler->nodalElementCount[1]);
             EXPECT_NEAR(hz, Vec(Oxlume::IMAG_H, 2)[2], 1e-9 * std::fabs(hz));
         },
         "VE at line 9 of case-1.dat: the volume element over the corners 4, 1, 3, 2 was given already at line 5 "
         "of case-1.dat in this \"CalculateH\" stage"},
    };
    for (Row const& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (int stage = 0; stage < 2; ++stage)
        {
            row.start();
            at(5);
            row.first();
            at(9);
            try
            {
                row.second();
                ADD_FAILURE() << "no error";
            }
            catch (std::invalid_argument const& e)
            {
                EXPECT_NE(std::string::npos, std::string(e.what()).find(row.named)) << e.what();
            }
            row.end();
            row.check();
        }
    }
}

// J and the heating are averaged over the copies of a point that the solve's ties give several nodes,
// and a node on the axis of its rotational pair keeps the axial component of J alone. Node 3 (in
// tetrahedron 1 only, sigma 2 S/m, a current Jx = 1 A/m^2) is tied to node 5 (in tetrahedron 3 only,
// sigma 5 S/m, no current) by a quarter turn: both take sigma 3.5 S/m, node 3 the current (1, 0, 0)
// and node 5 that current turned back to its side, (0, -1, 0); node 4 is on the axis.
TEST_F(DerivedFields, CurrentAndHeatingOverTheSolvesTiesAndAxis)
{
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 2.0);
    modeler->SetProperties<double>(3, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 5.0);
    modeler->SetProperties<Vector<double> >(4, Oxlume::SINUSOIDAL_SURFACE_CURRENT, Vector<double>({1.0}));
    SetElectricField([](double, double, double, cd* e) {
        e[0] = cd(1.0, -1.0);
        e[1] = cd(0.0, 2.0);
        e[2] = cd(3.0, 0.0);
    });
    SetEverywhere(Oxlume::REAL_E, 1, 0, 0);
    SetEverywhere(Oxlume::IMAG_E, 0, 1, 0);
    Oxlume::ModelerRecords::TiedCopy copy;
    copy.node = 5;
    copy.turned = true;
    copy.a = 0.0; // (a x - b y, b x + a y) brings a vector at node 5 to node 3's side
    copy.b = 1.0;
    modeler->solved.tiedPoints[3] = {copy};
    modeler->solved.axisNodes = {4};

    modeler->IniJCalculation();
    modeler->CalculateJVEElement(tetrahedra[0].data(), 2);
    modeler->CalculateJVEElement(tetrahedra[2].data(), 3);
    modeler->CalculateJJEElement(tetrahedra[0].data(), 4);
    modeler->EndJCalculation();
    Vector<double> const re3 = Vec(Oxlume::REAL_J, 3), re5 = Vec(Oxlume::REAL_J, 5);
    EXPECT_NEAR(4.5, re3[0], 1e-12);
    EXPECT_NEAR(0.0, re3[1], 1e-12);
    EXPECT_NEAR(10.5, re3[2], 1e-12);
    EXPECT_NEAR(3.5, re5[0], 1e-12);
    EXPECT_NEAR(-1.0, re5[1], 1e-12);
    EXPECT_NEAR(10.5, re5[2], 1e-12);
    EXPECT_NEAR(7.0, Vec(Oxlume::IMAG_J, 5)[1], 1e-12);
    for (int c : {0, 1})
    {
        EXPECT_EQ(0.0, Vec(Oxlume::REAL_J, 4)[c]) << "component " << c; // 4.5 and 0 across the axis
        EXPECT_EQ(0.0, Vec(Oxlume::IMAG_J, 4)[c]) << "component " << c; // -3.5 and 7
    }
    EXPECT_NEAR(10.5, Vec(Oxlume::REAL_J, 4)[2], 1e-12);
    EXPECT_NEAR(10.5, Scalar(Oxlume::MOD_J, 4), 1e-12);

    modeler->IniJouleHeating();
    modeler->CalculateJouleHElement(tetrahedra[0].data(), 2);
    modeler->CalculateJouleHElement(tetrahedra[2].data(), 3);
    modeler->EndJouleHeating();
    EXPECT_NEAR(3.5, Scalar(Oxlume::JOULE_HEATING, 3), 1e-12);
    EXPECT_NEAR(3.5, Scalar(Oxlume::JOULE_HEATING, 5), 1e-12);
}

// The loop current circles the y axis: at (1, 0, 0) it points along +z, at (0, 0, 1) along -x, and
// on the axis only the uniform current remains, also at a node a mesher's rounding left off it.
TEST_F(DerivedFields, ImpressedCurrentUniformAndLoopParts)
{
    model.reset(new Oxlume::Model());
    modeler.reset(new Oxlume::Modeler(model));
    AddNode(1, 0, 0);
    AddNode(0, 0, 1);
    AddNode(0, 5, 0);
    AddNode(1e-7, 3, -1e-7); // within a millionth of the model's size of the axis
    AddNode(2, 2, 2);        // outside the source
    int source[4] = {1, 2, 3, 4};
    double const half = 3.14159265358979323846 / 2.0;
    modeler->SetProperties<Vector<double> >(4, Oxlume::COMPLEX_IBC, Vector<double>({2.0, 0.0}));
    modeler->SetProperties<Vector<double> >(4, Oxlume::SINUSOIDAL_SURFACE_CURRENT,
                                            Vector<double>({0, 0, 3.0, half, 0, 0}));
    modeler->IniJCalculation();
    modeler->CalculateJJEElement(source, 4);
    // The end of the stage adds the impressed current to the conduction current and forms |J|.
    modeler->EndJCalculation();

    struct Expected
    {
        unsigned id;
        std::vector<double> re, im;
    } const table[] = {{1, {0, 0, 2}, {0, 3, 0}}, {2, {-2, 0, 0}, {0, 3, 0}}, {3, {0, 0, 0}, {0, 3, 0}},
                                 {4, {0, 0, 0}, {0, 3, 0}}};
    for (auto const& row : table)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(row.re[c], Vec(Oxlume::REAL_J, row.id)[c], 1e-12) << "node " << row.id;
            EXPECT_NEAR(row.im[c], Vec(Oxlume::IMAG_J, row.id)[c], 1e-12) << "node " << row.id;
        }
    EXPECT_NEAR(std::sqrt(13.0), Scalar(Oxlume::MOD_J, 1), 1e-12);
    EXPECT_EQ(0.0, Scalar(Oxlume::MOD_J, 5)); // no conduction, no source
    EXPECT_TRUE(modeler->impressedCurrentReal.empty());
    EXPECT_TRUE(modeler->impressedCurrentImag.empty());
}

TEST_F(DerivedFields, MissingSourceValuesCountAsZero)
{
    modeler->SetProperties<Vector<double> >(5, Oxlume::SINUSOIDAL_SURFACE_CURRENT, Vector<double>({4.0}));
    modeler->IniJCalculation();
    modeler->CalculateJJEElement(tetrahedra[0].data(), 5);
    modeler->EndJCalculation();
    EXPECT_NEAR(4.0, Vec(Oxlume::REAL_J, 1)[0], 1e-12);
    EXPECT_EQ(0.0, Vec(Oxlume::REAL_J, 1)[1]);
    EXPECT_EQ(0.0, Vec(Oxlume::REAL_J, 1)[2]);
    EXPECT_EQ(Vector<double>({0, 0, 0}), Vec(Oxlume::IMAG_J, 1));
}

// With E = (1, 0, 0) + j (0, 1, 0) and an effective conductivity of 2 S/m: 0.5 * 2 * 2 = 2 W/m^3.
// A stage writes the nodes of its lossy tetrahedra when it ends; the others keep what they had.
TEST_F(DerivedFields, JouleHeatingFromConductionAndDielectricLoss)
{
    SetEverywhere(Oxlume::REAL_E, 1, 0, 0);
    SetEverywhere(Oxlume::IMAG_E, 0, 1, 0);
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 2.0);
    // sigma_e = w eps0 eps'' = 2 S/m from the dielectric loss alone
    modeler->SetProperties<double>(3, Oxlume::IMAG_ELECTRIC_PERMITTIVITY, 2.0 / (W * Eps0));

    modeler->IniJouleHeating();
    modeler->CalculateJouleHElement(tetrahedra[0].data(), 2);
    EXPECT_EQ(0.0, Scalar(Oxlume::JOULE_HEATING, 1)); // written when the stage ends
    modeler->EndJouleHeating();
    EXPECT_NEAR(2.0, Scalar(Oxlume::JOULE_HEATING, 1), 1e-12);
    EXPECT_EQ(0.0, Scalar(Oxlume::JOULE_HEATING, 5));
    modeler->IniJouleHeating();
    modeler->CalculateJouleHElement(tetrahedra[1].data(), 3);
    modeler->EndJouleHeating();
    EXPECT_NEAR(2.0, Scalar(Oxlume::JOULE_HEATING, 5), 1e-9);
    EXPECT_NEAR(2.0, Scalar(Oxlume::JOULE_HEATING, 1), 1e-12); // outside the lossy tetrahedron: kept
}

// At a node between two conductivities the heating takes their mean weighted by the volumes of the
// lossy tetrahedra around it, whatever the order of the lines (the last line won before): tetrahedra
// 1 (2 S/m) and 3 (8 S/m, of one volume) give 5 S/m at the nodes they share; a lossless tetrahedron
// takes no part.
TEST_F(DerivedFields, JouleHeatingBetweenTwoConductivities)
{
    SetEverywhere(Oxlume::REAL_E, 1, 0, 0);
    SetEverywhere(Oxlume::IMAG_E, 0, 1, 0);
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 2.0);
    modeler->SetProperties<double>(4, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 8.0);
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        modeler->IniJouleHeating();
        modeler->CalculateJouleHElement(tetrahedra[reversed ? 2 : 0].data(), reversed ? 4 : 2);
        modeler->CalculateJouleHElement(tetrahedra[1].data(), 1);
        modeler->CalculateJouleHElement(tetrahedra[reversed ? 0 : 2].data(), reversed ? 2 : 4);
        modeler->EndJouleHeating();
        for (int id : {1, 2, 4})
            EXPECT_NEAR(5.0, Scalar(Oxlume::JOULE_HEATING, id), 1e-12) << "node " << id;
        EXPECT_EQ(2.0, Scalar(Oxlume::JOULE_HEATING, 3));
        EXPECT_EQ(8.0, Scalar(Oxlume::JOULE_HEATING, 5));
    }
}

TEST_F(DerivedFields, LosslessOrNegativeEffectiveConductivityWritesNothing)
{
    SetEverywhere(Oxlume::REAL_E, 1, 0, 0);
    SetEverywhere(Oxlume::IMAG_E, 0, 1, 0);
    Scalar(Oxlume::JOULE_HEATING, 1) = 7.0;
    modeler->SetProperties<double>(2, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 4.0); // lossless dielectric
    modeler->SetProperties<double>(3, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 1.0);
    modeler->SetProperties<double>(3, Oxlume::IMAG_ELECTRIC_PERMITTIVITY, -2.0 / (W * Eps0));
    modeler->IniJouleHeating();
    modeler->CalculateJouleHElement(tetrahedra[0].data(), 2);
    modeler->CalculateJouleHElement(tetrahedra[2].data(), 3); // node 1 is in both
    modeler->EndJouleHeating();
    EXPECT_EQ(7.0, Scalar(Oxlume::JOULE_HEATING, 1));
}

TEST_F(DerivedFields, JouleHeatingWithoutTheDerivedFieldIsRefusedWholly)
{
    modeler->SetProperties<double>(2, Oxlume::IHL_ELECTRIC_CONDUCTIVITY, 2.0);
    SetEverywhere(Oxlume::REAL_E, 1, 0, 0);
    SetEverywhere(Oxlume::IMAG_E, 0, 1, 0);
    (*model)(Oxlume::IMAG_E, NodeAt(4)) = Vector<double>();
    modeler->IniJouleHeating();
    try
    {
        modeler->CalculateJouleHElement(tetrahedra[0].data(), 2);
        FAIL() << "expected a refusal";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("node 4")) << e.what();
    }
    modeler->EndJouleHeating();
    EXPECT_EQ(0.0, Scalar(Oxlume::JOULE_HEATING, 1)); // the refused tetrahedron counts nowhere
}
