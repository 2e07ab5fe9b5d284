// A short empty rectangular waveguide with PEC walls and TE10 ports at both ends, assembled, solved
// and measured by the Modeler alone: the matched guide reflects nothing and transmits the mode with
// the phase of its propagation constant. Also the per-frequency sequence of a sweep.

#include "modeler_test_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <unistd.h>

#include "box_mesh.h"

using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

double const kA = 0.02286; // broad side: the TE10 field varies along x
double const kB = 0.01016; // narrow side: the field points along y
double const kL = 0.012;   // length along z
double const kInvC = 3.33564095197768e-9;
double const kPi = 3.141592653589793;

struct Waveguide : public ModelerFixture
{
    BoxMesh mesh;

    Waveguide(int cx = 4, int cy = 2, int cz = 4) : mesh(cx, cy, cz, kA, kB, kL) {}

    void Prepare(char const* order)
    {
        for (auto const& p : mesh.points)
            AddNode(p[0], p[1], p[2]);
        Option(order);
        for (auto t : mesh.tetrahedra)
        {
            modeler->CreateHONodes(t.data());
            modeler->ContactProperties(t.data(), 1);
        }
        modeler->SetProperties<double>(1, Oxlume::REAL_ELECTRIC_PERMITTIVITY, 1.0);
        modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
        SetPort(2, 0.0, 0.0);
        SetPort(3, 1.0, kL);
    }

    void SetPort(unsigned id, double number, double z)
    {
        Vector<double> ibc(2), ibc2(2), geometry(6);
        ibc[0] = number;
        ibc[1] = 0.0;
        ibc2[0] = 0.0;
        ibc2[1] = z;
        double const p2[3] = {0.0, kB, z}; // field direction
        double const p3[3] = {kA, 0.0, z}; // width direction
        for (int d = 0; d < 3; ++d)
        {
            geometry[d] = p2[d];
            geometry[3 + d] = p3[d];
        }
        modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_IBC, ibc);
        modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_IBC_2o, ibc2);
        modeler->SetProperties<Vector<double> >(id, Oxlume::COMPLEX_NEUMANN_FLOW, geometry);
    }

    // Face statement of each side wall x = 0, x = max, y = 0, y = b.
    std::string walls[4] = {"PEC", "PEC", "PEC", "PEC"};

    // One frequency as the build stage runs it: walls, build start, elements.
    void Build(double frequencyHz)
    {
        modeler->SetFrequency(2.0 * kPi * frequencyHz);
        for (int side = BoxMesh::XMin; side <= BoxMesh::YMax; ++side)
            for (auto const& f : mesh.faces[side])
            {
                std::vector<int> ids(f.begin(), f.end());
                std::string const& kind = walls[side];
                if (kind == "SPEC")
                    modeler->GenerateSPECElement(ids);
                else if (kind == "PMC")
                    modeler->GeneratePMCElement(ids);
                else if (kind == "TEPMC")
                    modeler->GenerateTEPMCElement(ids);
                else
                    modeler->GeneratePECElement(ids);
            }
        modeler->IniBuilding();
        AssembleElements();
    }

    void AssembleElements()
    {
        for (auto t : mesh.tetrahedra)
            modeler->GenerateVolumeElement(t.data(), 1);
        for (auto f : mesh.faces[BoxMesh::ZMin])
            modeler->GenerateRWPortTE10Element(f.data(), 2);
        for (auto f : mesh.faces[BoxMesh::ZMax])
            modeler->GenerateRWPortTE10Element(f.data(), 3);
    }

    void Project()
    {
        for (auto f : mesh.faces[BoxMesh::ZMin])
            modeler->GenerateProjectionRWPortTE10(f.data(), 2);
        for (auto f : mesh.faces[BoxMesh::ZMax])
            modeler->GenerateProjectionRWPortTE10(f.data(), 3);
    }

    void ChooseSolver()
    {
        modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String("Quasi_Minimal_Residual"), 20000,
                                      100000, 1e-11);
    }

    // Chooses the solver, solves, projects on both ports and returns S11 and S21.
    std::pair<cd, cd> SolveForS()
    {
        ChooseSolver();
        modeler->SolveProblem();
        Project();
        modeler->CalculateSijParameters();
        return std::make_pair(modeler->scatteringParameters[0.0], modeler->scatteringParameters[1.0]);
    }

    static double Beta(double frequencyHz)
    {
        double k0 = 2.0 * kPi * frequencyHz * kInvC;
        double kc = kPi / kA;
        return std::sqrt(k0 * k0 - kc * kc);
    }
};

// Runs the test body in a fresh temporary directory, since sweeps write report files.
struct InTemporaryDirectory
{
    std::string previous;
    std::string path;
    InTemporaryDirectory()
    {
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        char pattern[] = "/tmp/tirvo_modeler_XXXXXX";
        path = mkdtemp(pattern);
        if (chdir(path.c_str()) != 0)
            throw std::runtime_error("cannot enter " + path);
    }
    ~InTemporaryDirectory()
    {
        if (chdir(previous.c_str()) != 0)
            return;
        std::string command = "rm -rf '" + path + "'";
        int status = std::system(command.c_str());
        (void)status;
    }
};

} // namespace

TEST_F(Waveguide, MatchedEmptyGuideReflectsNothingAndDelaysTheMode)
{
    Prepare("2nd");
    double const f = 10e9;
    CoutCapture out;
    Build(f);
    std::pair<cd, cd> const s = SolveForS();

    ASSERT_EQ(2u, modeler->scatteringParameters.size());
    cd s11 = s.first;
    cd s21 = s.second;
    double beta = Beta(f);
    // with losses on the positive imaginary side, the wave travelling along +z is exp(+j beta z)
    cd expected = std::polar(1.0, beta * kL);
    EXPECT_LT(std::abs(s11), 0.01) << "S11 = " << s11;
    EXPECT_NEAR(1.0, std::abs(s21), 0.01) << "S21 = " << s21;
    EXPECT_LT(std::abs(std::arg(s21 / expected)), 0.01) << "S21 = " << s21 << ", beta L = " << beta * kL;
    EXPECT_GT(std::abs(std::sin(beta * kL)), 0.5); // the phase test is meaningful at this length

    // after the solve the system is released and the fields are Cartesian: the TE10 field has no
    // x or z component and its y component vanishes on the side walls x = 0 and x = a
    EXPECT_TRUE(modeler->systemMatrix.Rows().empty());
    EXPECT_TRUE(modeler->rightHandSide.empty());
    double peak = 0.0, stray = 0.0;
    for (std::size_t i = 0; i < model->GetNodesArray().size(); ++i)
    {
        Oxlume::Node& node = *model->GetNodesArray()[i];
        peak = std::max(peak, std::abs((*model)(Oxlume::cEy, node)));
        stray = std::max(stray, std::abs((*model)(Oxlume::cEx, node)));
        stray = std::max(stray, std::abs((*model)(Oxlume::cEz, node)));
        if (node[0] == 0.0 || node[0] == kA)
            stray = std::max(stray, std::abs((*model)(Oxlume::cEy, node)));
    }
    EXPECT_GT(peak, 0.0);
    EXPECT_LT(stray, 0.05 * peak);
}

// Every element order, and the curved quadratic classes on the same nodes, against the closed form.
struct WaveguideOrders : public Waveguide, public ::testing::WithParamInterface<int>
{
    // finer cells for the lower orders
    WaveguideOrders() : Waveguide(Cells(GetParam()), (Cells(GetParam()) + 1) / 2, Cells(GetParam())) {}
    static int Cells(int order) { return order == 1 ? 6 : (order == 3 || order == 4 ? 2 : 4); }
    void TestBody() override {}
};

TEST_P(WaveguideOrders, MatchedGuide)
{
    int const order = GetParam(); // 5 stands for the curved quadratic mode
    char const* const words[6] = {"", "1st", "2nd", "3rd", "4th", "2nd"};
    Prepare(words[order]);
    if (order == 5)
        Option("QE");
    double const f = 10e9;
    CoutCapture out;
    Build(f);
    std::pair<cd, cd> const s = SolveForS();
    cd s11 = s.first;
    cd s21 = s.second;
    cd expected = std::polar(1.0, Beta(f) * kL);
    double const tolerance = order == 1 ? 0.1 : 0.005; // linear nodal elements converge slowly
    EXPECT_LT(std::abs(s11), tolerance) << "order " << order << ": S11 = " << s11;
    EXPECT_LT(std::abs(s21 - expected), tolerance) << "order " << order << ": S21 = " << s21;
}

INSTANTIATE_TEST_SUITE_P(AllOrders, WaveguideOrders, ::testing::Values(1, 2, 3, 4, 5));

// The other two wall kinds: "SPEC" fixes the tangential components as "PEC" does, and "TEPMC" the
// normal one as "PMC" does. A magnetic wall at x = a/2 is the symmetry plane of the TE10 mode, so the
// half guide behind it carries the mode of the whole guide.
TEST_F(Waveguide, SpecWallsActAsPecWallsAndTepmcWallsAsPmcWalls)
{
    struct Case
    {
        char const* walls[4];
        bool half;
    } const cases[] = {
        {{"PEC", "PEC", "PEC", "PEC"}, false},   {{"SPEC", "SPEC", "SPEC", "SPEC"}, false},
        {{"PEC", "PMC", "PEC", "PEC"}, true},    {{"PEC", "TEPMC", "PEC", "PEC"}, true},
    };
    double const f = 10e9;
    cd s[4][2];
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(cases[c].walls[1]);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        mesh = cases[c].half ? BoxMesh(2, 2, 4, 0.5 * kA, kB, kL) : BoxMesh(4, 2, 4, kA, kB, kL);
        for (int w = 0; w < 4; ++w)
            walls[w] = cases[c].walls[w];
        Prepare("2nd");
        CoutCapture out;
        Build(f);
        std::tie(s[c][0], s[c][1]) = SolveForS();
        EXPECT_LT(std::abs(s[c][0]), 0.005) << "S11 = " << s[c][0];
        EXPECT_LT(std::abs(s[c][1] - std::polar(1.0, Beta(f) * kL)), 0.005) << "S21 = " << s[c][1];
    }
    for (int c : {1, 3})
        for (int p = 0; p < 2; ++p)
            EXPECT_LT(std::abs(s[c][p] - s[c - 1][p]), 1e-9) << cases[c].walls[1] << ": " << s[c][p] << " against "
                                                             << s[c - 1][p];
}

TEST_F(Waveguide, ElementsAfterTheSolveAndSecondSolvesAreRefused)
{
    Prepare("1st");
    CoutCapture out;
    Build(10e9);
    EXPECT_THROW(modeler->SolveProblem(), std::runtime_error); // no "LinearSolver" yet
    ChooseSolver();
    modeler->SolveProblem();
    std::vector<double> before;
    for (std::size_t i = 0; i < modeler->solution.size(); ++i)
        before.push_back(modeler->solution[i].real());
    EXPECT_THROW(modeler->SolveProblem(), std::runtime_error); // nothing assembled since
    EXPECT_THROW(modeler->GenerateVolumeElement(mesh.tetrahedra[0].data(), 1), std::runtime_error);
    EXPECT_THROW(modeler->GenerateRWPortTE10Element(mesh.faces[BoxMesh::ZMin][0].data(), 2), std::runtime_error);
    ASSERT_EQ(before.size(), modeler->solution.size());
    EXPECT_EQ(before[0], modeler->solution[0].real());
    // an undefined property id and a node id outside the model are refused before anything is read
    modeler->IniBuilding();
    EXPECT_THROW(modeler->GenerateVolumeElement(mesh.tetrahedra[0].data(), 9), std::invalid_argument);
    int bad[4] = {1, 2, 3, 100000};
    EXPECT_THROW(modeler->GenerateVolumeElement(bad, 1), std::out_of_range);
}

TEST_F(Waveguide, HighOrderElementsNeedTheirNodes)
{
    for (auto const& p : mesh.points)
        AddNode(p[0], p[1], p[2]);
    modeler->SetProperties<double>(1, Oxlume::REAL_MAGNETIC_PERMEABILITY, 1.0);
    Option("3rd"); // no "CreateHONodes" stage ran
    CoutCapture out;
    modeler->IniBuilding();
    EXPECT_THROW(modeler->GenerateVolumeElement(mesh.tetrahedra[0].data(), 1), std::invalid_argument);
}

TEST_F(Waveguide, ElementsNeedNumberedNodes)
{
    Prepare("1st");
    modeler->SetFrequency(1e10);
    CoutCapture out;
    EXPECT_THROW(modeler->GenerateVolumeElement(mesh.tetrahedra[0].data(), 1), std::runtime_error);
    modeler->IniBuilding();
    modeler->GenerateVolumeElement(mesh.tetrahedra[0].data(), 1);
    AddNode(1.0, 1.0, 1.0); // a node after the numbering has no equation ids yet
    EXPECT_THROW(modeler->GenerateVolumeElement(mesh.tetrahedra[0].data(), 1), std::runtime_error);
    EXPECT_THROW(modeler->GenerateFarFieldElement(mesh.faces[BoxMesh::XMin][0].data()), std::runtime_error);
}

TEST_F(Waveguide, SweepReportsEveryFrequencyAndRebuildsAnEmptySystem)
{
    InTemporaryDirectory directory;
    Prepare("1st");
    double const frequencies[3] = {9e9, 10e9, 11e9};
    CoutCapture out;
    for (int step = 0; step < 3; ++step)
    {
        if (step == 0)
            Build(frequencies[0]);
        else
        {
            // the sweep step re-created the rows; the next frequency re-reads the build scripts
            ASSERT_EQ(static_cast<std::size_t>(modeler->freeEquationCount), modeler->systemMatrix.Rows().size());
            Build(frequencies[step]);
        }
        ChooseSolver();
        modeler->SolveProblem();
        Project();
        if (step == 0)
            modeler->FinishFirstStep();
        else
            modeler->FinishStep();
        EXPECT_TRUE(modeler->portProjections.empty());
        EXPECT_TRUE(modeler->scatteringParameters.empty());
        EXPECT_EQ(static_cast<std::size_t>(modeler->freeEquationCount), modeler->rightHandSide.size());
        for (std::size_t i = 0; i < modeler->rightHandSide.size(); ++i)
            ASSERT_EQ(cd(0, 0), modeler->rightHandSide[i]);
    }

    // console: each frequency builds, solves, reports and opens the next build, in this order
    std::string text = out.str();
    std::vector<std::string> const sequence = {"Building linear system...", "Building finished in ",
                                               "Solving linear system...", "Solver finished.",
                                               "Frequency : ",           "Reflection  (",
                                               "Transmision (",          "Writing Sij in files...",
                                               "Building linear system..."};
    std::size_t at = 0;
    for (int step = 0; step < 3; ++step)
        for (auto const& marker : sequence)
        {
            std::size_t found = text.find(marker, at);
            ASSERT_NE(std::string::npos, found) << "step " << step << ": " << marker;
            at = found + marker.size();
        }

    // one report file per port, its header once and one row per frequency
    char const* const files[2] = {"S11.dat", "S12.dat"};
    for (auto name : files)
    {
        std::ifstream in(name);
        ASSERT_TRUE(in.good()) << name;
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        int headers = 0, rows = 0;
        for (auto const& line : lines)
        {
            if (line.compare(0, 7, "# Graf:") == 0)
                ++headers;
            if (line[0] != '#')
                ++rows;
        }
        EXPECT_EQ(1, headers) << name;
        EXPECT_EQ(3, rows) << name;
    }
}

// A sweep as the driver runs it (one build start, the build scripts again at every frequency, a sweep
// step after each) gives at every frequency what that frequency gives alone: nothing of the previous
// frequency's field stays in the nodes, also in the fixed components of the wall nodes.
TEST_F(Waveguide, SweepFrequenciesMatchTheFrequenciesRunAlone)
{
    InTemporaryDirectory directory;
    double const frequencies[3] = {9e9, 10e9, 11e9};
    auto run = [&](int first, int count, cd* s11, cd* s21) {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Prepare("2nd");
        CoutCapture out;
        for (int step = 0; step < count; ++step)
        {
            double const f = frequencies[first + step];
            if (step == 0)
                Build(f);
            else
            {
                modeler->SetFrequency(2.0 * kPi * f);
                AssembleElements();
            }
            std::tie(s11[step], s21[step]) = SolveForS();
            if (step == 0)
                modeler->FinishFirstStep();
            else
                modeler->FinishStep();
        }
    };
    cd sweep11[3], sweep21[3];
    run(0, 3, sweep11, sweep21);
    for (int k = 1; k < 3; ++k)
    {
        cd alone11, alone21;
        run(k, 1, &alone11, &alone21);
        EXPECT_LT(std::abs(sweep11[k] - alone11), 1e-7) << k << ": " << sweep11[k] << " against " << alone11;
        EXPECT_LT(std::abs(sweep21[k] - alone21), 1e-7) << k << ": " << sweep21[k] << " against " << alone21;
        EXPECT_LT(std::abs(alone11), 0.005);
    }
}
