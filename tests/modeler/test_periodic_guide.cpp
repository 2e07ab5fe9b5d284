// Periodic boundaries in a solved problem: the TE10 mode does not vary along the field direction, so
// a rectangular guide whose two walls across the field are tied periodically carries the same mode as
// the guide with conducting walls there. Its scattering parameters must match the closed form of an
// empty matched guide, with matching and with non-matching meshes on the two tied faces.

#include "contact_periodic_mesh.h"

#include <cmath>

typedef std::complex<double> cd;

namespace
{

double const kA = 0.02286; // width: the mode varies across it
double const kB = 0.01016; // height: the field points along it
double const kL = 0.012;   // length along the propagation axis
double const kFrequency = 2.0 * 3.141592653589793 * 10e9;

struct PeriodicGuide : public GuideOnBox
{
    // Shifts the nodes inside one side of the box within its plane, so that the opposite side's nodes
    // no longer face nodes of this one.
    static void Perturb(BoxTetMesh& mesh, int side)
    {
        int axis = side / 2;
        int layer = side % 2 ? mesh.n[axis] : 0;
        int u = (axis + 1) % 3, v = (axis + 2) % 3;
        double hu = mesh.length[u] / mesh.n[u], hv = mesh.length[v] / mesh.n[v];
        for (int k = 0; k <= mesh.n[2]; ++k)
            for (int j = 0; j <= mesh.n[1]; ++j)
                for (int i = 0; i <= mesh.n[0]; ++i)
                {
                    int c[3] = {i, j, k};
                    if (c[axis] != layer || c[u] == 0 || c[u] == mesh.n[u] || c[v] == 0 || c[v] == mesh.n[v])
                        continue;
                    std::array<double, 3>& p = mesh.points[static_cast<std::size_t>(mesh.GridId(i, j, k) - 1)];
                    p[u] += 0.23 * hu * (c[v] % 2 ? 1.0 : -1.0);
                    p[v] += 0.17 * hv * (c[u] % 2 ? 1.0 : -1.0);
                }
    }

    void Periodic(BoxTetMesh const& mesh, int slaveSide, int masterSide, double slaveCode, double tolerance)
    {
        Oxlume::Vector<double> slave(2), master(2);
        slave[0] = slaveCode;
        slave[1] = tolerance;
        master[0] = slaveCode + 1.0;
        master[1] = tolerance;
        modeler->SetProperties<Oxlume::Vector<double> >(5, Oxlume::COMPLEX_IBC, slave);
        modeler->SetProperties<Oxlume::Vector<double> >(6, Oxlume::COMPLEX_IBC, master);
        for (auto const& f : mesh.faces[masterSide])
        {
            int ids[4] = {f[0], f[1], f[2], 7};
            modeler->GeneratePBCElement(ids, 6);
        }
        for (auto const& f : mesh.faces[slaveSide])
        {
            int ids[4] = {f[0], f[1], f[2], 7};
            modeler->GeneratePBCElement(ids, 5);
        }
    }

    void ExpectMatchedGuide(std::pair<cd, cd> const& s)
    {
        cd expected = std::polar(1.0, Beta(kFrequency, 1.0, kA) * kL);
        EXPECT_LT(std::abs(s.first), 0.005) << "S11 = " << s.first;
        EXPECT_LT(std::abs(s.second - expected), 0.01) << "S21 = " << s.second << ", expected " << expected;
    }
};

} // namespace

// Propagation along y, the mode varying along x, the field along z: front (z = 0) tied to back (z = b).
TEST_F(PeriodicGuide, FrontBackTiedGuideCarriesTheMatchedMode)
{
    for (int perturbed = 0; perturbed < 2; ++perturbed)
    {
        SCOPED_TRACE(perturbed ? "non-matching faces" : "matching faces");
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Axes(1, 0, 2);
        BoxTetMesh mesh(4, 4, 2, kA, kL, kB);
        if (perturbed)
            Perturb(mesh, BoxTetMesh::ZMax);
        Prepare(mesh, "2nd");
        modeler->SetFrequency(kFrequency);
        Periodic(mesh, BoxTetMesh::ZMin, BoxTetMesh::ZMax, 11.0, 1e-6);
        Walls(mesh, 0);
        std::pair<cd, cd> s = Solve(mesh);
        ExpectMatchedGuide(s);

        if (!perturbed)
        {
            EXPECT_TRUE(modeler->fbNodeToEdge.empty());
            EXPECT_TRUE(modeler->fbNodeToElement.empty());
        }
        else
        {
            EXPECT_FALSE(modeler->fbNodeToEdge.empty());
            EXPECT_FALSE(modeler->fbNodeToElement.empty());
        }
        // every front node carries the field of the back face at its (x, y)
        double worst = 0.0, peak = 0.0;
        for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
        {
            Oxlume::Node& node = *model->GetNodesArray()[i];
            peak = std::max(peak, std::abs((*model)(Oxlume::cEz, node)));
        }
        for (auto const& entry : modeler->fbNodeToNode)
        {
            Oxlume::Node& slave = NodeAt(static_cast<int>(entry.first));
            Oxlume::Node& master = NodeAt(static_cast<int>(entry.second));
            worst = std::max(worst, std::abs((*model)(Oxlume::cEz, slave) - (*model)(Oxlume::cEz, master)));
        }
        EXPECT_GT(peak, 0.0);
        EXPECT_LT(worst, 1e-12 * peak);
    }
}

// Propagation along y, the mode varying along z, the field along x: right (x = 0) tied to left (x = b).
TEST_F(PeriodicGuide, RightLeftTiedGuideCarriesTheMatchedMode)
{
    for (int perturbed = 0; perturbed < 2; ++perturbed)
    {
        SCOPED_TRACE(perturbed ? "non-matching faces" : "matching faces");
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Axes(1, 2, 0);
        BoxTetMesh mesh(2, 4, 4, kB, kL, kA);
        if (perturbed)
            Perturb(mesh, BoxTetMesh::XMax);
        Prepare(mesh, "2nd");
        modeler->SetFrequency(kFrequency);
        Periodic(mesh, BoxTetMesh::XMin, BoxTetMesh::XMax, 21.0, 1e-6);
        Walls(mesh, 2);
        std::pair<cd, cd> s = Solve(mesh);
        ExpectMatchedGuide(s);
        EXPECT_FALSE(modeler->rotationalPeriodicity);
        EXPECT_EQ(perturbed != 0, !modeler->rlNodeToElement.empty());
    }
}
