// Derived fields and integrals of a solved field: the TE10 mode of a matched empty rectangular
// guide, E_y = E0 sin(pi x / a) exp(j beta z), whose magnetic field and integrals are known in
// closed form.

#include "modeler_test_support.h"

#include <cmath>

#include "box_mesh.h"

using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

double const kA = 0.02286;
double const kB = 0.01016;
double const kL = 0.012;
double const kPi = 3.141592653589793;
double const kMu0 = 4.0e-7 * kPi;
double const kInvC = 3.33564095197768e-9;
double const kFrequency = 10e9;

struct SolvedGuide : public ModelerFixture
{
    BoxMesh mesh;
    double w;
    double beta;

    SolvedGuide() : mesh(4, 2, 4, kA, kB, kL), w(2.0 * kPi * kFrequency)
    {
        double k0 = w * kInvC;
        beta = std::sqrt(k0 * k0 - (kPi / kA) * (kPi / kA));
    }

    void SetPort(unsigned id, double number, double z)
    {
        Vector<double> geometry({0.0, kB, z, kA, 0.0, z});
        modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_IBC, Vector<double>({number, 0.0}));
        modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_IBC_2o, Vector<double>({0.0, z}));
        modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_NEUMANN_FLOW, geometry);
    }

    void Solve()
    {
        for (auto const& p : mesh.points)
            AddNode(p[0], p[1], p[2]);
        Option("2nd");
        for (auto t : mesh.tetrahedra)
            modeler->CreateHONodes(t.data());
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        modeler->SetProperties<Vector<double> >(1, Oxlume::COMPLEX_IBC, Vector<double>({1.0}));
        SetPort(2, 0.0, 0.0);
        SetPort(3, 1.0, kL);
        modeler->SetFrequency(w);
        for (int side = BoxMesh::XMin; side <= BoxMesh::YMax; ++side)
            for (auto const& f : mesh.faces[side])
            {
                std::vector<int> ids(f.begin(), f.end());
                modeler->GeneratePECElement(ids);
            }
        CoutCapture out;
        modeler->IniBuilding();
        for (auto t : mesh.tetrahedra)
            modeler->GenerateVolumeElement(t.data(), 1);
        for (auto f : mesh.faces[BoxMesh::ZMin])
            modeler->GenerateRWPortTE10Element(f.data(), 2);
        for (auto f : mesh.faces[BoxMesh::ZMax])
            modeler->GenerateRWPortTE10Element(f.data(), 3);
        modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Quasi_Minimal_Residual"), 20000,
                                      100000, 1e-11);
        modeler->SolveProblem();
    }

    // E_y at the centre line x = a/2 of the entry face: the mode's complex amplitude.
    cd Amplitude()
    {
        cd sum = 0.0;
        int count = 0;
        for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
        {
            Oxlume::Node& node = *model->GetNodesArray()[i];
            if (std::fabs(node[0] - 0.5 * kA) < 1e-12 && node[2] == 0.0)
            {
                sum += (*model)(Oxlume::cEy, node);
                ++count;
            }
        }
        return sum / static_cast<double>(count);
    }
};

} // namespace

TEST_F(SolvedGuide, MagneticFieldIntegralsAndCurrentOfTheTravellingMode)
{
    Solve();
    cd const e0 = Amplitude();
    ASSERT_GT(std::abs(e0), 0.0);

    // H = curl E / (j w mu0): H_x = -beta / (w mu0) E_y for the wave travelling along +z.
    modeler->IniHDerivation();
    for (auto t : mesh.tetrahedra)
        modeler->CalculateHElement(t.data(), 1);
    modeler->EndHDerivation();
    modeler->CalculateNodalE3D(Oxlume::REAL_H.Key());
    modeler->CalculateNodalE3D(Oxlume::IMAG_H.Key());
    cd cross = 0.0;
    double norm = 0.0;
    for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
    {
        Oxlume::Node& node = *model->GetNodesArray()[i];
        cd ey = (*model)(Oxlume::cEy, node);
        cd hx((*model)(Oxlume::REAL_H, node)[0], (*model)(Oxlume::IMAG_H, node)[0]);
        cross += hx * std::conj(ey);
        norm += std::norm(ey);
    }
    cd ratio = cross / norm;
    double expected = -beta / (w * kMu0);
    EXPECT_NEAR(expected, ratio.real(), 0.03 * std::fabs(expected)) << "Hx / Ey = " << ratio;
    EXPECT_LT(std::fabs(ratio.imag()), 0.03 * std::fabs(expected)) << "Hx / Ey = " << ratio;

    // No conductor and no source: the current density is zero everywhere.
    modeler->IniJCalculation();
    for (auto t : mesh.tetrahedra)
        modeler->CalculateJVEElement(t.data(), 1);
    modeler->EndJCalculation();

    for (auto t : mesh.tetrahedra)
        modeler->GenerateVolIntElement(t.data(), 1);
    EXPECT_NEAR(kA * kB * kL, modeler->regionVolumes[1.0], 1e-12 * kA * kB * kL);
    Vector<cd> const& e = modeler->volumeIntegralsE[1.0];
    // integral of E_y = E0 (2a/pi) b (exp(j beta L) - 1) / (j beta)
    cd eyIntegral = e0 * (2.0 * kA / kPi) * kB * (std::exp(cd(0.0, beta * kL)) - 1.0) / cd(0.0, beta);
    EXPECT_LT(std::abs(e[1] - eyIntegral), 0.03 * std::abs(eyIntegral)) << e[1] << " vs " << eyIntegral;
    EXPECT_LT(std::abs(e[0]) + std::abs(e[2]), 0.03 * std::abs(eyIntegral));
    // integral of |E|^2 = |E0|^2 a b L / 2 (the matched wave has the same magnitude everywhere along z)
    double energy = std::norm(e0) * kA * kB * kL / 2.0;
    EXPECT_NEAR(energy, e[3].real(), 0.03 * energy);
    EXPECT_EQ(cd(0.0, 0.0), modeler->volumeIntegralsJ[1.0][5]);
    // integral of |H_x|^2 follows from H_x = -beta / (w mu0) E_y
    Vector<cd> const& h = modeler->volumeIntegralsH[1.0];
    EXPECT_GT(h[3].real(), expected * expected * energy);

    // The entry face: area a b, integral of |E|^2 = |E0|^2 a b / 2.
    for (auto f : mesh.faces[BoxMesh::ZMin])
        modeler->GenerateSurfIntElement(f.data(), 1);
    EXPECT_NEAR(kA * kB, modeler->regionAreas[1.0], 1e-12 * kA * kB);
    double faceEnergy = std::norm(e0) * kA * kB / 2.0;
    EXPECT_NEAR(faceEnergy, modeler->surfaceIntegralsE[1.0][3].real(), 0.03 * faceEnergy);
}
