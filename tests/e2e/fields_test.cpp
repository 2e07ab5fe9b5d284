// End-to-end runs of the post-processing stages on the matched empty waveguide: the magnetic field,
// current density and Joule heating stages, volume integrals through "Project", and the singularity
// stages before the build. The field inside is the TE10 mode E_y = nu sin(pi x / a) exp(j beta z).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/coax_case.h"
#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const double kPi = 3.141592653589793;
const double kInvC0 = 3.33564095197768e-9;
const double kMu0 = 1.2566370614359173e-6;
const double kEta0 = 376.730313668; // sqrt(mu0 / eps0), ohms

tirvo_tools::WaveguideCase Guide(int cells)
{
    tirvo_tools::WaveguideCase c;
    c.order = 2;
    c.nx = cells;
    c.ny = 2;
    c.nz = cells;
    return c;
}

double Beta(const tirvo_tools::WaveguideCase& c)
{
    const double k0 = 2 * kPi * c.frequency * kInvC0, kc = kPi / c.a;
    return std::sqrt(k0 * k0 - kc * kc);
}

// The volume statements of the case with another statement keyword and property id.
std::string Retyped(const std::string& volumes, const std::string& keyword, int property)
{
    std::istringstream in(volumes);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VE(", 0) != 0)
            continue;
        const std::size_t last = line.rfind(',');
        out << keyword << line.substr(2, last - 1) << " " << property << ");\n";
    }
    return out.str();
}

// A number of the console line that starts with `prefix`, read right after it.
double NumberAfter(const std::string& out, const std::string& prefix)
{
    const std::size_t at = out.find(prefix);
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(out.substr(at + prefix.size()));
}

// Largest error of the nodal |H| against the mode, relative to the peak of H_x, at the nodes
// inside the guide and on its side walls.
struct HError {
    double Inside = 0.0;
    double Walls = 0.0;
};

HError RunPostProcessing(const tirvo_tools::WaveguideCase& c)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    const std::string volumes = e2e::ReadFile(dir.Path("guide-1.dat"));
    std::ofstream(dir.Path("guide.dat").c_str(), std::ios::app)
        << "\nPROPERTIES[7].COMPLEX_IBC = [1.0];\n"
        << "ProblemType = CalculateH;\n"
        << "CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\nCalculateNodal(MOD_H);\nPrint(MOD_H);\n"
        << "ProblemType = CalculateJ;\n"
        << "ProblemType = CalculateJouleHeating;\n"
        << Retyped(volumes, "PVIE", 7) << "ProblemType = Project;\n";

    HError result;
    const e2e::RunResult run = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, run.Status);
    EXPECT_EQ(std::string::npos, run.Out.find("Check materials")) << run.Out;
    EXPECT_NE(std::string::npos, run.Out.find("TIRVO analysis finished.")) << run.Out;
    // The guide's volume, printed with six digits.
    EXPECT_NEAR(c.a * c.b * c.L, NumberAfter(run.Out, "Volume [1]: "), 1e-5 * c.a * c.b * c.L) << run.Out;

    // |H| = nu sqrt((beta sin)^2 + ((pi / a) cos)^2) / (w mu0) at the mesh's own nodes.
    const double beta = Beta(c);
    const double w = 2 * kPi * c.frequency;
    const double nu = std::sqrt(2 * w * kMu0 / (c.a * c.b * beta));
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
    const std::vector<const vyx_reader::Result*> modH = results.Find("mod(H)");
    const std::vector<const vyx_reader::Result*> joule = results.Find("Joule_heating");
    EXPECT_EQ(1u, modH.size());
    EXPECT_EQ(1u, joule.size());
    if (modH.size() != 1 || joule.size() != 1)
        return result;
    const double scale = nu * beta / (w * kMu0);
    const int corners = (c.nx + 1) * (c.ny + 1) * (c.nz + 1);
    for (int id = 1; id <= corners; ++id) {
        const int i = (id - 1) % (c.nx + 1);
        const double x = c.a * i / c.nx;
        const double exact = nu * std::hypot(beta * std::sin(kPi * x / c.a), kPi / c.a * std::cos(kPi * x / c.a)) /
                             (w * kMu0);
        double& error = i > 0 && i < c.nx ? result.Inside : result.Walls;
        error = std::max(error, std::fabs(modH[0]->At(id).at(0) - exact) / scale);
        EXPECT_EQ(0.0f, joule[0]->At(id).at(0)) << "node " << id; // vacuum has no loss
    }
    return result;
}

} // namespace

// The nodal magnetic field converges to the mode's as the mesh is refined.
TEST(Fields, MagneticFieldAndVolumeIntegralOfTheGuideMode)
{
    const HError coarse = RunPostProcessing(Guide(4));
    const HError fine = RunPostProcessing(Guide(8));
    EXPECT_LT(fine.Inside, 0.05);
    EXPECT_LT(fine.Walls, 0.1);
    EXPECT_GT(coarse.Inside, 2.5 * fine.Inside);
    EXPECT_GT(coarse.Walls, 1.5 * fine.Walls);
}

// Singular nodes switch the regularisation off around them; the matched guide still reflects
// almost nothing, and the stages run through the volume statements without complaint.
TEST(Fields, SingularityStagesBeforeTheBuild)
{
    e2e::Scratch dir;
    const tirvo_tools::WaveguideCase c = Guide(4);
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    std::string script = e2e::ReadFile(dir.Path("guide.dat"));
    const std::size_t build = script.find("ElementsGroup = Guide;");
    ASSERT_NE(std::string::npos, build);
    script.insert(build, "No[12].Sg.Fix(3.0);\nNo[40].Sg.Fix(1.0);\n"
                         "ProblemType = FindSing2L;\nProblemType = FindSing3L;\nProblemType = FindSing4L;\n"
                         "ProblemType = FindSing5L;\nProblemType = FindSing6L;\n");
    dir.Write("guide.dat", script);

    const e2e::RunResult run = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, run.Status);
    EXPECT_EQ(std::string::npos, run.Out.find("Check materials")) << run.Out;
    const std::size_t at = run.Out.find("Reflection  (");
    ASSERT_NE(std::string::npos, at) << run.Out;
    const std::size_t db = run.Out.find(" dB) ", at);
    ASSERT_NE(std::string::npos, db);
    EXPECT_LT(std::stod(run.Out.substr(db + 5)), 0.05) << run.Out.substr(at, 80);
}

// A region's console line and report files are named by its number with six significant digits:
// regions 1000000 and 1000001 of a sweep both printed "Volume [1e+06]" and shared V1e+06.dat (twelve
// rows interleaved, status 0). They are refused, naming both statements, volume regions ("PVIE") and
// surface regions ("PSIE", "Surface [1e+06]" and Surf1e+06.dat) alike; 1000000 and 1000010, named
// 1e+06 and 1.00001e+06, run with a file each. The volume regions are the first cell's tetrahedra
// and the other cells', the surface regions port 0's faces and port 1's.
TEST(Fields, RegionsThatTheReportsNameAlikeAreRefused)
{
    struct Regions {
        const char* Keyword; // "PVIE" or "PSIE"
        const char* First;
        const char* Second;
        const char* Refusal; // "" when the case runs
    } const cases[] = {
        {"PVIE", "1000000", "1000001",
         "PVIE at line 22 of guide-5.dat: region 1000001 (COMPLEX_IBC[0] of property id 8) and region 1000000, given "
         "first by PVIE at line 16 of guide-5.dat, are both named 1e+06 by the reports, which write region numbers "
         "with six significant digits: the console line \"Volume [1e+06]\" and the report file V1e+06.dat would "
         "hold the integrals of both"},
        {"PVIE", "1000000", "1000010", ""},
        // Numbers that 15 digits print alike are given with the digits that tell them apart.
        {"PVIE", "1", "1.0000000000000002",
         "PVIE at line 22 of guide-5.dat: region 1.0000000000000002 (COMPLEX_IBC[0] of property id 8) and region 1, "
         "given first by PVIE at line 16 of guide-5.dat, are both named 1 by the reports, which write region numbers "
         "with six significant digits: the console line \"Volume [1]\" and the report file V1.dat would hold the "
         "integrals of both"},
        {"PSIE", "1000000", "1000001",
         "PSIE at line 20 of guide-5.dat: region 1000001 (COMPLEX_IBC[0] of property id 8) and region 1000000, given "
         "first by PSIE at line 16 of guide-5.dat, are both named 1e+06 by the reports, which write region numbers "
         "with six significant digits: the console line \"Surface [1e+06]\" and the report file Surf1e+06.dat would "
         "hold the integrals of both"},
        {"PSIE", "1000000", "1000010", ""},
        // Both numbers as given: 1000000.25, not the 1000000.2 of the first precision that tells
        // the two apart, nor the 1e+06 of six digits.
        {"PSIE", "1000000", "1000000.25",
         "PSIE at line 20 of guide-5.dat: region 1000000.25 (COMPLEX_IBC[0] of property id 8) and region 1000000, "
         "given first by PSIE at line 16 of guide-5.dat, are both named 1e+06 by the reports, which write region "
         "numbers with six significant digits: the console line \"Surface [1e+06]\" and the report file Surf1e+06.dat "
         "would hold the integrals of both"},
    };
    for (const Regions& regions : cases) {
        SCOPED_TRACE(std::string(regions.Keyword) + " " + regions.Second);
        const bool volume = std::string(regions.Keyword) == "PVIE";
        const std::string report = volume ? "V" : "Surf";
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1, true));
        std::string script = e2e::ReadFile(dir.Path("guide.dat"));
        script.insert(script.find("SweepFrequency"), std::string("PROPERTIES[7].COMPLEX_IBC = [") + regions.First +
                                                         "];\nPROPERTIES[8].COMPLEX_IBC = [" + regions.Second + "];\n");
        dir.Write("guide.dat", script);
        std::string integrals;
        if (volume) {
            // The first cell's six tetrahedra in the first region, the other cells' in the second.
            const std::string volumes = e2e::ReadFile(dir.Path("guide-1.dat"));
            std::size_t split = volumes.find("VE(");
            for (int k = 0; k < 6; ++k)
                split = volumes.find("VE(", split + 1);
            integrals = Retyped(volumes.substr(0, split), "PVIE", 7) + Retyped(volumes.substr(split), "PVIE", 8);
        } else {
            // Port 0's faces (property id 2) in the first region, port 1's (3) in the second.
            for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide-2.dat"))))
                if (line.rfind("RWP(", 0) == 0)
                    integrals += "PSIE" + line.substr(3, line.rfind(',') - 2) +
                                 (line.find(", 2);") != std::string::npos ? " 7);\n" : " 8);\n");
        }
        std::ofstream(dir.Path("guide-5.dat").c_str(), std::ios::app)
            << "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n"
            << "ProblemType = CalculateJ;\n"
            << integrals;
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (*regions.Refusal) {
            e2e::ExpectRefused(r, regions.Refusal);
            EXPECT_FALSE(e2e::Exists(dir.Path(report + "1e+06.dat")));
            EXPECT_FALSE(e2e::Exists(dir.Path(report + "1.dat")));
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        for (const std::string& name : {report + "1e+06.dat", report + "1.00001e+06.dat"}) {
            SCOPED_TRACE(name);
            // Five header lines, and three rows (E, H, J) for each of the two frequencies.
            EXPECT_EQ(11u, e2e::Lines(e2e::ReadFile(dir.Path(name))).size());
        }
    }
}

namespace
{

// The statements that derive H (and J) for the integrals, with `averages` between the "CalculateH"
// stage and the "CalculateJ" stage.
std::string Derivation(const std::string& averages)
{
    return "PROPERTIES[7].COMPLEX_IBC = [1.0];\nProblemType = CalculateH;\n" + averages + "ProblemType = CalculateJ;\n";
}

// int |H|^2 / int |E|^2 * eta0^2 of the console's first "Volume" block: 1 for a travelling wave in a
// lossless line or guide, whose electric and magnetic energies are equal.
double EnergyRatio(const std::string& out)
{
    return NumberAfter(out, "intVol(|H|^2) = ") / NumberAfter(out, "intVol(|E|^2) = ") * kEta0 * kEta0;
}

} // namespace

// The integrals of H read the nodal H: after the "CalculateH" stage each node holds the sum of the
// values of its tetrahedra until CalculateNodal(REAL_H) and CalculateNodal(IMAG_H) average them. An
// integral of sums (either part) is refused, naming the statement and the missing average: in the
// matched WR-90 guide (4 x 2 x 4 cells, order 2, 10 GHz) the ratio of the energies, 1 for its
// travelling wave, would come out -33.2 without both, -18.05 with the real part alone, 0.9972 with both. A
// new "CalculateH" stage starts new sums, which need averaging again; an average asked twice counts
// once. Surface integrals read H the same way.
TEST(Fields, IntegralsOfHOnlyFromAveragedH)
{
    const std::string both = "CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n";
    const std::string sums = " the sums of the \"CalculateH\" stage over the tetrahedra at each node, which ";
    const std::string remedy =
        " not averaged; give CalculateNodal(REAL_H); and CalculateNodal(IMAG_H); after the stage and before the integrals";
    struct Case {
        const char* Name;
        std::string Averages;
        bool Surface;         // PSIE over the port faces, else PVIE over the tetrahedra
        std::string Refusal;  // after "PVIE at line L of guide.dat: "; empty when the case runs
    } const cases[] = {
        {"no average", "", false,
         "REAL_H and IMAG_H hold" + sums + "CalculateNodal(REAL_H) and CalculateNodal(IMAG_H) have" + remedy},
        {"real part only", "CalculateNodal(REAL_H);\n", false, "IMAG_H holds" + sums + "CalculateNodal(IMAG_H) has" + remedy},
        {"imaginary part only", "CalculateNodal(IMAG_H);\n", false,
         "REAL_H holds" + sums + "CalculateNodal(REAL_H) has" + remedy},
        {"both, then a new stage", both + "ProblemType = CalculateH;\n", false,
         "REAL_H and IMAG_H hold" + sums + "CalculateNodal(REAL_H) and CalculateNodal(IMAG_H) have" + remedy},
        {"both, then a new stage and its real part", both + "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\n", false,
         "IMAG_H holds" + sums + "CalculateNodal(IMAG_H) has" + remedy},
        {"surface, real part only", "CalculateNodal(REAL_H);\n", true,
         "IMAG_H holds" + sums + "CalculateNodal(IMAG_H) has" + remedy},
        {"both", both, false, ""},
        {"both, the real part twice", both + "CalculateNodal(REAL_H);\n", false, ""},
        {"a new stage averaged again", both + "ProblemType = CalculateH;\n" + both, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Guide(4));
        std::string integrals;
        if (c.Surface) {
            for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("guide-2.dat"))))
                if (line.rfind("RWP(", 0) == 0)
                    integrals += "PSIE" + line.substr(3, line.rfind(',') - 2) + " 7);\n";
        } else {
            integrals = Retyped(e2e::ReadFile(dir.Path("guide-1.dat")), "PVIE", 7);
        }
        std::ofstream(dir.Path("guide.dat").c_str(), std::ios::app)
            << "\n" << Derivation(c.Averages) << integrals << "ProblemType = Project;\n";
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (!c.Refusal.empty()) {
            const int line = e2e::LineOf(dir, "guide.dat", c.Surface ? "PSIE(" : "PVIE(");
            e2e::ExpectRefused(r, std::string(c.Surface ? "PSIE" : "PVIE") + " at line " + std::to_string(line) +
                                      " of guide.dat: " + c.Refusal + "\n");
            EXPECT_EQ(std::string::npos, r.Out.find("Volume [")) << r.Out;
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_NEAR(1.0, EnergyRatio(r.Out), 0.005) << r.Out;
    }
}

// In a sweep each frequency derives H again from its own solve and integrates it: the integrals of
// every frequency see the averages of their own "CalculateH" stage (V1.dat: the energy ratio 1 of
// the travelling wave at 9 and 10 GHz), and a sweep whose scripts leave out an average is refused at
// its first frequency.
TEST(Fields, IntegralsOfHInASweep)
{
    for (const bool averaged : {true, false}) {
        SCOPED_TRACE(averaged ? "both averages" : "no imaginary average");
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase c = Guide(4);
        c.sweep = true;
        c.fStart = 9e9;
        c.fEnd = 10e9;
        c.fStep = 1e9;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        std::ofstream(dir.Path("guide-5.dat").c_str(), std::ios::app)
            << Derivation(averaged ? "CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n" : "CalculateNodal(REAL_H);\n")
            << Retyped(e2e::ReadFile(dir.Path("guide-1.dat")), "PVIE", 7);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        if (!averaged) {
            e2e::ExpectRefused(r, "PVIE at line " + std::to_string(e2e::LineOf(dir, "guide-5.dat", "PVIE(")) +
                                      " of guide-5.dat: IMAG_H holds the sums");
            EXPECT_EQ(std::string::npos, r.Out.find("Volume [")) << r.Out;
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        // Rows E, H, J per frequency: f, then modulus and phase of the x, y, z integrals, int |F|^2, int |F|.
        std::vector<std::vector<double> > rows;
        for (const std::string& line : e2e::Lines(e2e::ReadFile(dir.Path("V1.dat")))) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream in(line);
            std::vector<double> row;
            for (double v; in >> v;)
                row.push_back(v);
            rows.push_back(row);
        }
        ASSERT_EQ(6u, rows.size());
        for (int f = 0; f < 2; ++f) {
            const std::vector<double>& e = rows[3 * f];
            const std::vector<double>& h = rows[3 * f + 1];
            ASSERT_EQ(9u, e.size());
            ASSERT_EQ(9u, h.size());
            EXPECT_EQ(e[0], h[0]);
            EXPECT_NEAR(1.0, h[7] / e[7] * kEta0 * kEta0, 0.005) << "at " << e[0] << " Hz";
        }
    }
}

// H of a curved element is the curl of the E it interpolates on its own curved geometry. A coaxial
// line (radii 1 and 2.3 mm, 10 mm long, 10 GHz, TEM ports) with both conductors as curved circles
// carries a travelling TEM wave, whose energy ratio is 1. With 6 cells around (one ring) it comes out
// -0.158 off, with 12 (two rings) -0.0225; H taken from the straight tetrahedra through the corners
// gave +2.70 and +0.288.
TEST(Fields, MagneticFieldOfCurvedElements)
{
    auto offset = [](int sectors, int rings) {
        e2e::Scratch dir;
        e2e::CoaxCase c;
        c.a = 0.001;
        c.b = 0.0023;
        c.L = 0.01;
        c.unit = 0.001;
        c.curved = true;
        c.sectors = sectors;
        c.rings = rings;
        c.cells = 4;
        e2e::WriteCoaxCase(dir.Path("coax"), c);
        std::ofstream(dir.Path("coax.dat").c_str(), std::ios::app)
            << Derivation("CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n")
            << Retyped(e2e::ReadFile(dir.Path("coax-1.dat")), "PVIE", 7) << "ProblemType = Project;\n";
        const e2e::RunResult r = e2e::RunTirvo(dir, "coax");
        EXPECT_EQ(0, r.Status) << r.Err;
        return EnergyRatio(r.Out) - 1.0;
    };
    const double coarse = offset(6, 1);
    const double fine = offset(12, 2);
    EXPECT_LT(std::fabs(coarse), 0.2);
    EXPECT_LT(std::fabs(fine), 0.03);
    EXPECT_LT(std::fabs(fine), 0.2 * std::fabs(coarse));
}

// Every reader of H refuses the stage's sums until both averages have run: the integrals after any
// number of order changes (the order-1 guide whose sums, read after two changes, gave 235 times the
// energy of H), the moduli and the field at an instant derived from H, a Print of either part, and
// an average asked by the stage's own script while the stage reads it, in the middle of its tetrahedra
// or after the last (the sums are complete only when the stage ends). The averages before the order
// changes, or the order changes before the stage, give the guide's own figures, and so does a part
// averaged and printed before the other is averaged.
TEST(Fields, EveryReaderOfHRefusesTheSums)
{
    const std::string both = "CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n";
    const std::string stage = "PROPERTIES[7].COMPLEX_IBC = [1.0];\nProblemType = CalculateH;\n";
    const std::string changes = "ProblemType = 2nd;\nProblemType = CreateHONodes;\nProblemType = 3rd;\n"
                                "ProblemType = CreateHONodes;\nProblemType = 1st;\n";
    const std::string one = "ProblemType = 2nd;\nProblemType = CreateHONodes;\nProblemType = 1st;\n";
    const std::string sums = "hold the sums of the \"CalculateH\" stage over the tetrahedra at each node";
    const std::string open = ": the \"CalculateH\" stage is still reading its script, and its sums of H are "
                             "complete only when the stage ends, so the averages belong after the stage";
    // An average in the stage's script that fires once, when the variable set after the solve allows it.
    const std::string inside = "for (CONVECTION_COEFFICIENT = CONVECTION_COEFFICIENT; CONVECTION_COEFFICIENT > 0.5; "
                               "CONVECTION_COEFFICIENT = 0.0) { CalculateNodal(REAL_H); CalculateNodal(IMAG_H); }\n";
    struct Case {
        const char* Name;
        std::string Tail;      // after the solve, before the "CalculateJ" stage and the integrals
        int Inside;            // the line `inside` in guide-1.dat: 0 none, 1 in its middle, 2 after its last line
        std::string Statement; // the refused statement's first words in guide.dat ("" for guide-1.dat's average)
        std::string Refusal;   // after the statement's place; empty when the case runs
    } const cases[] = {
        {"sums, two order changes", stage + changes, 0, "PVIE(", "REAL_H and IMAG_H " + sums},
        {"sums, one order change", stage + one, 0, "PVIE(", "REAL_H and IMAG_H " + sums},
        {"sums, the modulus", stage + "CalculateNodal(MOD_H);\n", 0, "CalculateNodal(MOD_H)",
         "REAL_H and IMAG_H " + sums},
        {"sums, log of the modulus", stage + "CalculateNodal(LOG_MOD_H);\n", 0, "CalculateNodal(LOG_MOD_H)",
         "REAL_H and IMAG_H " + sums},
        {"real part averaged, H at an instant", stage + "CalculateNodal(REAL_H);\nCalculateNodal(H);\n", 0,
         "CalculateNodal(H)", "IMAG_H holds the sums"},
        {"sums printed", stage + "Print(REAL_H);\n", 0, "Print(REAL_H)", "REAL_H holds the sums"},
        {"the average inside the stage", "CONVECTION_COEFFICIENT = 1.0;\n" + stage + both, 1, "", open},
        {"the average after the stage's last tetrahedron", "CONVECTION_COEFFICIENT = 1.0;\n" + stage + both, 2, "",
         open},
        {"averages, then two order changes", stage + both + changes, 0, "", ""},
        {"two order changes, then the stage and its averages", changes + stage + both, 0, "", ""},
        {"the real part averaged and printed", stage + "CalculateNodal(REAL_H);\nPrint(REAL_H);\n" + "CalculateNodal(IMAG_H);\n",
         0, "", ""},
        {"the imaginary part averaged and printed",
         stage + "CalculateNodal(IMAG_H);\nPrint(IMAG_H);\n" + "CalculateNodal(REAL_H);\n", 0, "", ""},
    };
    auto run = [&](const Case* c, e2e::Scratch& dir) {
        tirvo_tools::WaveguideCase guide = Guide(4);
        guide.order = 1;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        const std::string volumes = e2e::ReadFile(dir.Path("guide-1.dat"));
        std::ofstream(dir.Path("guide.dat").c_str(), std::ios::app)
            << "\n" << (c ? c->Tail : stage + both) << "ProblemType = CalculateJ;\n" << Retyped(volumes, "PVIE", 7)
            << "ProblemType = Project;\n";
        if (c && c->Inside) {
            const std::vector<std::string> lines = e2e::Lines(volumes);
            std::ofstream out(dir.Path("guide-1.dat").c_str());
            for (std::size_t i = 0; i < lines.size(); ++i)
                out << (c->Inside == 1 && i == lines.size() / 2 ? inside : "") << lines[i] << "\n";
            if (c->Inside == 2)
                out << inside;
        }
        return e2e::RunTirvo(dir, "guide");
    };
    e2e::Scratch referenceDir;
    const e2e::RunResult reference = run(nullptr, referenceDir);
    ASSERT_EQ(0, reference.Status) << reference.Err;
    const double energyH = NumberAfter(reference.Out, "intVol(|H|^2) = ");
    ASSERT_GT(energyH, 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        const e2e::RunResult r = run(&c, dir);
        if (!c.Refusal.empty()) {
            const std::string place =
                c.Statement.empty()
                    ? "CalculateNodal(REAL_H) at line " + std::to_string(e2e::LineOf(dir, "guide-1.dat", "for (")) +
                          " of guide-1.dat"
                    : (c.Statement == "PVIE(" ? std::string("PVIE") : c.Statement) + " at line " +
                          std::to_string(e2e::LineOf(dir, "guide.dat", c.Statement)) + " of guide.dat";
            e2e::ExpectRefused(r, place + (c.Statement.empty() ? "" : ": ") + c.Refusal);
            EXPECT_EQ(std::string::npos, r.Out.find("Volume [")) << r.Out;
            continue;
        }
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(energyH, NumberAfter(r.Out, "intVol(|H|^2) = ")) << r.Out;
    }
}

// The nodal current density of the source lines is the current the solve took. Two lines on one
// tetrahedron (Jz 1 A/m^2 each) give what one line of their sum gives (the last line alone gave
// half), also with the corners of the second line in another order (counted as another tetrahedron,
// its volume twice, they gave intVolJz 2.41935e-08 for 4.8387e-08); where tetrahedra of different
// currents share nodes (Jx 1 A/m^2 on the first half of the lines, 2 A/m^2 on the others), each
// node holds the volume-weighted average of the currents of the source tetrahedra around it,
// whatever the order of the lines, and the integral over every
// tetrahedron is the exact 1.5 times the guide's volume (the last line at each node gave 1.54 or
// 1.46 times, by the order of the lines).
TEST(Fields, CurrentDensityOfSeveralSourceLines)
{
    const std::string properties = "PROPERTIES[8].SINUSOIDAL_SURFACE_CURRENT = [0.0, 0.0, 0.0, 0.0, 1.0, 0.0];\n"
                                   "PROPERTIES[9].SINUSOIDAL_SURFACE_CURRENT = [0.0, 0.0, 0.0, 0.0, 1.0, 0.0];\n"
                                   "PROPERTIES[10].SINUSOIDAL_SURFACE_CURRENT = [0.0, 0.0, 0.0, 0.0, 2.0, 0.0];\n"
                                   "PROPERTIES[11].SINUSOIDAL_SURFACE_CURRENT = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0];\n"
                                   "PROPERTIES[12].SINUSOIDAL_SURFACE_CURRENT = [2.0, 0.0, 0.0, 0.0, 0.0, 0.0];\n"
                                   "PROPERTIES[8].COMPLEX_IBC = [0.0, 0.0];\nPROPERTIES[9].COMPLEX_IBC = [0.0, 0.0];\n"
                                   "PROPERTIES[10].COMPLEX_IBC = [0.0, 0.0];\nPROPERTIES[11].COMPLEX_IBC = [0.0, 0.0];\n"
                                   "PROPERTIES[12].COMPLEX_IBC = [0.0, 0.0];\n";
    enum Sources { TwoLines, TwoLinesTurned, OneLine, Halves, HalvesReversed };
    // The console's volume block and the nodal J (real x, y, z of every node, from the results file).
    struct Run {
        std::string Block;
        std::map<int, std::vector<float> > J;
    };
    auto run = [&](Sources sources) {
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Guide(4));
        const std::vector<std::string> volumes = e2e::Lines(Retyped(e2e::ReadFile(dir.Path("guide-1.dat")), "", 0));
        std::vector<std::string> lines; // the source lines
        if (sources != Halves && sources != HalvesReversed) {
            const std::string corners = volumes[0].substr(1, volumes[0].rfind(',') - 1);
            // The same corners turned (a, b, c, d) -> (a, c, d, b): the same tetrahedron, in its sense.
            int a, b, c, d;
            std::sscanf(corners.c_str(), "%d, %d, %d, %d", &a, &b, &c, &d);
            const std::string turned = std::to_string(a) + ", " + std::to_string(c) + ", " + std::to_string(d) + ", " +
                                       std::to_string(b);
            if (sources == TwoLines)
                lines = {"JE(" + corners + ", 8);", "JE(" + corners + ", 9);"};
            else if (sources == TwoLinesTurned)
                lines = {"JE(" + corners + ", 8);", "JE(" + turned + ", 9);"};
            else
                lines = {"JE(" + corners + ", 10);"};
        } else {
            for (std::size_t t = 0; t < volumes.size(); ++t)
                lines.push_back("JE" + volumes[t].substr(0, volumes[t].rfind(',')) +
                                (2 * t < volumes.size() ? ", 11);" : ", 12);"));
            if (sources == HalvesReversed)
                std::reverse(lines.begin(), lines.end());
        }
        std::string integrals = Retyped(e2e::ReadFile(dir.Path("guide-1.dat")), "PVIE", 7);
        if (sources != Halves && sources != HalvesReversed)
            integrals = e2e::Lines(integrals)[0] + "\n";
        std::ofstream(dir.Path("guide-2.dat").c_str(), std::ios::app) << [&] {
            std::string text;
            for (const std::string& line : lines)
                text += line + "\n";
            return text;
        }();
        dir.Write("guide.dat", properties + e2e::ReadFile(dir.Path("guide.dat")) + "\n" +
                                   Derivation("CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n") + integrals +
                                   "ProblemType = Project;\nPrint(REAL_J);\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        Run result;
        const std::size_t at = r.Out.find("Volume [");
        if (r.Status != 0 || at == std::string::npos)
            return result;
        result.Block = r.Out.substr(at);
        const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
        const std::vector<const vyx_reader::Result*> j = file.Find("rJ");
        EXPECT_EQ(1u, j.size());
        if (j.size() == 1)
            result.J = j[0]->values;
        return result;
    };
    auto after = [](const Run& r, const std::string& prefix) { return NumberAfter(r.Block, prefix); };
    const Run two = run(TwoLines), one = run(OneLine);
    ASSERT_FALSE(two.Block.empty());
    ASSERT_FALSE(one.Block.empty());
    EXPECT_EQ(two.Block, one.Block);
    EXPECT_EQ(two.J, one.J);
    EXPECT_DOUBLE_EQ(2.0 * after(one, "Volume [1]: "), after(one, "intVolJz = "));
    const Run turned = run(TwoLinesTurned);
    EXPECT_EQ(one.Block, turned.Block);
    EXPECT_EQ(one.J, turned.J);

    const Run halves = run(Halves), reversed = run(HalvesReversed);
    ASSERT_FALSE(halves.Block.empty());
    ASSERT_FALSE(reversed.Block.empty());
    EXPECT_EQ(halves.Block, reversed.Block);
    EXPECT_EQ(halves.J, reversed.J);
    EXPECT_NEAR(1.5 * after(halves, "Volume [1]: "), after(halves, "intVolJx = "), 1e-5 * after(halves, "intVolJx = "));
}

// At a node between two conductivities the conduction current and the Joule heating take sigma
// averaged over the conducting tetrahedra around the node, weighted by their volumes, whatever the
// order of the volume lines. The order-2 guide of 2 x 1 x 4 cells at 10 GHz with sigma = 0.5 S/m in
// its first half and 2 S/m in its second: with the lines in either order, every figure of the
// integrals and the nodal J and heating are the same (the last tetrahedron at each node gave
// int |J|^2 0.685559 with the lines in order, 0.537263 reversed, and at the interface the heating of
// one side or the other); a node inside either half holds 0.5 sigma |E|^2 of its half, and one on the
// interface a sigma between the two.
TEST(Fields, ConductionAndHeatingBetweenTwoConductivities)
{
    tirvo_tools::WaveguideCase guide = Guide(2);
    guide.ny = 1;
    guide.nz = 4;
    const int corners = (guide.nx + 1) * (guide.ny + 1) * (guide.nz + 1);
    struct Run {
        std::string Block;
        std::map<int, std::vector<float> > J, Heating, Re, Im;
    };
    auto run = [&](bool reversed) {
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        std::vector<std::string> volumes = e2e::Lines(Retyped(e2e::ReadFile(dir.Path("guide-1.dat")), "VE", 1));
        std::string integrals;
        for (std::size_t t = 0; t < volumes.size(); ++t) {
            integrals += "PVIE" + volumes[t].substr(2, volumes[t].rfind(',') - 2) + ", 7);\n";
            if (2 * t >= volumes.size())
                volumes[t] = volumes[t].substr(0, volumes[t].rfind(',')) + ", 8);";
        }
        if (reversed)
            std::reverse(volumes.begin(), volumes.end());
        std::string lines;
        for (const std::string& line : volumes)
            lines += line + "\n";
        dir.Write("guide-1.dat", lines);
        dir.Write("guide.dat", "PROPERTIES[1].IHL_ELECTRIC_CONDUCTIVITY = 0.5;\n"
                               "PROPERTIES[8].REAL_ELECTRIC_PERMITTIVITY = 1.0;\n"
                               "PROPERTIES[8].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
                               "PROPERTIES[8].IHL_ELECTRIC_CONDUCTIVITY = 2.0;\n" +
                                   e2e::ReadFile(dir.Path("guide.dat")) + "\n" +
                                   Derivation("CalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n") +
                                   "ProblemType = CalculateJouleHeating;\n" + integrals +
                                   "ProblemType = Project;\nPrint(REAL_J);\n");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        Run result;
        const std::size_t at = r.Out.find("Volume [");
        if (r.Status != 0 || at == std::string::npos)
            return result;
        result.Block = r.Out.substr(at);
        // The imaginary part of J*.E is rounding, which the order of assembly changes.
        const std::size_t power = result.Block.find(" + j * ", result.Block.find("intVol(J*"));
        if (power != std::string::npos)
            result.Block.erase(power, result.Block.find('\n', power) - power);
        const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res"));
        // The corners keep their ids whatever the order of the lines, which numbers the others.
        const std::pair<const char*, std::map<int, std::vector<float> >*> fields[] = {
            {"rJ", &result.J}, {"Joule_heating", &result.Heating}, {"rE", &result.Re}, {"iE", &result.Im}};
        for (const auto& field : fields) {
            const std::vector<const vyx_reader::Result*> found = file.Find(field.first);
            EXPECT_FALSE(found.empty()) << field.first;
            if (!found.empty())
                for (int id = 1; id <= corners; ++id)
                    (*field.second)[id] = found.back()->At(id);
        }
        return result;
    };
    const Run inOrder = run(false), reversed = run(true);
    ASSERT_FALSE(inOrder.Block.empty());
    ASSERT_FALSE(reversed.Block.empty());
    EXPECT_EQ(inOrder.Block, reversed.Block);
    EXPECT_EQ(inOrder.J, reversed.J);
    EXPECT_EQ(inOrder.Heating, reversed.Heating);
    int interface = 0;
    for (int id = 1; id <= corners; ++id) {
        const int k = (id - 1) / ((guide.nx + 1) * (guide.ny + 1)); // the layer of the corner along the guide
        double e2 = 0.0;
        for (int d = 0; d < 3; ++d)
            for (const std::map<int, std::vector<float> >* part : {&inOrder.Re, &inOrder.Im})
                e2 += double(part->at(id)[d]) * part->at(id)[d];
        if (e2 < 1e-6)
            continue; // a node of the side walls, where E vanishes
        const double sigma = inOrder.Heating.at(id)[0] / (0.5 * e2);
        if (k == guide.nz / 2) {
            ++interface;
            EXPECT_GT(sigma, 0.5 * (1 + 1e-3)) << "node " << id;
            EXPECT_LT(sigma, 2.0 * (1 - 1e-3)) << "node " << id;
        } else
            EXPECT_NEAR(k < guide.nz / 2 ? 0.5 : 2.0, sigma, 1e-5) << "node " << id;
    }
    EXPECT_GT(interface, 0);
}
