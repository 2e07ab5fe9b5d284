// Periodic boundaries in a solved problem: the TE10 mode does not vary along the field direction, so
// a rectangular guide whose two walls across the field are tied periodically carries the same mode as
// the guide with conducting walls there. Its scattering parameters must match the closed form of an
// empty matched guide, with matching and with non-matching meshes on the two tied faces.

#include "contact_periodic_mesh.h"
#include "modeler/periodic_support.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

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

    // The largest distance in (x, y) between a front node and the point of the back faces it is tied
    // to (a back node, a point of a back edge or of a back face, with its quadratic weights).
    double WorstFrontTie()
    {
        double worst = 0.0;
        auto at = [&](unsigned id) -> Oxlume::Node& { return NodeAt(static_cast<int>(id)); };
        auto check = [&](unsigned id, std::vector<unsigned> const& partners, std::vector<double> const& w) {
            double x = 0.0, y = 0.0;
            for (std::size_t k = 0; k < partners.size(); ++k)
            {
                x += w[k] * at(partners[k])[0];
                y += w[k] * at(partners[k])[1];
            }
            worst = std::max(worst, std::hypot(x - at(id)[0], y - at(id)[1]));
        };
        for (auto const& e : modeler->fbNodeToNode)
            check(e.first, {e.second}, {1.0});
        std::vector<double> w;
        for (auto const& e : modeler->fbNodeToEdge)
        {
            Oxlume::periodic::EdgeWeights(modeler->fbEdgeParameter[e.first], w);
            check(e.first, e.second, w);
        }
        for (auto const& e : modeler->fbNodeToElement)
        {
            std::vector<double> const& local = modeler->fbElementCoordinates[e.first];
            Oxlume::periodic::TriangleWeights(local[0], local[1], w);
            check(e.first, e.second, w);
        }
        return worst;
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
            EXPECT_FALSE(modeler->fbNodeToElement.empty());
        // every front node is tied to the point of the back faces at its own (x, y), also where that
        // point lies in a face that does not hold the nearest back node
        EXPECT_LT(WorstFrontTie(), 1e-6);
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

// Both pairs at once, meeting at the edges of a box, with a master face of each pair meshed
// differently from its slave face: right nodes then hang on left faces whose nodes on the front edge
// are front nodes themselves, and front nodes on back faces whose nodes on the right edge are right
// nodes. A uniform field satisfies both ties exactly, so
// - the assembled system, through all element transforms, gives it the energy of the mass term alone,
//   u^T A u = -w^2 e0 |E|^2 V (its curl and divergence vanish);
// - solving A x = A u restores it at every node, slaves included, through the back-transform.
TEST_F(PeriodicGuide, BothPairsMeetingAtAnEdgeKeepAUniformField)
{
    BoxTetMesh mesh(2, 2, 2, 1.0, 1.0, 1.0);
    Perturb(mesh, BoxTetMesh::XMax); // left face
    Perturb(mesh, BoxTetMesh::ZMax); // back face
    Prepare(mesh, "2nd");
    double const w = 1.0 / kInvC; // k0 = 1 per metre, below the first resonance of the cell
    modeler->SetFrequency(w);
    Periodic(mesh, BoxTetMesh::ZMin, BoxTetMesh::ZMax, 11.0, 1e-6);
    Periodic(mesh, BoxTetMesh::XMin, BoxTetMesh::XMax, 21.0, 1e-6);
    CoutCapture out;
    modeler->IniBuilding();

    // the case is the one described: masters of one pair that are slaves of the other
    auto mastersOf = [](std::map<unsigned, std::vector<unsigned> > const& edges,
                        std::map<unsigned, std::vector<unsigned> > const& faces) {
        std::vector<unsigned> all;
        for (auto const& e : edges)
            all.insert(all.end(), e.second.begin(), e.second.end());
        for (auto const& f : faces)
            all.insert(all.end(), f.second.begin(), f.second.end());
        return all;
    };
    int rightOnFront = 0, frontOnRight = 0;
    for (unsigned m : mastersOf(modeler->rlNodeToEdge, modeler->rlNodeToElement))
        frontOnRight += static_cast<int>(modeler->fbNodeToNode.count(m) + modeler->fbNodeToEdge.count(m) +
                                         modeler->fbNodeToElement.count(m));
    for (unsigned m : mastersOf(modeler->fbNodeToEdge, modeler->fbNodeToElement))
        rightOnFront += static_cast<int>(modeler->rlNodeToNode.count(m) + modeler->rlNodeToEdge.count(m) +
                                         modeler->rlNodeToElement.count(m));
    ASSERT_GT(frontOnRight, 0);
    ASSERT_GT(rightOnFront, 0);

    for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
    {
        std::array<int, 4> ids = mesh.tetrahedra[t];
        modeler->GenerateVolumeElement(ids.data(), 1);
    }

    cd const field[3] = {cd(1.0, 0.0), cd(2.0, 0.0), cd(3.0, 0.0)};
    std::size_t const free = static_cast<std::size_t>(modeler->freeEquationCount);
    std::vector<cd> u(free);
    for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
        for (unsigned slot = 0; slot < 3; ++slot)
        {
            Oxlume::Dof const& dof = *model->GetNodesArray()[i]->GetDof(slot);
            if (!dof.IsFixed())
                u[dof.EquationId()] = field[slot];
        }
    cd energy = 0.0;
    auto const& rows = modeler->systemMatrix.Rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (auto const& entry : rows[r])
            energy += (entry.first == r ? 1.0 : 2.0) * entry.second * u[r] * u[entry.first];
    double const expected = -w * w * 8.8541878176e-12 * 14.0;
    EXPECT_LT(std::abs(energy - expected), 1e-9 * std::fabs(expected)) << energy << " against " << expected;

    Oxlume::Vector<cd> b(free);
    Oxlume::cMultSym(modeler->systemMatrix, u, b, 1);
    for (std::size_t i = 0; i < free; ++i)
        modeler->rightHandSide[i] = b[i];
    modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Quasi_Minimal_Residual"), 20000,
                                  100000, 1e-13);
    modeler->SolveProblem();
    double worst = 0.0;
    for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
    {
        Oxlume::Node& node = *model->GetNodesArray()[i];
        cd const values[3] = {(*model)(Oxlume::cEx, node), (*model)(Oxlume::cEy, node), (*model)(Oxlume::cEz, node)};
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(values[c] - field[c]));
    }
    EXPECT_LT(worst, 1e-8);
}
