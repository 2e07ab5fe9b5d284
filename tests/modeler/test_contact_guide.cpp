// Material contact in a solved problem: a dielectric slab filling the cross-section of a rectangular
// guide, meshed with separate nodes on each side of its two faces and tied by contact statements,
// scatters the TE10 mode as the closed form of a slab in a guide says.

#include "contact_periodic_mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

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
    // One contact statement per interface triangle, the outer region's side first unless `swap`,
    // each line's corners turned by `turn` places (both sides alike).
    void TieInterfaces(BoxTetMesh const& mesh, int turn = 0, bool swap = false)
    {
        for (auto const& pair : mesh.interfaceFaces)
        {
            std::array<int, 3> const& a = swap ? pair.second : pair.first;
            std::array<int, 3> const& b = swap ? pair.first : pair.second;
            std::vector<int> ids(6);
            for (int i = 0; i < 3; ++i)
            {
                ids[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>((i + turn) % 3)];
                ids[static_cast<std::size_t>(3 + i)] = b[static_cast<std::size_t>((i + turn) % 3)];
            }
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

namespace
{

// A dielectric block that ends part-way along a split interface: a WR-90 guide whose lower half
// (y < b/2) is split from the upper half at y = b/2 over the whole length, the block filling the lower
// half for the cells [lo, hi) along z. The corners of the interface at the block's two ends (its rim)
// belong to tetrahedra of both materials on the lower side.
BoxTetMesh BlockMesh(int nz, double length, int lo, int hi, bool split)
{
    return BoxTetMesh(4, 2, nz, kA, kB, length, 1, 0, 1, split, 2, lo, hi);
}

struct BlockGuide : public ContactGuide
{
    // Solves the block mesh at `frequency`, tying it by `tie` (nothing for shared nodes).
    std::pair<cd, cd> SolveBlock(BoxTetMesh const& mesh, char const* order, double frequency,
                                 std::function<void()> tie)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Axes(2, 0, 1);
        Prepare(mesh, order, kEpsilon);
        modeler->SetFrequency(frequency);
        if (tie)
            tie();
        Walls(mesh, 0);
        Walls(mesh, 1);
        return Solve(mesh);
    }
};

double const kTwelveGHz = 2.0 * 3.141592653589793 * 12e9;

} // namespace

// The block in a 20 mm section at 12 GHz, order 3, one contact statement per interface triangle: the
// answer does not depend on which corner each line lists first, on which side it lists first, on
// the order of the lines, nor on lines given again; it is not the answer of shared interface nodes
// (no contact), which a side taken as air at the rim used to give.
TEST_F(BlockGuide, RimOfABlockGivesOneAnswerWhateverTheOrderOfTheContactLines)
{
    BoxTetMesh const mesh = BlockMesh(4, 0.02, 1, 3, true);
    ASSERT_EQ(2u * 4u * 4u, mesh.interfaceFaces.size());
    struct Case
    {
        char const* name;
        std::function<void()> tie;
    } const cases[] = {
        {"as the mesh lists them", [&] { TieInterfaces(mesh); }},
        {"corners turned once", [&] { TieInterfaces(mesh, 1); }},
        {"corners turned twice", [&] { TieInterfaces(mesh, 2); }},
        {"sides swapped", [&] { TieInterfaces(mesh, 0, true); }},
        {"sides swapped, corners turned", [&] { TieInterfaces(mesh, 1, true); }},
        {"lines in reverse order", [&] {
             BoxTetMesh reversed = mesh;
             std::reverse(reversed.interfaceFaces.begin(), reversed.interfaceFaces.end());
             TieInterfaces(reversed, 2);
         }},
        {"every line given again, sides swapped", [&] {
             TieInterfaces(mesh);
             TieInterfaces(mesh, 1, true);
         }},
    };
    std::pair<cd, cd> first;
    for (std::size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c)
    {
        SCOPED_TRACE(cases[c].name);
        std::pair<cd, cd> s = SolveBlock(mesh, "3rd", kTwelveGHz, cases[c].tie);
        if (c == 0)
            first = s;
        EXPECT_LT(std::abs(s.first - first.first), 1e-8) << s.first << " against " << first.first;
        EXPECT_LT(std::abs(s.second - first.second), 1e-8) << s.second << " against " << first.second;

        // Every record carries the material of its node's side: the lower side is the dielectric
        // from z = 5 mm to 15 mm, rims included, and air elsewhere; the upper side is air.
        ASSERT_FALSE(modeler->contactPairs.empty());
        for (auto const& entry : modeler->contactPairs)
        {
            double z = NodeAt(static_cast<int>(entry.first))[2];
            bool inBlock = z > 0.005 - 1e-9 && z < 0.015 + 1e-9;
            std::set<unsigned> materials = {entry.second.ownPropertyId, entry.second.partnerPropertyId};
            EXPECT_EQ(inBlock ? std::set<unsigned>({1, 4}) : std::set<unsigned>({1}), materials)
                << "node " << entry.first << " at z = " << z;
        }
    }
    std::pair<cd, cd> shared = SolveBlock(BlockMesh(4, 0.02, 1, 3, false), "3rd", kTwelveGHz, nullptr);
    EXPECT_GT(std::abs(first.first - shared.first), 0.02) << first.first << " against shared nodes " << shared.first;
    EXPECT_GT(std::abs(first.second - shared.second), 0.2) << first.second << " against shared nodes " << shared.second;
}

// A second build that reads the volumes and the contact statements again (the stages "CreateHONodes"
// and "MakeContact" run again), with every wall in force, is the first build: writing a contact
// record again frees its partner's components, which the walls at the partner fix again.
TEST_F(BlockGuide, ContactReadAgainForASecondBuildKeepsTheWallsAtItsNodes)
{
    BoxTetMesh const mesh = BlockMesh(4, 0.02, 1, 3, true);
    std::pair<cd, cd> const first = SolveBlock(mesh, "2nd", kTwelveGHz, [&] { TieInterfaces(mesh); });
    for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t)
    {
        std::array<int, 4> ids = mesh.tetrahedra[t];
        modeler->CreateHONodes(ids.data());
        modeler->ContactProperties(ids.data(), Material(mesh, t));
    }
    TieInterfaces(mesh, 1);
    std::pair<cd, cd> const second = Solve(mesh);
    EXPECT_LT(std::abs(second.first - first.first), 1e-8) << second.first << " against " << first.first;
    EXPECT_LT(std::abs(second.second - first.second), 1e-8) << second.second << " against " << first.second;
}

// The dielectric numbered 65537 is the dielectric numbered 4: property ids are kept whole.
TEST_F(BlockGuide, PropertyIdsAbove65535AreKeptWhole)
{
    BoxTetMesh const mesh = BlockMesh(4, 0.02, 1, 3, true);
    std::pair<cd, cd> s[2];
    unsigned const ids[2] = {4, 65537};
    for (int k = 0; k < 2; ++k)
    {
        dielectricId = ids[k];
        s[k] = SolveBlock(mesh, "2nd", kTwelveGHz, [&] { TieInterfaces(mesh); });
        bool seen = false;
        for (auto const& entry : modeler->contactPairs)
            seen = seen || entry.second.ownPropertyId == ids[k];
        EXPECT_TRUE(seen) << "no record of the material " << ids[k];
    }
    EXPECT_EQ(s[0].first, s[1].first);
    EXPECT_EQ(s[0].second, s[1].second);
}

namespace
{

// k tan(k h) for k^2 = k2, continued to imaginary k (-|k| tanh(|k| h)).
double KTan(double k2, double h)
{
    if (k2 >= 0.0)
        return std::sqrt(k2) * std::tan(std::sqrt(k2) * h);
    return -std::sqrt(-k2) * std::tanh(std::sqrt(-k2) * h);
}

} // namespace

// A 60 mm guide with the block from 10 to 50 mm at 10 GHz: between the block's ends the field is one
// LSM mode of the half-filled guide, running both ways, so that E(z - h) + E(z + h) = 2 cos(beta h)
// E(z) at the nodes h apart along the guide. Its beta is the root of the closed form
// ky1 tan(ky1 d) / er + ky2 tan(ky2 (b - d)) = 0 (d = b/2 the filling, ky1^2 = er k0^2 - kx^2 - beta^2,
// ky2^2 = k0^2 - kx^2 - beta^2), which shared interface nodes (no contact) miss by 14 %.
TEST_F(BlockGuide, FieldInsideTheBlockRunsWithTheLsmPropagationConstant)
{
    double const w = 2.0 * kPi * 10e9, length = 0.06;
    int const cells = 12, lo = 2, hi = 10;
    double const k0 = w * kInvC, kx = kPi / kA, d = kB / 2.0;
    auto lsm = [&](double beta) {
        return KTan(kEpsilon * k0 * k0 - kx * kx - beta * beta, d) / kEpsilon +
               KTan(k0 * k0 - kx * kx - beta * beta, kB - d);
    };
    // between the propagation constants of the empty and of the filled guide, no pole between
    double left = std::sqrt(k0 * k0 - kx * kx), right = std::sqrt(kEpsilon * k0 * k0 - kx * kx);
    ASSERT_GT(lsm(left), 0.0);
    ASSERT_LT(lsm(right), 0.0);
    ASSERT_LT(std::sqrt(kEpsilon - 1.0) * k0 * d, kPi / 2.0);
    for (int i = 0; i < 100; ++i)
        (lsm(0.5 * (left + right)) > 0.0 ? left : right) = 0.5 * (left + right);
    double const expected = 0.5 * (left + right);

    double const h = length / cells;
    struct Case
    {
        char const* name;
        bool contact, reversed; // the volume statements in reverse order
    } const cases[] = {{"contact", true, false}, {"contact, volumes reversed", true, true},
                       {"shared interface nodes", false, false}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool const contact = c.contact;
        BoxTetMesh mesh(2, 2, cells, kA, kB, length, 1, 0, 1, contact, 2, lo, hi);
        if (c.reversed)
        {
            std::reverse(mesh.tetrahedra.begin(), mesh.tetrahedra.end());
            std::reverse(mesh.region.begin(), mesh.region.end());
            std::reverse(mesh.dielectric.begin(), mesh.dielectric.end());
        }
        SolveBlock(mesh, "3rd", w, contact ? std::function<void()>([&] { TieInterfaces(mesh); }) : nullptr);
        // E_y on the corners along the middle of the top wall, two cells clear of the block's ends
        cd sum = 0.0, norm = 0.0;
        for (int k = lo + 2; k <= hi - 2; ++k)
        {
            cd e[3];
            for (int j = 0; j < 3; ++j)
                e[j] = Value(Oxlume::cEy, mesh.GridId(1, 2, k - 1 + j));
            sum += std::conj(e[1]) * (e[0] + e[2]);
            norm += 2.0 * std::norm(e[1]);
        }
        double beta = std::acos((sum / norm).real()) / h;
        if (contact)
            EXPECT_NEAR(expected, beta, 0.005 * expected);
        else
            EXPECT_GT(beta, 1.1 * expected);
    }
}
