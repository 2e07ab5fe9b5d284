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

namespace {

typedef Vector<cd> CVector;

// A lossy complex symmetric Helmholtz-like system: scale * S^(1/2) T S^(1/2), T = tridiag(-1,
// 2 - 0.3 + 0.05i, -1) (indefinite, so that the solvers need many iterations), S varying from
// 1 to 10 along the diagonal.
Matrix Helmholtz(unsigned int n, double scale)
{
    std::vector<double> s(n);
    for (unsigned int i = 0; i < n; ++i)
        s[i] = 1.0 + 9.0 * ((i * 7) % n) / n;
    Matrix A;
    A.Rows().resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        A.Rows()[i].push_back(std::make_pair(i, scale * s[i] * cd(1.7, 0.05)));
        if (i + 1 < n)
            A.Rows()[i].push_back(std::make_pair(i + 1, cd(-scale * std::sqrt(s[i] * s[i + 1]), 0.0)));
    }
    return A;
}

CVector Exact(unsigned int n)
{
    CVector x(n);
    for (unsigned int i = 0; i < n; ++i)
        x[i] = cd(std::cos(0.3 * i), std::sin(0.1 * i) - 0.5);
    return x;
}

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
};

Solved SolveOnce(Kind kind, const char* preconditioner, Matrix& A, CVector const& b, CVector const& start, double tolerance,
           unsigned int printInterval = 1000000)
{
    boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 100000, printInterval, tolerance, preconditioner);
    Solved s;
    s.x = start;
    CVector rhs = b;
    CoutCapture capture;
    solver->Solve(A, rhs, s.x);
    s.report = capture.Text();
    s.residual = RelativeResidual(A, b, s.x);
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

// A tolerance of 0 iterates as far as the arithmetic goes: the solve ends at an exact zero
// residual, at a breakdown of its recurrence, which comes once the residual nears the smallest
// numbers (its squares underflow), or at the iteration limit, and returns a finite iterate as good
// as the one a tolerance of 1e-10 gives.
TEST(SolverStopping, ToleranceZeroEndsAtTheLastFiniteIterate)
{
    unsigned int const n = 50;
    for (double scale : {1.0, 1e5}) {
        Matrix A = Helmholtz(n, scale);
        CVector b(n);
        cMultSym(A, Exact(n), b, 1);
        CVector const zeros(n, cd(0.0, 0.0));
        for (const char* preconditioner : {"None", "Diagonal"})
            for (Kind kind : {BiCG, QMR, CG}) {
                SCOPED_TRACE(std::string(KindName(kind)) + " " + preconditioner + " scale " + std::to_string(scale));
                Solved const exhaustive = SolveOnce(kind, preconditioner, A, b, zeros, 0.0);
                Solved const usual = SolveOnce(kind, preconditioner, A, b, zeros, 1e-10);
                EXPECT_LT(exhaustive.residual, 1e-12) << exhaustive.report;
                // Its end at an exact zero or a breakdown is the end a tolerance of 0 asks for; its
                // end at the iteration limit is not.
                bool const atLimit = exhaustive.report.find("\nIterations     : 100000\n") != std::string::npos;
                EXPECT_EQ(!atLimit, exhaustive.report.find("CONVERGENCE ACHIEVED") != std::string::npos)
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
