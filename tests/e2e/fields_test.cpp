// End-to-end runs of the post-processing stages on the matched empty waveguide: the magnetic field,
// current density and Joule heating stages, volume integrals through "Project", and the singularity
// stages before the build. The field inside is the TE10 mode E_y = nu sin(pi x / a) exp(j beta z).
#include <cmath>
#include <complex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

const double kPi = 3.141592653589793;
const double kInvC0 = 3.33564095197768e-9;
const double kMu0 = 1.2566370614359173e-6;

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
