// The solver report's verdict follows the true residual as well as the iteration's estimate: a
// solve whose recursive residual has drifted from the true one is not converged.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <string>

#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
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
