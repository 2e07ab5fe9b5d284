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
