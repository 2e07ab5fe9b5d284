// The solver report's verdict follows the true residual as well as the iteration's estimate: a
// solve whose recursive residual has drifted from the true one is not converged.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
#include "solvers/complex_matrix_operations.h"
#include "solvers/qmr_complex_solver.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::CoutCapture;
using solvers_test::MakeMatrix;
using solvers_test::Matrix;

// The limit of the true relative residual: 1000 times the tolerance, but never below 1e-6.
TEST(SolverVerdict, TrueResidualLimit)
{
    struct Case {
        double tolerance, limit;
    };
    const Case cases[] = {{0.0, 1e-6}, {1e-12, 1e-6}, {1e-10, 1e-6}, {1e-9, 1e-6}, {1e-8, 1e-5}, {1e-3, 1.0}};
    for (const Case& c : cases) {
        BiCGComplexSolver solver(1, 10, 1, c.tolerance, String("None"));
        EXPECT_DOUBLE_EQ(c.limit, solver.TrueResidualLimit()) << c.tolerance;
    }
}

// 2 x = 4 started from x = 1e30: one bi-conjugate gradient step lands on x = 1e30 - 1e30 = 0 with a
// recursive residual of exactly 0, while the true residual is |4 - 0| = ||b||. The estimate is
// within the tolerance, the solve is not converged.
TEST(SolverVerdict, DriftedEstimateIsNotConvergence)
{
    Matrix A = MakeMatrix({{{0, cd(2.0, 0.0)}}});
    Vector<cd> b(1, cd(4.0, 0.0)), x(1, cd(1e30, 0.0));
    BiCGComplexSolver solver(1, 10, 1, 1e-10, String("None"));
    CoutCapture capture;
    solver.Solve(A, b, x);
    const std::string text = capture.Text();
    EXPECT_EQ(0.0, solver.Estimation());
    EXPECT_EQ(4.0, solver.ResidualNorm());
    EXPECT_FALSE(solver.Converged());
    EXPECT_NE(std::string::npos, text.find("\n!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!\n\n||b||             = 4\n"
                                           "||Ax-b||          = 4\n||Ax-b||/||b||    = 1\nSolver estimation = 0\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("CONVERGENCE ACHIEVED")) << text;
}

// A sound solve and a start vector that is already good enough keep their banner.
TEST(SolverVerdict, SoundSolvesStayConverged)
{
    for (const bool startConverged : {false, true}) {
        SCOPED_TRACE(startConverged);
        Matrix A = MakeMatrix({{{0, cd(2.0, 0.0)}, {1, cd(0.5, 0.0)}}, {{1, cd(0.0, 1.0)}}});
        Vector<cd> b = {cd(2.5, 0.0), cd(0.5, 1.0)};
        Vector<cd> x = startConverged ? Vector<cd>{cd(1.0, 0.0), cd(1.0, 1e-12)} : Vector<cd>{cd(0, 0), cd(0, 0)};
        QMRComplexSolver solver(1, 10, 1, 1e-10, String("Diagonal"));
        CoutCapture capture;
        solver.Solve(A, b, x);
        EXPECT_TRUE(solver.Converged());
        EXPECT_NE(std::string::npos, capture.Text().find("--------> CONVERGENCE ACHIEVED <-------- \n"));
    }
}

namespace {

// Systems whose start vector's residual r, of relative size d = 2^-20 (below the 1e-6 limit of the
// true residual), makes each method break down before its first step: r^T*r = 0 for the
// bi-conjugate gradient and the Lanczos vector of the quasi-minimal residual (r = d*(1, -i)), and
// A^H*r = 0 for the normal-equation iteration on a singular A (r = d*(1, -1)). The diagonals are 1,
// so the scaled solve breaks down alike.
struct BreakdownCase {
    solvers_test::Kind kind;
    Matrix A;
    Vector<cd> b, start;
};

const double kSmallResidual = 1.0 / (1 << 20);

std::vector<BreakdownCase> BreakdownCases()
{
    const double d = kSmallResidual;
    const Matrix identity = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
    const Vector<cd> ones = {cd(1.0, 0.0), cd(1.0, 0.0)};
    const Vector<cd> nearOnes = {cd(1.0 - d, 0.0), cd(1.0, d)};
    return {
        {solvers_test::BiCG, identity, ones, nearOnes},
        {solvers_test::QMR, identity, ones, nearOnes},
        {solvers_test::CG, MakeMatrix({{{0, cd(1.0, 0.0)}, {1, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}}),
         {cd(1.0 + d, 0.0), cd(1.0 - d, 0.0)}, {cd(0.5, 0.0), cd(0.5, 0.0)}},
    };
}

} // namespace

// A breakdown is the end a tolerance of 0 asks for, and counts as converged when the true residual
// is within the limit. At any other tolerance it is an end before the tolerance is met: not
// converged, although the true residual d is within that tolerance's limit of 1e-5.
TEST(SolverVerdict, BreakdownIsConvergedOnlyAtToleranceZero)
{
    for (const BreakdownCase& c : BreakdownCases())
        for (const char* preconditioner : {"None", "Diagonal"})
            for (double tolerance : {0.0, 1e-8}) {
                SCOPED_TRACE(testing::Message() << solvers_test::KindName(c.kind) << " " << preconditioner
                                                << " tolerance " << tolerance);
                Matrix A = c.A;
                Vector<cd> b = c.b, x = c.start;
                boost::shared_ptr<ComplexSolver> solver =
                    solvers_test::MakeSolver(c.kind, 20, 1, tolerance, preconditioner);
                CoutCapture capture;
                solver->Solve(A, b, x);
                EXPECT_TRUE(solver->BrokeDown());
                EXPECT_EQ(0u, solver->Iterations());
                EXPECT_EQ(c.start, x);
                EXPECT_NEAR(kSmallResidual, solver->ResidualNorm() / solver->RhsNorm(), 1e-9 * kSmallResidual);
                EXPECT_LE(solver->ResidualNorm() / solver->RhsNorm(), solver->TrueResidualLimit());
                EXPECT_EQ(tolerance == 0.0, solver->Converged());
                EXPECT_EQ(tolerance == 0.0, capture.Text().find("CONVERGENCE ACHIEVED") != std::string::npos)
                    << capture.Text();
            }
}

// One solver (one "LinearSolver" statement) serves every solve of a sweep: how one solve ended
// does not mark the next. At tolerance 0 a breakdown is followed by a solve stopped at its
// iteration limit with a true residual near 1e-10: not converged, and its report has no
// breakdown line. An end where the iteration made no more progress, with an earlier iterate kept,
// is followed by a breakdown whose report has neither.
TEST(SolverVerdict, AnEndDoesNotMarkTheNextSolve)
{
    unsigned int const n = 50;
    const Matrix system = solvers_test::Helmholtz(n, 1.0);
    Vector<cd> systemB(n);
    cMultSym(system, solvers_test::Exact(n), systemB, 1);
    // The report of a solve of the system from zeros.
    auto solveSystem = [&](ComplexSolver& solver) {
        Matrix A = system;
        Vector<cd> b = systemB, x(n, cd(0.0, 0.0));
        CoutCapture capture;
        solver.Solve(A, b, x);
        return capture.Text();
    };
    auto solveBreakdown = [](ComplexSolver& solver, const BreakdownCase& c) {
        Matrix A = c.A;
        Vector<cd> b = c.b, x = c.start;
        CoutCapture capture;
        solver.Solve(A, b, x);
        return capture.Text();
    };
    for (const BreakdownCase& c : BreakdownCases()) {
        SCOPED_TRACE(solvers_test::KindName(c.kind));
        boost::shared_ptr<ComplexSolver> usual = solvers_test::MakeSolver(c.kind, 100000, 1000000, 1e-10, "None");
        solveSystem(*usual);
        ASSERT_TRUE(usual->Converged());

        boost::shared_ptr<ComplexSolver> limited =
            solvers_test::MakeSolver(c.kind, usual->Iterations(), 1000000, 0.0, "None");
        solveBreakdown(*limited, c);
        ASSERT_TRUE(limited->BrokeDown());
        ASSERT_TRUE(limited->Converged());
        std::string report = solveSystem(*limited);
        EXPECT_EQ(usual->Iterations(), limited->Iterations());
        EXPECT_LT(limited->ResidualNorm() / limited->RhsNorm(), limited->TrueResidualLimit());
        EXPECT_FALSE(limited->BrokeDown());
        EXPECT_FALSE(limited->Converged());
        EXPECT_EQ(std::string::npos, report.find("Breakdown")) << report;
        EXPECT_NE(std::string::npos, report.find("NO CONVERGENCE")) << report;

        boost::shared_ptr<ComplexSolver> exhaustive = solvers_test::MakeSolver(c.kind, 100000, 1000000, 0.0, "None");
        solveSystem(*exhaustive);
        ASSERT_TRUE(exhaustive->Stagnated());
        ASSERT_TRUE(exhaustive->KeptEarlierIterate());
        report = solveBreakdown(*exhaustive, c);
        EXPECT_TRUE(exhaustive->BrokeDown());
        EXPECT_FALSE(exhaustive->Stagnated());
        EXPECT_FALSE(exhaustive->KeptEarlierIterate());
        EXPECT_EQ(std::string::npos, report.find("Stagnation")) << report;
        EXPECT_EQ(std::string::npos, report.find("Kept iterate")) << report;
        EXPECT_NE(std::string::npos, report.find("; the last finite iterate is kept\n")) << report;
    }
}
