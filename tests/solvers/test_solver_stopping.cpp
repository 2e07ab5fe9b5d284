// When an iterative solve may stop: what it returns must meet the tolerance in the true relative
// residual ||b - A x|| / ||b|| of the system the caller gave, whatever the scaling, the size of b,
// the start vector or the solver's own residual estimate. Only Solve and the returned vector are
// looked at, so that the tests hold for any implementation of the iteration.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
#include "solvers/complex_matrix_operations.h"
#include "solvers/qmr_complex_solver.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::CoutCapture;
using solvers_test::Kind;
using solvers_test::KindName;
using solvers_test::MakeSolver;
using solvers_test::BiCG;
using solvers_test::QMR;
using solvers_test::CG;
using solvers_test::Matrix;
using solvers_test::Helmholtz;
using solvers_test::Exact;

namespace {

typedef Vector<cd> CVector;

double RelativeResidual(Matrix const& A, CVector const& b, CVector const& x)
{
    std::vector<cd> r(b.size());
    cMultSym(A, x, r, 1);
    cDeduct(b, r);
    return std::sqrt(cTwoNorm(r)) / std::sqrt(cTwoNorm(b));
}

struct Solved {
    CVector x;
    double residual;  // true relative residual of x
    std::string report;
    unsigned int iterations;
    bool converged, brokeDown, stagnated, keptEarlier;
    unsigned int keptIteration;
};

Solved SolveOnce(Kind kind, const char* preconditioner, Matrix& A, CVector const& b, CVector const& start, double tolerance,
           unsigned int printInterval = 1000000, unsigned int maxIterations = 100000)
{
    boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, maxIterations, printInterval, tolerance, preconditioner);
    Solved s;
    s.x = start;
    CVector rhs = b;
    CoutCapture capture;
    solver->Solve(A, rhs, s.x);
    s.report = capture.Text();
    s.residual = RelativeResidual(A, b, s.x);
    s.iterations = solver->Iterations();
    s.converged = solver->Converged();
    s.brokeDown = solver->BrokeDown();
    s.stagnated = solver->Stagnated();
    s.keptEarlier = solver->KeptEarlierIterate();
    s.keptIteration = solver->KeptIteration();
    return s;
}

const char* const kConverged = "CONVERGENCE ACHIEVED";

} // namespace

// The scaled solve stops on the residual of the scaled system measured against the scaled
// right-hand side ||D b||. A system with a large diagonal has ||D b|| far below ||b||: measured
// against ||b||, the scaled solve would stop ten thousand times too early and still call it
// converged.
TEST(SolverStopping, ScaledSolveMeetsTheToleranceOfTheSystemGiven)
{
    unsigned int const n = 200;
    double const tolerance = 1e-10;
    for (double scale : {1.0, 1e8}) {
        Matrix A = Helmholtz(n, scale);
        CVector b(n);
        cMultSym(A, Exact(n), b, 1);
        for (Kind kind : {BiCG, QMR, CG}) {
            SCOPED_TRACE(std::string(KindName(kind)) + " scale " + std::to_string(scale));
            Solved s = SolveOnce(kind, "Diagonal", A, b, CVector(n, cd(0.0, 0.0)), tolerance);
            ASSERT_NE(std::string::npos, s.report.find(kConverged)) << s.report;
            // The scaling's spread (S from 1 to 10) may separate the scaled and the true relative
            // residual by a factor of about 3.
            EXPECT_LT(s.residual, 10 * tolerance);
        }
    }
}

// A start vector is taken as the solution only when its own residual meets the tolerance,
// relative to ||b|| however small b is. One that is close (the previous frequency's solution in a
// sweep of small steps) but not close enough is iterated on.
TEST(SolverStopping, StartVectorNearTheSolutionIsIteratedToTheTolerance)
{
    unsigned int const n = 120;
    double const tolerance = 1e-10;
    for (double size : {1.0, 1e-9, 1e9}) {
        Matrix A = Helmholtz(n, 1.0);
        CVector exact = Exact(n);
        for (cd& v : exact)
            v *= size;
        CVector b(n);
        cMultSym(A, exact, b, 1);
        // The start vector's relative residual is about 30 times the tolerance.
        CVector start = exact;
        for (unsigned int i = 0; i < n; ++i)
            start[i] += size * 3e-9 * cd(std::sin(1.3 * i), std::cos(0.7 * i));
        double const startResidual = RelativeResidual(A, b, start);
        ASSERT_GT(startResidual, 10 * tolerance);
        ASSERT_LT(startResidual, 100 * tolerance);
        for (const char* preconditioner : {"None", "Diagonal"})
            for (Kind kind : {BiCG, QMR, CG}) {
                SCOPED_TRACE(std::string(KindName(kind)) + " " + preconditioner + " size " + std::to_string(size));
                Solved s = SolveOnce(kind, preconditioner, A, b, start, tolerance);
                EXPECT_EQ(std::string::npos, s.report.find("Iterations     : 0\n")) << s.report;
                EXPECT_LT(s.residual, 10 * tolerance);
                EXPECT_LT(s.residual, 0.5 * startResidual);
            }
    }
}

// The quasi-minimal residual solver stops on an estimate of its residual, which the true residual
// may exceed by up to sqrt(k + 1) after k iterations unless the estimate carries that factor.
// Without progress lines (which restart the estimate from the true residual) its converged
// result must still meet the tolerance.
TEST(SolverStopping, QuasiMinimalResidualEstimateBoundsTheTrueResidual)
{
    double const tolerance = 1e-8;
    for (unsigned int n : {60u, 200u, 400u}) {
        Matrix A = Helmholtz(n, 1.0);
        CVector b(n);
        cMultSym(A, Exact(n), b, 1);
        for (const char* preconditioner : {"None", "Diagonal"}) {
            SCOPED_TRACE(std::string(preconditioner) + " n " + std::to_string(n));
            Solved s = SolveOnce(QMR, preconditioner, A, b, CVector(n, cd(0.0, 0.0)), tolerance);
            ASSERT_NE(std::string::npos, s.report.find(kConverged)) << s.report;
            // A scaled solve bounds the scaled residual; the scaling's spread separates the two by
            // a factor of about 3.
            double const bound = std::string(preconditioner) == "None" ? 1.0 + 1e-6 : 10.0;
            EXPECT_LE(s.residual, bound * tolerance);
        }
    }
}

// A tolerance of 0 iterates as long as the iteration makes progress: the solve ends where it makes
// no more (or at a breakdown, or an exact zero residual), counts as converged, and returns an
// iterate as good as the one a tolerance of 1e-10 gives, within a few times its iterations, with
// every progress-line interval (the quasi-minimal residual's estimate restarts from the true
// residual at each line). Run to the arithmetic's end instead, the estimates reach 1e-160 after
// ten times the iterations, or run to the iteration limit.
TEST(SolverStopping, ToleranceZeroEndsWhereTheIterationMakesNoMoreProgress)
{
    // At 200 unknowns the normal-equation iteration's residual takes over 50 iterations to halve
    // at first: no stall that a tolerance of 1e-10 would wait out.
    for (unsigned int n : {50u, 200u})
        for (double scale : {1.0, 1e5}) {
            Matrix A = Helmholtz(n, scale);
            CVector b(n);
            cMultSym(A, Exact(n), b, 1);
            CVector const zeros(n, cd(0.0, 0.0));
            for (unsigned int printInterval : {1u, 1000000u})
                for (const char* preconditioner : {"None", "Diagonal"})
                    for (Kind kind : {BiCG, QMR, CG}) {
                        SCOPED_TRACE(testing::Message() << KindName(kind) << " " << preconditioner << " n " << n
                                                        << " scale " << scale << " interval " << printInterval);
                        Solved const exhaustive = SolveOnce(kind, preconditioner, A, b, zeros, 0.0, printInterval);
                        Solved const usual = SolveOnce(kind, preconditioner, A, b, zeros, 1e-10, printInterval);
                        EXPECT_LT(exhaustive.residual, 1e-12) << exhaustive.report;
                        EXPECT_TRUE(exhaustive.converged);
                        EXPECT_NE(std::string::npos, exhaustive.report.find(kConverged)) << exhaustive.report;
                        EXPECT_LE(exhaustive.iterations, 3 * usual.iterations) << exhaustive.report;
                        // Stagnation is reported as a breakdown is.
                        EXPECT_EQ(exhaustive.stagnated,
                                  exhaustive.report.find("\nStagnation     : the iteration makes no more progress\n") !=
                                      std::string::npos)
                            << exhaustive.report;
                        double difference = 0.0, size = 0.0;
                        for (unsigned int i = 0; i < n; ++i) {
                            difference = std::max(difference, std::abs(exhaustive.x[i] - usual.x[i]));
                            size = std::max(size, std::abs(usual.x[i]));
                        }
                        EXPECT_LT(difference, 1e-8 * size);
                    }
        }
}

// A solve at tolerance 0 returns the iterate of least true residual among those it measured, not
// necessarily its last: the bi-conjugate gradient's residual rises and falls, and stopped by its
// iteration limit on a rise, it returns the earlier iterate, the one a solve stopped at that
// iteration gives bit for bit (a tolerance of 1e-300 iterates alike without the measures).
TEST(SolverStopping, ToleranceZeroKeepsTheIterateOfLeastResidual)
{
    unsigned int const n = 50;
    Matrix A = Helmholtz(n, 1.0);
    CVector b(n);
    cMultSym(A, Exact(n), b, 1);
    CVector const zeros(n, cd(0.0, 0.0));
    for (const char* preconditioner : {"None", "Diagonal"}) {
        unsigned int kept = 0;
        for (unsigned int limit = 11; limit <= 45; ++limit) {
            SCOPED_TRACE(testing::Message() << preconditioner << " limit " << limit);
            Solved const s = SolveOnce(BiCG, preconditioner, A, b, zeros, 0.0, 1000000, limit);
            Solved const last = SolveOnce(BiCG, preconditioner, A, b, zeros, 1e-300, 1000000, limit);
            EXPECT_EQ(limit, s.iterations);
            EXPECT_FALSE(s.converged);
            EXPECT_LE(s.residual, last.residual);
            if (!s.keptEarlier) {
                EXPECT_EQ(last.x, s.x);
                continue;
            }
            ++kept;
            ASSERT_LT(s.keptIteration, limit);
            EXPECT_LT(s.residual, last.residual);
            Solved const earlier = SolveOnce(BiCG, preconditioner, A, b, zeros, 1e-300, 1000000, s.keptIteration);
            EXPECT_EQ(earlier.x, s.x);
            EXPECT_NE(std::string::npos, s.report.find("\nKept iterate   : that of iteration " +
                                                       std::to_string(s.keptIteration) + ", of least true residual\n"))
                << s.report;
        }
        EXPECT_GT(kept, 5u) << preconditioner;
    }
}
