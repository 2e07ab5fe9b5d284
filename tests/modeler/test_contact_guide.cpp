// Material contact in a solved problem: a dielectric slab filling the cross-section of a rectangular
// guide, meshed with separate nodes on each side of its two faces and tied by contact statements,
// scatters the TE10 mode as the closed form of a slab in a guide says.

#include "contact_periodic_mesh.h"

#include <cmath>

typedef std::complex<double> cd;

namespace
{

double const kA = 0.02286; // width along x
double const kB = 0.01016; // height along y, the field direction
double const kL = 0.03;    // length along z
double const kEpsilon = 2.5;
double const kFrequency = 2.0 * 3.141592653589793 * 10e9;
int const kCells = 10;               // along z
int const kSlabLo = 3, kSlabHi = 5;  // slab cells

struct ContactGuide : public GuideOnBox
{
    void TieInterfaces(BoxTetMesh const& mesh)
    {
        for (auto const& pair : mesh.interfaceFaces)
        {
            std::vector<int> ids = {pair.first[0], pair.first[1], pair.first[2],
                                    pair.second[0], pair.second[1], pair.second[2]};
            modeler->GenerateContactPairs(ids);
        }
    }

    // S11 and S21 of a lossless slab of length d starting at z1, referred to the ports at 0 and L,
    // for the time convention of the elements (the wave along +z is exp(+j beta z)).
    static std::pair<cd, cd> ClosedForm(double z1, double d)
    {
        double b0 = Beta(kFrequency, 1.0, kA);
        double b1 = Beta(kFrequency, kEpsilon, kA);
        double gamma = (b0 - b1) / (b0 + b1);
        cd p = std::polar(1.0, b1 * d);
        cd denominator = 1.0 - gamma * gamma * p * p;
        cd s11 = gamma * (1.0 - p * p) / denominator * std::polar(1.0, 2.0 * b0 * z1);
        cd s21 = p * (1.0 - gamma * gamma) / denominator * std::polar(1.0, b0 * (kL - d));
        return std::make_pair(s11, s21);
    }
};

} // namespace

TEST_F(ContactGuide, SlabTiedByContactScattersLikeTheClosedForm)
{
    BoxTetMesh mesh(4, 2, kCells, kA, kB, kL, 2, kSlabLo, kSlabHi, true);
    ASSERT_EQ(2u * 4u * 2u * 2u, mesh.interfaceFaces.size());
    Axes(2, 0, 1);
    Prepare(mesh, "2nd", kEpsilon);
    modeler->SetFrequency(kFrequency);
    TieInterfaces(mesh);
    Walls(mesh, 0);
    Walls(mesh, 1);
    std::pair<cd, cd> s = Solve(mesh);

    double h = kL / kCells;
    std::pair<cd, cd> expected = ClosedForm(kSlabLo * h, (kSlabHi - kSlabLo) * h);
    ASSERT_GT(std::abs(expected.first), 0.3); // the slab reflects visibly
    EXPECT_LT(std::abs(s.first - expected.first), 0.015) << "S11 = " << s.first << ", expected " << expected.first;
    EXPECT_LT(std::abs(s.second - expected.second), 0.015) << "S21 = " << s.second << ", expected " << expected.second;

    // the slab side's nodes (denser material) depend on the air side's, and carry the same tangential
    // field, which is the whole TE10 field here
    ASSERT_FALSE(modeler->contactPairs.empty());
    double worst = 0.0, peak = 0.0;
    for (auto const& entry : modeler->contactPairs)
    {
        EXPECT_EQ(4, entry.second.ownPropertyId);
        EXPECT_EQ(1, entry.second.partnerPropertyId);
        cd dependent = Value(Oxlume::cEy, static_cast<int>(entry.first));
        cd partner = Value(Oxlume::cEy, static_cast<int>(entry.second.partnerId));
        worst = std::max(worst, std::abs(dependent - partner));
        peak = std::max(peak, std::abs(partner));
    }
    EXPECT_GT(peak, 0.0);
    EXPECT_LT(worst, 1e-12 * peak);
}

// With the same material on both sides, a mesh split at an interface and tied by contact statements is
// the unsplit mesh: the scattering parameters agree to the solver's accuracy, also with impedance and
// absorbing faces on walls that the interface meets.
TEST_F(ContactGuide, SameMaterialOnBothSidesIsTheUnsplitGuide)
{
    std::pair<cd, cd> s[2];
    for (int split = 0; split < 2; ++split)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        BoxTetMesh mesh(4, 2, 6, kA, kB, kL, 2, 2, 4, split != 0);
        Axes(2, 0, 1);
        Prepare(mesh, "2nd", 1.0);
        modeler->SetFrequency(kFrequency);
        Oxlume::Vector<double> robin(2);
        robin[0] = 0.0;
        robin[1] = 2.0e-3;
        modeler->SetProperties<Oxlume::Vector<double> >(8, Oxlume::COMPLEX_IBC, robin);
        if (split)
            TieInterfaces(mesh);
        Walls(mesh, 0);
        for (auto f : mesh.faces[BoxTetMesh::YMin])
        {
            std::vector<int> ids(f.begin(), f.end());
            modeler->GeneratePECElement(ids);
        }
        CoutCapture out;
        modeler->IniBuilding();
        for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
        {
            std::array<int, 4> ids = mesh.tetrahedra[t];
            modeler->GenerateVolumeElement(ids.data(), mesh.region[t] ? 4 : 1);
        }
        for (auto f : mesh.faces[BoxTetMesh::YMax])
        {
            if (mesh.P(f[0])[2] < 0.5 * kL)
                modeler->GenerateFarFieldElement(f.data());
            else
                modeler->GenerateGenericRobinElement(f.data(), 8);
        }
        for (int e = 0; e < 2; ++e)
            for (auto f : mesh.faces[e ? BoxTetMesh::ZMax : BoxTetMesh::ZMin])
                modeler->GenerateRWPortTE10Element(f.data(), e ? 3 : 2);
        modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Quasi_Minimal_Residual"), 20000,
                                      100000, 1e-12);
        modeler->SolveProblem();
        for (int e = 0; e < 2; ++e)
            for (auto f : mesh.faces[e ? BoxTetMesh::ZMax : BoxTetMesh::ZMin])
                modeler->GenerateProjectionRWPortTE10(f.data(), e ? 3 : 2);
        modeler->CalculateSijParameters();
        s[split] = std::make_pair(modeler->scatteringParameters[0.0], modeler->scatteringParameters[1.0]);
        if (split)
        {
            EXPECT_FALSE(modeler->contactPairs.empty());
        }
    }
    EXPECT_LT(std::abs(s[1].first - s[0].first), 1e-6) << s[1].first << " against " << s[0].first;
    EXPECT_LT(std::abs(s[1].second - s[0].second), 1e-6) << s[1].second << " against " << s[0].second;
    EXPECT_GT(std::abs(s[0].first), 0.05); // the lossy walls matter
}

// An impressed current in the slab reaches the interface nodes of both sides: with the same material
// on both sides the split mesh tied by contact statements radiates as the unsplit mesh does.
TEST_F(ContactGuide, SourceAtTheInterfaceIsTheUnsplitSource)
{
    struct Case
    {
        bool split, source;
    } const cases[] = {{false, true}, {true, true}, {false, false}};
    std::pair<cd, cd> s[3];
    for (int c = 0; c < 3; ++c)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        BoxTetMesh mesh(4, 2, 6, kA, kB, kL, 2, 2, 4, cases[c].split);
        Axes(2, 0, 1);
        Prepare(mesh, "2nd", 1.0);
        modeler->SetFrequency(kFrequency);
        // a current along the TE10 field, strong enough to outweigh the incident mode
        modeler->SetProperties<Oxlume::Vector<double> >(9, Oxlume::SINUSOIDAL_SURFACE_CURRENT,
                                                        Oxlume::Vector<double>({0.0, 0.0, 500.0, 0.0, 0.0, 0.0}));
        modeler->SetProperties<Oxlume::Vector<double> >(9, Oxlume::COMPLEX_IBC, Oxlume::Vector<double>({0.0}));
        if (cases[c].split)
            TieInterfaces(mesh);
        Walls(mesh, 0);
        Walls(mesh, 1);
        if (cases[c].source)
            moreElements = [&]() {
                for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
                    if (mesh.region[t])
                    {
                        std::array<int, 4> ids = mesh.tetrahedra[t];
                        modeler->GenerateSourceElement(ids.data(), 9);
                    }
            };
        s[c] = Solve(mesh);
        moreElements = nullptr;
    }
    EXPECT_LT(std::abs(s[1].first - s[0].first), 1e-6) << s[1].first << " against " << s[0].first;
    EXPECT_LT(std::abs(s[1].second - s[0].second), 1e-6) << s[1].second << " against " << s[0].second;
    EXPECT_GT(std::abs(s[0].first - s[2].first), 0.3) << "the source matters";
}
