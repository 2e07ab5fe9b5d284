// What the modeler refuses to report or to solve: scattering parameters, the energy line and field
// integrals that are not finite numbers, a tolerance that stops nothing, a right-hand side of
// zeros; and the warning on an energy above 1 without impressed currents.

#include "modeler_test_support.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <unistd.h>

using Oxlume::Matrix;
using Oxlume::Vector;
typedef std::complex<double> cd;

namespace
{

double const kInf = std::numeric_limits<double>::infinity();
double const kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs `call` and returns the message of the std::runtime_error it raises ("" when none).
template <class Call>
std::string Refusal(Call call)
{
    try
    {
        call();
    }
    catch (std::runtime_error const& e)
    {
        return e.what();
    }
    return "";
}

struct ReportChecks : public ModelerFixture
{
    // Projection and normalisation sums per port, as the port faces leave them.
    void Project(double port, cd projection, cd normalisation)
    {
        modeler->portProjections[port] = projection;
        modeler->portNormalizations[port] = normalisation;
    }
};

} // namespace

TEST_F(ReportChecks, ScatteringParametersThatAreNotFiniteNameTheirPort)
{
    struct Case
    {
        char const* name;
        cd projection1;
        char const* cause; // at the start of the message
    };
    Case const cases[] = {
        {"infinite projection", cd(kInf, 0.0), "Scattering parameters: S of port 1 is (inf,"},
        {"projection not a number", cd(1.0, kNaN), "Scattering parameters: S of port 1 is (nan,nan)"},
        // Each parameter is finite, the sum of their squared moduli is not.
        {"energy overflow", cd(1e200, 0.0), "Scattering parameters: the energy, the sum of |S|^2 over the ports, is inf"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        modeler->scatteringParameters.clear();
        Project(0.0, cd(1.5, 0.0), cd(1.0, 0.0));
        Project(1.0, c.projection1, cd(1.0, 0.0));
        CoutCapture out;
        std::string const message = Refusal([&] { modeler->PrintProjection(); });
        EXPECT_EQ(0u, message.find(c.cause)) << message;
        EXPECT_EQ("", out.str()); // nothing of it printed
    }
}

TEST_F(ReportChecks, IntegralsThatAreNotFiniteNameRegionAndQuantity)
{
    struct Case
    {
        char const* name;
        std::function<void(Oxlume::Modeler&)> spoil;
        char const* cause;
    };
    Vector<cd> const sound(5, cd(1.0, 0.0));
    Vector<cd> const soundJ(6, cd(1.0, 0.0));
    Case const cases[] = {
        {"H component", [](Oxlume::Modeler& m) { m.volumeIntegralsH[3.0][1] = cd(0.0, kInf); },
         "Field integrals: intVolHy of region 3 is (0,inf), not a finite number"},
        {"J times E", [](Oxlume::Modeler& m) { m.volumeIntegralsJ[3.0][5] = cd(kNaN, 0.0); },
         "Field integrals: intVol(J*E) of region 3 is (nan,0)"},
        {"surface |E|^2", [](Oxlume::Modeler& m) { m.surfaceIntegralsE[2.0][3] = cd(kInf, 0.0); },
         "Field integrals: intSurf(|E|^2) of region 2 is (inf,0)"},
        // Both parts finite, the modulus the report prints is not.
        {"modulus overflow", [](Oxlume::Modeler& m) { m.surfaceIntegralsJ[2.0][4] = cd(1.5e308, 1.5e308); },
         "Field integrals: intSurf(|J|) of region 2 is (1.5e+308,1.5e+308)"},
        {"volume", [](Oxlume::Modeler& m) { m.regionVolumes[3.0] = kNaN; },
         "Field integrals: the volume of region 3 is nan"},
    };
    auto const fill = [&] {
        modeler->volumeIntegralsE[3.0] = sound;
        modeler->volumeIntegralsH[3.0] = sound;
        modeler->volumeIntegralsJ[3.0] = soundJ;
        modeler->regionVolumes[3.0] = 1e-6;
        modeler->surfaceIntegralsE[2.0] = sound;
        modeler->surfaceIntegralsH[2.0] = sound;
        modeler->surfaceIntegralsJ[2.0] = sound;
        modeler->regionAreas[2.0] = 1e-4;
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The report uses the sums up: they are given again for the spoiled one.
        fill();
        {
            CoutCapture out;
            EXPECT_EQ("", Refusal([&] { modeler->PrintProjection(); }));
            EXPECT_NE(std::string::npos, out.str().find("Volume [3]: 1e-06 m^3"));
        }
        fill();
        c.spoil(*modeler);
        CoutCapture out;
        std::string const message = Refusal([&] { modeler->PrintProjection(); });
        EXPECT_EQ(0u, message.find(c.cause)) << message;
        EXPECT_EQ("", out.str());
    }
}

// The sweep step refuses the same values before it prints or writes its reports, and leaves the
// system as it found it.
TEST_F(ReportChecks, SweepStepChecksBeforeItReports)
{
    Project(0.0, cd(kInf, 0.0), cd(1.0, 0.0));
    CoutCapture out;
    std::string const message = Refusal([&] { modeler->FinishFirstStep(); });
    EXPECT_EQ(0u, message.find("Scattering parameters: S of port 0 is (inf,")) << message;
    EXPECT_EQ("", out.str());
}

// Without impressed currents the ports are the only sources: |S11|^2 + |S21|^2 above 1.01 is
// warned about; up to 1.01, or with a current source in the solved system, it is not.
TEST_F(ReportChecks, EnergyAboveOneWarnsWithoutImpressedCurrents)
{
    struct Case
    {
        double s11, s21;
        bool source, warned;
    };
    Case const cases[] = {
        {0.6, 0.8, false, false},                     // energy 1
        {0.1, std::sqrt(1.01 - 0.01), false, false},  // energy 1.01
        {0.3, 1.0, false, true},                      // energy 1.09
        {0.3, 1.0, true, false},
    };
    modeler->SetFrequency(2.0 * 3.141592653589793 * 6.5e9);
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.s11 + 10 * c.source);
        modeler->scatteringParameters.clear();
        modeler->solvedWithCurrentSource = c.source;
        Project(0.0, cd(1.0 + c.s11, 0.0), cd(1.0, 0.0));
        Project(1.0, cd(0.0, c.s21), cd(1.0, 0.0));
        CerrCapture err;
        modeler->CalculateSijParameters();
        if (c.warned)
            EXPECT_EQ("Warning! Energy 1.09 at 6.5e+09 Hz is above 1 without impressed currents: the scattering "
                      "parameters are not physical (a port at or near its cut-off frequency, or a mesh too coarse "
                      "for the frequency).\n",
                      err.str());
        else
            EXPECT_EQ("", err.str());
    }
}

TEST_F(ReportChecks, IterativeToleranceMustLieInZeroToOne)
{
    struct Case
    {
        double tolerance;
        bool accepted;
    };
    Case const cases[] = {{0.0, true},     {1e-10, true},  {0.999, true}, {-1e-10, false},
                          {-0.0, true},    {1.0, false},   {2.0, false},  {kInf, false},
                          {kNaN, false}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.tolerance);
        for (char const* method : {"Bi_Conjugate_Gradient", "Quasi_Minimal_Residual", "Conjugate_Gradient", "Other"})
        {
            modeler->solver.reset();
            CoutCapture out;
            try
            {
                modeler->GenerateLinearSolver(Oxlume::String("Diagonal"), Oxlume::String(method), 100, 10,
                                              c.tolerance);
                EXPECT_TRUE(c.accepted) << method;
                EXPECT_TRUE(modeler->solver) << method;
            }
            catch (std::invalid_argument const& e)
            {
                EXPECT_FALSE(c.accepted) << method;
                EXPECT_EQ(0u, std::string(e.what()).find("LinearSolver: the tolerance ")) << e.what();
                EXPECT_NE(std::string::npos, std::string(e.what()).find(" must be at least 0 and below 1"));
                EXPECT_FALSE(modeler->solver) << method;
            }
        }
    }
}

// A right-hand side of zeros is refused before either route solves, and before the external
// route writes its exchange files.
TEST_F(ReportChecks, ZeroRightHandSideIsRefusedByEitherRoute)
{
    // A solve that is not refused would write its files into the working directory.
    char buffer[4096];
    std::string const previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
    char pattern[] = "/tmp/tirvo_zero_rhs_XXXXXX";
    std::string const scratch = mkdtemp(pattern);
    ASSERT_EQ(0, chdir(scratch.c_str()));
    struct Back
    {
        std::string previous, scratch;
        ~Back()
        {
            if (chdir(previous.c_str()) == 0)
                std::system(("rm -rf '" + scratch + "'").c_str());
        }
    } back{previous, scratch};

    AddNode(0.5, 0.5, 0.5);
    for (char const* method : {"Bi_Conjugate_Gradient", "External_solver"})
    {
        SCOPED_TRACE(method);
        StartBuild();
        Vector<int> e(3);
        Matrix<cd> k(3, 3);
        for (int i = 0; i < 3; ++i)
        {
            e[i] = i;
            k(i, i) = cd(1.0 + i, 0.0);
        }
        modeler->AssembleMatrix(e, k);
        CoutCapture out;
        if (std::string(method) == "External_solver")
        {
            // The command is set as the solver statement would read it from the command file.
            modeler->GenerateLinearSolver(Oxlume::String("None"), Oxlume::String("Bi_Conjugate_Gradient"), 10, 1,
                                          1e-10);
            modeler->useExternalSolver = true;
            modeler->externalSolverCommand = Oxlume::String("false");
        }
        else
        {
            modeler->GenerateLinearSolver(Oxlume::String("None"), Oxlume::String(method), 10, 1, 1e-10);
        }
        std::string const message = Refusal([&] { modeler->SolveProblem(); });
        EXPECT_EQ("Solve: the right-hand side is zero: nothing excites the system (no port numbered 0, no current "
                  "source)",
                  message);
        EXPECT_EQ(std::string::npos, out.str().find("Writing sparse matrix in file...")) << out.str();
        EXPECT_EQ(std::string::npos, out.str().find("Iterative solver:")) << out.str();
        EXPECT_EQ(3u, modeler->systemMatrix.Rows().size()); // the system is kept
    }

    // A right-hand side whose norm underflows: the solver keeps its start vector.
    Vector<int> e(1, 0);
    Vector<cd> f(1, cd(1e-170, 0.0));
    modeler->AssembleRightHandSide(e, f);
    CoutCapture out;
    modeler->GenerateLinearSolver(Oxlume::String("None"), Oxlume::String("Bi_Conjugate_Gradient"), 10, 1, 1e-10);
    std::string const message = Refusal([&] { modeler->SolveProblem(); });
    EXPECT_EQ(0u, message.find("Solve: the norm ||b|| of the right-hand side underflows to 0")) << message;
    EXPECT_NE(std::string::npos, out.str().find("!!!!!!!!!!!!!!! ||b|| = 0 !!!!!!!!!!!!!!!")) << out.str();
}
