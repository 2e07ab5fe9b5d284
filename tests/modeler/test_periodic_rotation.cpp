// Rotational periodicity in a solved problem: a 45 degree sector of a coaxial line, its two flat
// sides tied by a rotation about the z axis, carries the TEM mode of the whole line.
//
// The sector is solved twice: with the conductor normals averaged from its flat faces, and with the
// exact radial normals of the two cylinders. With radial normals its scattering parameters match
// those of the same sector closed by magnetic walls, which the radial TEM field also satisfies. With
// the normals of the faces, a node of the tied sides takes the frame of the faces of both sides, as
// in the whole line, which leans off the radius where the two sides' faces differ: it gives the whole
// line's answer (the end-to-end periodic tests compare the two), not that of the magnetic walls, whose
// frame there is radial.

#include "contact_periodic_mesh.h"

#include <cmath>

typedef std::complex<double> cd;

namespace
{

double const kPi = 3.141592653589793;
double const kInner = 1.0e-3;
double const kOuter = 2.3e-3;
double const kLength = 0.01;
double const kFrequency = 2.0 * kPi * 10e9;
double const kInvC = 3.33564095197768e-9;

struct CoaxSector : public ModelerFixture
{
    // Radius along the box's x, angle from 45 to 90 degrees along its y, z along its z.
    static BoxTetMesh Sector()
    {
        BoxTetMesh mesh(2, 3, 4, kOuter - kInner, kPi / 4.0, kLength);
        for (auto& p : mesh.points)
        {
            double r = kInner + p[0];
            bool onLeft = std::fabs(p[1] - kPi / 4.0) < 1e-12;
            double phi = kPi / 4.0 + p[1];
            p[0] = onLeft ? 0.0 : r * std::cos(phi);
            p[1] = onLeft ? r : r * std::sin(phi);
        }
        return mesh;
    }

    void SetPort(unsigned id, double number, double z)
    {
        Oxlume::Vector<double> ibc(2), ibc2(2), line(4);
        ibc[0] = number;
        ibc[1] = 0.0;
        ibc2[0] = 0.0;
        ibc2[1] = z;
        line[0] = kInner;
        line[1] = kOuter;
        line[2] = 1.0;
        line[3] = 1.0;
        modeler->SetProperties<Oxlume::Vector<double> >(id, Oxlume::COMPLEX_IBC, ibc);
        modeler->SetProperties<Oxlume::Vector<double> >(id, Oxlume::COMPLEX_IBC_2o, ibc2);
        modeler->SetProperties<Oxlume::Vector<double> >(id, Oxlume::COMPLEX_NEUMANN_FLOW, line);
    }

    std::pair<cd, cd> Solve(BoxTetMesh const& mesh, bool periodic, bool radialNormals)
    {
        for (auto const& p : mesh.points)
            AddNode(p[0], p[1], p[2]);
        Option("2nd");
        for (auto t : mesh.tetrahedra)
            modeler->CreateHONodes(t.data());
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        SetPort(2, 0.0, 0.0);
        SetPort(3, 1.0, kLength);
        modeler->SetFrequency(kFrequency);
        for (int side : {BoxTetMesh::XMin, BoxTetMesh::XMax})
            for (auto const& f : mesh.faces[side])
            {
                std::vector<int> ids(f.begin(), f.end());
                modeler->GeneratePECElement(ids);
            }
        if (periodic)
        {
            Oxlume::Vector<double> right(2), left(2);
            right[0] = 21.0;
            right[1] = 1e-6;
            left[0] = 22.0;
            left[1] = 1e-6;
            modeler->SetProperties<Oxlume::Vector<double> >(5, Oxlume::COMPLEX_IBC, right);
            modeler->SetProperties<Oxlume::Vector<double> >(6, Oxlume::COMPLEX_IBC, left);
            for (auto const& f : mesh.faces[BoxTetMesh::YMin])
            {
                int ids[4] = {f[0], f[1], f[2], 1};
                modeler->GeneratePBCElement(ids, 5);
            }
            for (auto const& f : mesh.faces[BoxTetMesh::YMax])
            {
                int ids[4] = {f[0], f[1], f[2], 1};
                modeler->GeneratePBCElement(ids, 6);
            }
        }
        else
            for (int side : {BoxTetMesh::YMin, BoxTetMesh::YMax})
                for (auto const& f : mesh.faces[side])
                {
                    std::vector<int> ids(f.begin(), f.end());
                    modeler->GeneratePMCElement(ids);
                }

        for (auto& entry : modeler->pecFaceNormals)
        {
            if (!radialNormals)
                break;
            Oxlume::Node& node = NodeAt(static_cast<int>(entry.first));
            double r = std::sqrt(node[0] * node[0] + node[1] * node[1]);
            double outward = r < 0.5 * (kInner + kOuter) ? -1.0 : 1.0;
            entry.second.assign(1, std::vector<double>{outward * node[0] / r, outward * node[1] / r, 0.0});
        }
        // The radial normals stand for those of the curved walls at this order: the build start
        // computes the face normals again only after a change of order or of the curved option.
        modeler->wallFramesOrder = modeler->elementOrder;
        modeler->wallFramesCurved = modeler->curvedElements;
        CoutCapture out;
        modeler->IniBuilding();
        for (auto t : mesh.tetrahedra)
            modeler->GenerateVolumeElement(t.data(), 1);
        for (auto f : mesh.faces[BoxTetMesh::ZMin])
            modeler->GenerateCoaxPortTEMElement(f.data(), 2);
        for (auto f : mesh.faces[BoxTetMesh::ZMax])
            modeler->GenerateCoaxPortTEMElement(f.data(), 3);
        modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Quasi_Minimal_Residual"), 20000,
                                      100000, 1e-11);
        modeler->SolveProblem();
        for (auto f : mesh.faces[BoxTetMesh::ZMin])
            modeler->GenerateProjectionCoaxPortTEM(f.data(), 2);
        for (auto f : mesh.faces[BoxTetMesh::ZMax])
            modeler->GenerateProjectionCoaxPortTEM(f.data(), 3);
        modeler->CalculateSijParameters();
        return std::make_pair(modeler->scatteringParameters[0.0], modeler->scatteringParameters[1.0]);
    }
};

} // namespace

TEST_F(CoaxSector, RotationallyTiedSectorCarriesTheTemMode)
{
    BoxTetMesh mesh = Sector();
    std::pair<cd, cd> s[2][2]; // [radial normals][tied]
    for (int radial = 0; radial < 2; ++radial)
        for (int tied = 0; tied < 2; ++tied)
        {
            model.reset(new Oxlume::Model());
            modeler.reset(new Oxlume::Modeler(model));
            s[radial][tied] = Solve(mesh, tied != 0, radial != 0);
        }
    EXPECT_TRUE(modeler->rotationalPeriodicity);
    EXPECT_FALSE(modeler->rlNodeToNode.empty());
    {
        std::pair<cd, cd> const& tied = s[1][1];
        std::pair<cd, cd> const& walls = s[1][0];
        EXPECT_LT(std::abs(tied.first - walls.first), 0.01) << tied.first << " against " << walls.first;
        EXPECT_LT(std::abs(tied.second - walls.second), 0.01) << tied.second << " against " << walls.second;
    }
    // this coarse mesh of the 1 / r field gives the matched line only roughly; unmarked flat facets
    // (the normals of the faces) are farther off in phase, as in the whole line
    cd expected = std::polar(1.0, kFrequency * kInvC * kLength);
    for (int radial = 0; radial < 2; ++radial)
    {
        SCOPED_TRACE(radial ? "radial normals" : "normals from the faces");
        std::pair<cd, cd> const& tied = s[radial][1];
        EXPECT_LT(std::abs(tied.first), 0.06) << "S11 = " << tied.first;
        EXPECT_NEAR(1.0, std::abs(tied.second), 0.02) << "S21 = " << tied.second;
        EXPECT_LT(std::abs(std::arg(tied.second / expected)), radial ? 0.2 : 0.3)
            << "S21 = " << tied.second << ", expected " << expected;
    }

    // the field on the tied side is radial, as on the left side it is taken from
    double worst = 0.0, peak = 0.0;
    for (auto const& entry : modeler->rlNodeToNode)
    {
        Oxlume::Node& node = NodeAt(static_cast<int>(entry.first));
        cd ex = Value(Oxlume::cEx, static_cast<int>(entry.first));
        cd ey = Value(Oxlume::cEy, static_cast<int>(entry.first));
        double r = std::sqrt(node[0] * node[0] + node[1] * node[1]);
        worst = std::max(worst, std::abs(ex * (node[1] / r) - ey * (node[0] / r))); // azimuthal part
        peak = std::max(peak, std::abs(ex * (node[0] / r) + ey * (node[1] / r)));
    }
    EXPECT_GT(peak, 0.0);
    EXPECT_LT(worst, 0.05 * peak);
}
