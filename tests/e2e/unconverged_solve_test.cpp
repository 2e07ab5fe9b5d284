// How a run ends when its iterative solve does not meet the tolerance: a tolerance of 0 runs the
// iteration as long as it makes progress and reports what a usual tolerance reports; a solve
// stopped by its iteration limit says so on standard error, with its figures and its
// "LinearSolver" statement, at every frequency of a sweep.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

using Row = e2e::ReportRow;
using e2e::ReportRows;

// The text after `label` on each line of the console that starts with it.
std::vector<std::string> Figures(const std::string& out, const std::string& label)
{
    std::vector<std::string> figures;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(label, 0) == 0)
            figures.push_back(line.substr(label.size()));
    return figures;
}

struct SweepRun {
    e2e::RunResult Result;
    std::vector<Row> S11, S21;
};

SweepRun RunSweep(const tirvo_tools::WaveguideCase& c, const std::string& scaling = "Diagonal")
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    if (scaling != "Diagonal") {
        std::string solve = e2e::ReadFile(dir.Path("guide-5.dat"));
        const std::string written = "LinearSolver Diagonal = ";
        const std::size_t at = solve.find(written);
        EXPECT_NE(std::string::npos, at) << solve;
        if (at != std::string::npos)
            solve.replace(at, written.size(), "LinearSolver " + scaling + " = ");
        dir.Write("guide-5.dat", solve);
    }
    SweepRun run;
    run.Result = e2e::RunTirvo(dir, "guide");
    run.S11 = ReportRows(dir.Path("S11.dat"));
    run.S21 = ReportRows(dir.Path("S12.dat"));
    return run;
}

// A tolerance of 0 ends each solve where its iteration makes no more progress (or at a breakdown),
// counts that as converged and reports the S-parameters of the tolerance 1e-10, at a cost of a few
// times its iterations, with every method and scaling. The sweep from 10 to 11 GHz of this guide
// holds the solves that ran to the iteration limit (or, with the diagonal scaling at 10 GHz, whose
// bi-conjugate gradient estimate grew after reaching 1e-163, ending with a true residual of 1e143).
TEST(UnconvergedSolve, ToleranceZeroGivesTheResultsOfATightTolerance)
{
    for (const char* scaling : {"Diagonal", "None"})
        for (const char* solver : {"Bi_Conjugate_Gradient", "Quasi_Minimal_Residual", "Conjugate_Gradient"}) {
            SCOPED_TRACE(std::string(solver) + " " + scaling);
            tirvo_tools::WaveguideCase c = e2e::SmallGuide(2, true);
            c.fStart = 10e9;
            c.fEnd = 11e9;
            c.solver = solver;
            const SweepRun usual = RunSweep(c, scaling);
            c.tolerance = 0.0;
            const SweepRun exhaustive = RunSweep(c, scaling);
            ASSERT_EQ(0, usual.Result.Status) << usual.Result.Err;
            EXPECT_EQ(0, exhaustive.Result.Status) << exhaustive.Result.Err;
            EXPECT_NE(std::string::npos, exhaustive.Result.Out.find("\nTIRVO analysis finished.\n"));
            // The end where no progress is left is what a tolerance of 0 asks for: converged, without
            // a warning.
            EXPECT_EQ("", exhaustive.Result.Err);
            EXPECT_EQ(std::string::npos, exhaustive.Result.Out.find("NO CONVERGENCE")) << exhaustive.Result.Out;
            const std::vector<std::string> usualIterations = Figures(usual.Result.Out, "Iterations     : ");
            const std::vector<std::string> exhaustiveIterations = Figures(exhaustive.Result.Out, "Iterations     : ");
            ASSERT_EQ(2u, usualIterations.size());
            ASSERT_EQ(2u, exhaustiveIterations.size()) << exhaustive.Result.Out;
            for (std::size_t i = 0; i < 2; ++i)
                EXPECT_LE(std::stoi(exhaustiveIterations[i]), 3 * std::stoi(usualIterations[i]));
            ASSERT_EQ(2u, usual.S11.size());
            ASSERT_EQ(usual.S11.size(), exhaustive.S11.size());
            ASSERT_EQ(usual.S21.size(), exhaustive.S21.size());
            for (std::size_t i = 0; i < usual.S11.size(); ++i)
                for (const auto& rows : {std::make_pair(&usual.S11, &exhaustive.S11),
                                         std::make_pair(&usual.S21, &exhaustive.S21)}) {
                    const Row& a = (*rows.first)[i];
                    const Row& b = (*rows.second)[i];
                    EXPECT_EQ(a.Frequency, b.Frequency);
                    EXPECT_NEAR(a.Magnitude, b.Magnitude, 1e-6 * a.Magnitude);
                    EXPECT_NEAR(a.Phase, b.Phase, 1e-5);
                }
        }
}

// A solve stopped by its iteration limit with a true residual below 1: the banner, a warning on
// standard error naming the frequency, the iterations, the estimate and the true residual that the
// report shows and the "LinearSolver" statement, status 0, and every frequency of the sweep reported.
TEST(UnconvergedSolve, IterationLimitWarnsAtEveryFrequencyAndTheSweepGoesOn)
{
    tirvo_tools::WaveguideCase c = e2e::SmallGuide(2, true);
    c.maxIterations = 20;
    const SweepRun run = RunSweep(c);
    EXPECT_EQ(0, run.Result.Status) << run.Result.Err;
    EXPECT_EQ(2u, run.S11.size());
    EXPECT_EQ(2u, run.S21.size());
    EXPECT_NE(std::string::npos, run.Result.Out.find("\nTIRVO analysis finished.\n"));
    const std::vector<std::string> estimates = Figures(run.Result.Out, "Solver estimation = ");
    const std::vector<std::string> residuals = Figures(run.Result.Out, "||Ax-b||/||b||    = ");
    ASSERT_EQ(2u, estimates.size()) << run.Result.Out;
    ASSERT_EQ(2u, residuals.size());
    const char* const frequencies[] = {"9e+09", "1e+10"};
    std::vector<std::string> expected;
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(std::stod(residuals[i]), 1.0);
        expected.push_back(std::string("Warning! Solve: the iterative solve at ") + frequencies[i] +
                           " Hz stopped at its limit of 20 iterations with the solver estimation " + estimates[i] +
                           " above the tolerance 1e-10 and the true relative residual ||Ax-b||/||b|| " +
                           residuals[i] +
                           ": the solve of \"LinearSolver\" at line 2 of guide-5.dat has not converged (the limit "
                           "is its first number).\n");
    }
    EXPECT_EQ("", e2e::MissingInSequence(run.Result.Err, expected)) << run.Result.Err;
    EXPECT_EQ("", e2e::MissingInSequence(run.Result.Out, {"!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!",
                                                          "Frequency : 9e+09", "!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!",
                                                          "Frequency : 1e+10"}))
        << run.Result.Out;
}

} // namespace
