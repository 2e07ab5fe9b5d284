#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <sched.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>

#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
#include "solvers/complex_matrix_operations.h"
#include "solvers/qmr_complex_solver.h"
#include "solvers/thread_team.h"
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
using solvers_test::MakeMatrix;
using solvers_test::Matrix;

namespace {

typedef Vector<cd> CVector;

// The wall-clock seconds vary; everything else of the report is fixed.
std::string WithoutTime(std::string const& text)
{
    return std::regex_replace(text, std::regex("Time spent     : [0-9]+ seconds"), "Time spent     : T seconds");
}

double TrueResidual(Matrix const& A, CVector const& b, CVector const& x)
{
    std::vector<cd> r(b.size());
    cMultSym(A, x, r, 1);
    cDeduct(b, r);
    return std::sqrt(cTwoNorm(r));
}

// A complex symmetric, badly row-scaled shifted Laplacian S^(1/2) T S^(1/2), T = tridiag(-1,
// 2.2 + 0.2i, -1), stored upper triangle with the diagonal entry after the coupling.
Matrix ScaledLaplacian(unsigned int n)
{
    return solvers_test::ScaledTridiagonal(n, 1.0, cd(2.2, 0.2), false);
}

int CountOccurrences(std::string const& text, std::string const& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct SolverCase {
    Kind kind;
    const char* preconditioner;
};

// Readable parameter text in test listings.
void PrintTo(SolverCase const& c, std::ostream* out)
{
    *out << KindName(c.kind) << " " << c.preconditioner;
}

class EverySolver : public ::testing::TestWithParam<SolverCase> {};

} // namespace

// Each solver, plain and scaled, solves a small complex symmetric system to the tolerance, reports
// convergence with the unscaled norms and gives b back.
TEST_P(EverySolver, SolvesComplexSymmetricSystem)
{
    SolverCase const c = GetParam();
    unsigned int const n = 40;
    Matrix A = ScaledLaplacian(n);
    CVector exact(n);
    for (unsigned int i = 0; i < n; ++i)
        exact[i] = cd(std::cos(0.3 * i), std::sin(0.1 * i) - 0.5);
    CVector b(n);
    cMultSym(A, exact, b, 1);
    CVector const bEntry = b;
    CVector x(n, cd(0.0, 0.0));

    boost::shared_ptr<ComplexSolver> solver = MakeSolver(c.kind, 2000, 10, 1e-11, c.preconditioner, 2);
    CoutCapture capture;
    solver->Solve(A, b, x);
    std::string const text = capture.Text();

    // Two threads are asked for; on one processor the solve runs on one, and its header says so.
    std::string const threads = AvailableProcessors() < 2
                                    ? "Threads         : 1 (2 requested, 1 processors available)\n"
                                    : "";
    EXPECT_EQ(text.rfind(std::string("Iterative solver: ") + KindName(c.kind) + "\nPreconditioner  : " +
                             c.preconditioner + "\n" + threads + "\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("--------> CONVERGENCE ACHIEVED <-------- \n"), std::string::npos) << text;
    EXPECT_GT(solver->Iterations(), 0u);
    EXPECT_LT(solver->Iterations(), 2000u);
    for (unsigned int i = 0; i < n; ++i) {
        EXPECT_LT(std::abs(x[i] - exact[i]), 1e-8) << i;
        EXPECT_LT(std::abs(b[i] - bEntry[i]), 1e-12 * std::abs(bEntry[i])) << i;
    }
    // The report shows the true, unscaled residual and right-hand side.
    EXPECT_NEAR(solver->ResidualNorm(), TrueResidual(A, bEntry, x), 1e-12);
    EXPECT_NEAR(solver->RhsNorm(), std::sqrt(cTwoNorm(bEntry)), 1e-12);
    EXPECT_EQ(CountOccurrences(text, "it = "), static_cast<int>(solver->Iterations() / 10));
}

INSTANTIATE_TEST_SUITE_P(Solvers, EverySolver,
                         ::testing::Values(SolverCase{BiCG, "None"}, SolverCase{BiCG, "Diagonal"},
                                           SolverCase{QMR, "None"}, SolverCase{QMR, "Diagonal"},
                                           SolverCase{CG, "None"}, SolverCase{CG, "Diagonal"}),
                         [](::testing::TestParamInfo<SolverCase> const& info) {
                             const char* kind = info.param.kind == BiCG ? "BiCG" : info.param.kind == QMR ? "QMR" : "CG";
                             return std::string(kind) + info.param.preconditioner;
                         });

TEST(SolverReport, ExactTextOfAConvergedSolve)
{
    Matrix A = MakeMatrix({{{0, cd(2.0, 0.0)}}});
    CVector b(1, cd(4.0, 0.0)), x(1, cd(0.0, 0.0));
    BiCGComplexSolver solver(1, 10, 1, 1e-8, String("None"));
    CoutCapture capture;
    solver.Solve(A, b, x);
    EXPECT_EQ(x[0], cd(2.0, 0.0));
    EXPECT_EQ(WithoutTime(capture.Text()), "Iterative solver: Bi-Conjugate Gradient\n"
                                           "Preconditioner  : None\n"
                                           "\n"
                                           "it = 1   res = 0\n"
                                           "\n"
                                           "--------> CONVERGENCE ACHIEVED <-------- \n"
                                           "\n"
                                           "||b||             = 4\n"
                                           "||Ax-b||          = 0\n"
                                           "||Ax-b||/||b||    = 0\n"
                                           "Solver estimation = 0\n"
                                           "\n"
                                           "Max. iterations: 10\n"
                                           "Tolerance      : 1e-08\n"
                                           "Problem size   : 1\n"
                                           "\n"
                                           "Iterations     : 1\n"
                                           "Time spent     : T seconds\n"
                                           "\n");
}

TEST(SolverReport, ZeroRightHandSideEndsBeforeAnyProduct)
{
    for (Kind kind : {BiCG, QMR, CG}) {
        Matrix A = MakeMatrix({{{0, cd(2.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
        CVector b(2, cd(0.0, 0.0)), x = {cd(1.0, 2.0), cd(3.0, 4.0)};
        boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 10, 1, 1e-8, "Diagonal");
        CoutCapture capture;
        solver->Solve(A, b, x);
        EXPECT_EQ(WithoutTime(capture.Text()), std::string("Iterative solver: ") + KindName(kind) +
                                                   "\n"
                                                   "Preconditioner  : Diagonal\n"
                                                   "\n"
                                                   "\n"
                                                   "!!!!!!!!!!!!!!! ||b|| = 0 !!!!!!!!!!!!!!!\n"
                                                   "\n"
                                                   "Max. iterations: 10\n"
                                                   "Tolerance      : 1e-08\n"
                                                   "Problem size   : 2\n"
                                                   "\n"
                                                   "Iterations     : 0\n"
                                                   "Time spent     : T seconds\n"
                                                   "\n");
        EXPECT_EQ(x, (CVector{cd(1.0, 2.0), cd(3.0, 4.0)}));
    }
}

TEST(SolverReport, ConvergedStartVectorIsKept)
{
    for (Kind kind : {BiCG, QMR, CG}) {
        Matrix A = MakeMatrix({{{0, cd(2.0, 0.0)}}, {{1, cd(0.0, 1.0)}}});
        CVector b = {cd(2.0, 0.0), cd(0.0, 2.0)};
        CVector x = {cd(1.0, 0.0), cd(2.0, 1e-9)};
        boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 10, 1, 1e-6, "None");
        CoutCapture capture;
        solver->Solve(A, b, x);
        std::string const text = capture.Text();
        EXPECT_NE(text.find("--------> CONVERGENCE ACHIEVED <-------- \n"), std::string::npos);
        EXPECT_NE(text.find("Iterations     : 0\n"), std::string::npos);
        EXPECT_EQ(text.find("it = "), std::string::npos);
        EXPECT_EQ(x[1], cd(2.0, 1e-9));
        EXPECT_NEAR(solver->Estimation(), 1e-9 / std::sqrt(8.0), 1e-18);
    }
}

// An estimate exactly at the tolerance is converged: no iteration starts and the banner says so.
TEST(SolverReport, EstimateEqualToTheToleranceIsConverged)
{
    for (Kind kind : {BiCG, QMR, CG}) {
        Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}}});
        CVector b(1, cd(1.0, 0.0)), x(1, cd(0.5, 0.0));
        boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 10, 1, 0.5, "None");
        CoutCapture capture;
        solver->Solve(A, b, x);
        std::string const text = capture.Text();
        EXPECT_NE(text.find("\n--------> CONVERGENCE ACHIEVED <-------- \n\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Solver estimation = 0.5\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Iterations     : 0\n"), std::string::npos) << text;
        EXPECT_EQ(x[0], cd(0.5, 0.0)) << KindName(kind);
    }
}

// One-equation systems are solved in exactly one iteration, also when b^T*b is negative.
TEST(SolverIteration, OneByOneSystemsTakeOneIteration)
{
    struct Case {
        cd a, b;
    };
    for (Kind kind : {BiCG, QMR, CG}) {
        for (Case const& c : {Case{cd(1.0, 0.0), cd(0.0, 1.0)}, Case{cd(2.0, 1.0), cd(3.0, 0.0)},
                              Case{cd(-0.5, 4.0), cd(1.0, -2.0)}}) {
            Matrix A = MakeMatrix({{{0, c.a}}});
            CVector b(1, c.b), x(1, cd(0.0, 0.0));
            boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 50, 100, 1e-12, "None");
            CoutCapture capture;
            solver->Solve(A, b, x);
            EXPECT_EQ(solver->Iterations(), 1u) << KindName(kind);
            EXPECT_LT(std::abs(x[0] - c.b / c.a), 1e-14) << KindName(kind);
            EXPECT_NE(capture.Text().find("CONVERGENCE ACHIEVED"), std::string::npos);
        }
    }
}

// A breakdown (a zero divisor of the recurrence) ends the iteration before its step reaches x: x
// keeps the start vector, finite, and the report says that the solve has not converged.
TEST(SolverIteration, BreakdownsKeepTheLastFiniteIterate)
{
    struct Case {
        Kind kind;
        Matrix A;
        CVector b;
    };
    Case const cases[] = {
        // p^T*A*p = 0 in the first bi-conjugate gradient step (r^T*r = 0 when scaled).
        {BiCG, MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(-1.0, 0.0)}}}), {cd(1.0, 0.0), cd(1.0, 0.0)}},
        // v^T*v = 0 for the first Lanczos vector.
        {QMR, MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}}), {cd(1.0, 0.0), cd(0.0, 1.0)}},
        // A singular matrix: A^H*r vanishes while r does not.
        {CG, MakeMatrix({{{0, cd(1.0, 0.0)}, {1, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}}), {cd(1.0, 0.0), cd(-1.0, 0.0)}},
    };
    for (Case c : cases) {
        for (const char* preconditioner : {"None", "Diagonal"}) {
            SCOPED_TRACE(testing::Message() << KindName(c.kind) << " " << preconditioner);
            Matrix A = c.A;
            CVector b = c.b, x(2, cd(0.0, 0.0));
            boost::shared_ptr<ComplexSolver> solver = MakeSolver(c.kind, 20, 1, 1e-8, preconditioner);
            CoutCapture capture;
            solver->Solve(A, b, x);
            std::string const text = capture.Text();
            EXPECT_NE(text.find("\n!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!\n\n||b||             = "), std::string::npos)
                << text;
            EXPECT_TRUE(solver->BrokeDown());
            EXPECT_EQ(0u, solver->Iterations());
            EXPECT_EQ(x, CVector(2, cd(0.0, 0.0)));
            EXPECT_DOUBLE_EQ(solver->RhsNorm(), solver->ResidualNorm());
            EXPECT_DOUBLE_EQ(1.0, solver->Estimation());
        }
    }
}

// The full report of a breakdown: p^T*A*p = 0 in the first step of the bi-conjugate gradient
// iteration on diag(1, -1). The step length 2/0 would be infinite: no iteration is done, and the
// report shows the residual of the start vector.
TEST(SolverReport, ExactTextOfABreakdown)
{
    Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(-1.0, 0.0)}}});
    CVector b = {cd(1.0, 0.0), cd(1.0, 0.0)}, x(2, cd(0.0, 0.0));
    BiCGComplexSolver solver(1, 20, 1, 1e-8, String("None"));
    CoutCapture capture;
    solver.Solve(A, b, x);
    EXPECT_EQ(WithoutTime(capture.Text()), "Iterative solver: Bi-Conjugate Gradient\n"
                                           "Preconditioner  : None\n"
                                           "\n"
                                           "\n"
                                           "!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!\n"
                                           "\n"
                                           "||b||             = 1.41421\n"
                                           "||Ax-b||          = 1.41421\n"
                                           "||Ax-b||/||b||    = 1\n"
                                           "Solver estimation = 1\n"
                                           "\n"
                                           "Max. iterations: 20\n"
                                           "Tolerance      : 1e-08\n"
                                           "Problem size   : 2\n"
                                           "\n"
                                           "Iterations     : 0\n"
                                           "Breakdown      : the next step divides by zero or overflows; the "
                                           "last finite iterate is kept\n"
                                           "Time spent     : T seconds\n"
                                           "\n");
}

// A not-a-number in b passes the zero test, fails the start test and is reported unconverged
// without any iteration.
TEST(SolverIteration, NotANumberRightHandSideIsNotConverged)
{
    for (Kind kind : {BiCG, QMR, CG}) {
        Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
        CVector b = {cd(std::nan(""), 0.0), cd(1.0, 0.0)}, x(2, cd(0.0, 0.0));
        boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 10, 1, 1e-8, "Diagonal");
        CoutCapture capture;
        solver->Solve(A, b, x);
        std::string const text = capture.Text();
        EXPECT_NE(text.find("\n!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!\n\n||b||             = nan\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Iterations     : 0\n"), std::string::npos);
        EXPECT_EQ(x, CVector(2, cd(0.0, 0.0)));
    }
}

// The bi-conjugate gradient breakdown case is solved by the normal-equation iteration at once.
TEST(SolverIteration, ConjugateGradientSolvesIndefiniteDiagonal)
{
    Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(-1.0, 0.0)}}});
    CVector b = {cd(1.0, 0.0), cd(1.0, 0.0)}, x(2, cd(0.0, 0.0));
    CGComplexSolver solver(2, 10, 1, 1e-10, String("None"));
    CoutCapture capture;
    solver.Solve(A, b, x);
    EXPECT_EQ(solver.Iterations(), 1u);
    EXPECT_EQ(x, (CVector{cd(1.0, 0.0), cd(-1.0, 0.0)}));
    // With A = I any start vector reaches b in one iteration.
    Matrix identity = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
    CVector start = {cd(5.0, -1.0), cd(0.0, 3.0)};
    solver.Solve(identity, b, start);
    EXPECT_EQ(solver.Iterations(), 1u);
    EXPECT_LT(std::abs(start[0] - b[0]) + std::abs(start[1] - b[1]), 1e-15);
}

TEST(SolverIteration, ProgressLinesAndIterationLimit)
{
    struct Case {
        unsigned int printInterval, maxIterations;
        int lines;       // expected progress lines
        unsigned int iterations;
    };
    // A system that needs many iterations: the limit decides.
    for (Kind kind : {BiCG, QMR, CG}) {
        for (Case const& c : {Case{1, 5, 5, 5}, Case{2, 5, 2, 5}, Case{70000, 5, 0, 5}, Case{0, 5, 0, 5},
                              Case{3, 0, 0, 1}, Case{1, 0, 1, 1}}) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " interval " << c.printInterval << " max "
                                            << c.maxIterations);
            Matrix A = ScaledLaplacian(60);
            CVector b(60, cd(1.0, 0.5)), x(60, cd(0.0, 0.0));
            boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, c.maxIterations, c.printInterval, 1e-14, "None");
            CoutCapture capture;
            solver->Solve(A, b, x);
            std::string const text = capture.Text();
            EXPECT_EQ(solver->Iterations(), c.iterations);
            EXPECT_EQ(CountOccurrences(text, "it = "), c.lines);
            if (c.printInterval == 1) {
                EXPECT_NE(text.find("\nit = 1   res = "), std::string::npos);
            }
            EXPECT_NE(text.find("!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!"), std::string::npos);
        }
    }
}

// With a progress line after every iteration the quasi-minimal residual estimate is the true
// residual, so the estimation is the reported relative residual.
TEST(SolverIteration, QuasiMinimalResidualProgressUsesTrueResidual)
{
    Matrix A = ScaledLaplacian(30);
    CVector b(30, cd(1.0, -1.0)), x(30, cd(0.0, 0.0));
    QMRComplexSolver solver(1, 200, 1, 1e-10, String("None"));
    CoutCapture capture;
    solver.Solve(A, b, x);
    EXPECT_EQ(solver.Estimation(), solver.ResidualNorm() / solver.RhsNorm());
    EXPECT_LE(solver.Estimation(), 1e-10);
}

// Scaling only with the exact name "Diagonal"; it gives rows without a diagonal entry an explicit
// zero one at their end.
TEST(DiagonalScaling, AddsMissingDiagonalEntriesOnlyWhenSelected)
{
    for (Kind kind : {BiCG, QMR, CG}) {
        for (const char* preconditioner : {"Diagonal", "diagonal", "DIAGONAL", "Jacobi"}) {
            Matrix A = MakeMatrix({{{1, cd(1.0, 0.0)}}, {}, {{2, cd(4.0, 0.0)}}});
            CVector b = {cd(1.0, 0.0), cd(2.0, 0.0), cd(4.0, 0.0)}, x(3, cd(0.0, 0.0));
            boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 10, 1, 1e-10, preconditioner);
            CoutCapture capture;
            solver->Solve(A, b, x);
            EXPECT_NE(capture.Text().find(std::string("Preconditioner  : ") + preconditioner + "\n"),
                      std::string::npos);
            bool const scaled = std::strcmp(preconditioner, "Diagonal") == 0;
            ASSERT_EQ(A.Rows()[0].size(), scaled ? 2u : 1u) << preconditioner;
            EXPECT_EQ(A.Rows()[1].size(), scaled ? 1u : 0u);
            EXPECT_EQ(A.Rows()[2].size(), 1u);
            if (scaled) {
                EXPECT_EQ(A.Rows()[0][1], std::make_pair(0u, cd(0.0, 0.0)));
                EXPECT_EQ(A.Rows()[1][0], std::make_pair(1u, cd(0.0, 0.0)));
            }
            // The swap block and the diagonal 4 are solved either way.
            EXPECT_LT(std::abs(x[0] - cd(2.0, 0.0)) + std::abs(x[1] - cd(1.0, 0.0)) + std::abs(x[2] - cd(1.0, 0.0)),
                      1e-9)
                << KindName(kind) << " " << preconditioner;
        }
    }
}

// A diagonal entry that is not a number is not zero: its factor is 1/sqrt(a_ii), itself not a
// number, where a zero diagonal gets the factor 1.
TEST(DiagonalScaling, NotANumberDiagonalIsNotTakenForZero)
{
    for (Kind kind : {BiCG, QMR, CG}) {
        Matrix A = MakeMatrix({{{0, cd(std::nan(""), 0.0)}}, {{1, cd(0.0, 0.0)}}, {{2, cd(4.0, 0.0)}}});
        boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 10, 1, 1e-10, "Diagonal");
        {
            // A zero right-hand side sets the problem size without any product.
            CVector zero(3, cd(0.0, 0.0)), x(3, cd(0.0, 0.0));
            CoutCapture capture;
            solver->Solve(A, zero, x);
        }
        solver->InitializePrecond(A);
        std::vector<cd> d(3, cd(1.0, 0.0));
        solver->ApplyPrecond(d);
        EXPECT_TRUE(std::isnan(d[0].real()) || std::isnan(d[0].imag())) << KindName(kind) << ": " << d[0];
        EXPECT_EQ(d[1], cd(1.0, 0.0)) << KindName(kind);
        EXPECT_EQ(d[2], cd(0.5, 0.0)) << KindName(kind);
    }
}

class StepResults : public solvers_test::InTempDirectory {};

// Step results hold the unscaled solution of the last progress line.
TEST_F(StepResults, ProgressLinesSaveTheUnscaledSolution)
{
    for (const char* preconditioner : {"None", "Diagonal"}) {
        Matrix A = ScaledLaplacian(12);
        CVector b(12, cd(1.0, 2.0)), x(12, cd(0.0, 0.0));
        BiCGComplexSolver solver(1, 100, 1, 1e-12, String(preconditioner));
        solver.SetWriteStepResult(true);
        CoutCapture capture;
        solver.Solve(A, b, x);
        std::string const text = capture.Text();
        EXPECT_EQ(CountOccurrences(text, "     <Write result in file done>\n"), static_cast<int>(solver.Iterations()));
        std::string const bytes = ReadFile("vector_Xo.dat");
        ASSERT_EQ(bytes.size(), 16u * 12u);
        for (std::size_t i = 0; i < 12; ++i) {
            double re, im;
            std::memcpy(&re, bytes.data() + 16 * i, 8);
            std::memcpy(&im, bytes.data() + 16 * i + 8, 8);
            EXPECT_EQ(cd(re, im), x[i]) << preconditioner << " " << i;
        }
    }
}

TEST(SolverFrame, MismatchedSizesAreRefused)
{
    Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
    CVector b(2, cd(1.0, 0.0)), shortX(1), x(2);
    QMRComplexSolver solver(1, 10, 1, 1e-8, String("None"));
    CoutCapture capture;
    EXPECT_THROW(solver.Solve(A, b, shortX), std::invalid_argument);
    CVector shortB(1, cd(1.0, 0.0)), x1(1);
    EXPECT_THROW(solver.Solve(A, shortB, x1), std::invalid_argument);
    EXPECT_EQ(capture.Text(), "");
}

namespace {

// A banded complex symmetric system with couplings across every thread's rows.
Matrix BandedSystem(unsigned int n)
{
    Matrix A;
    A.Rows().resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        if (i + 1 < n)
            A.Rows()[i].push_back(std::make_pair(i + 1, cd(-1.0, 0.1)));
        if (i % 5 == 0 && i + n / 3 < n)
            A.Rows()[i].push_back(std::make_pair(i + n / 3, cd(0.5, -0.2)));
        A.Rows()[i].push_back(std::make_pair(i, cd(4.0 + (i % 7) * 0.5, 0.3)));
    }
    return A;
}

CVector SmoothRightHandSide(unsigned int n)
{
    CVector b(n);
    for (unsigned int i = 0; i < n; ++i)
        b[i] = cd(std::cos(0.01 * i), 1.0);
    return b;
}

} // namespace

// A solve on several threads repeats bit for bit, report included, and agrees with the one-thread
// solve up to rounding; the system is long enough for every kernel to run on all threads, and its
// far couplings cross every thread's block of rows.
TEST(SolverThreads, RepeatableAndEquivalentToOneThread)
{
    unsigned int const n = 40000;
    Matrix const A = BandedSystem(n);
    CVector const b = SmoothRightHandSide(n);
    for (Kind kind : {BiCG, QMR, CG}) {
        for (const char* preconditioner : {"None", "Diagonal"}) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " " << preconditioner);
            struct Run {
                CVector x;
                std::string text;
                unsigned int iterations;
            };
            auto solve = [&](unsigned int threads) {
                Matrix copy = A;
                CVector rhs = b;
                Run run{CVector(n, cd(0.0, 0.0)), std::string(), 0};
                boost::shared_ptr<ComplexSolver> solver = MakeSolver(kind, 500, 5, 1e-10, preconditioner, threads);
                CoutCapture capture;
                solver->Solve(copy, rhs, run.x);
                run.text = WithoutTime(capture.Text());
                run.iterations = solver->Iterations();
                return run;
            };
            Run const one = solve(1), four = solve(4), again = solve(4);
            EXPECT_NE(one.text.find("CONVERGENCE ACHIEVED"), std::string::npos);
            EXPECT_EQ(four.x, again.x);
            EXPECT_EQ(four.text, again.text);
            EXPECT_LE(std::abs(static_cast<int>(four.iterations) - static_cast<int>(one.iterations)), 1);
            for (unsigned int i = 0; i < n; i += 97)
                EXPECT_LT(std::abs(four.x[i] - one.x[i]), 1e-8) << i;
        }
    }
}

// A solve that may release the matrix packs it in its place: the matrix ends without rows, and the
// solution and the report are those of the solve that keeps it, bit for bit. A zero right-hand
// side ends the solve before the matrix is touched.
TEST(SolverFrame, ReleasedMatrixGivesTheSameSolve)
{
    for (unsigned int n : {300u, 20000u}) {
        for (Kind kind : {BiCG, QMR, CG}) {
            for (const char* preconditioner : {"None", "Diagonal"}) {
                for (unsigned int threads : {1u, 4u}) {
                    SCOPED_TRACE(testing::Message() << n << " " << KindName(kind) << " " << preconditioner << " "
                                                    << threads);
                    auto solve = [&](bool release, std::string& text, std::size_t& rowsAfter) {
                        Matrix A = BandedSystem(n);
                        CVector b = SmoothRightHandSide(n), x(n, cd(0.0, 0.0));
                        boost::shared_ptr<ComplexSolver> solver =
                            MakeSolver(kind, kind == CG ? 40 : 300, 50, 1e-9, preconditioner, threads);
                        solver->SetReleaseMatrix(release);
                        CoutCapture capture;
                        solver->Solve(A, b, x);
                        text = WithoutTime(capture.Text());
                        rowsAfter = A.Rows().size();
                        return x;
                    };
                    std::string kept, released;
                    std::size_t keptRows = 0, releasedRows = 0;
                    CVector const a = solve(false, kept, keptRows), c = solve(true, released, releasedRows);
                    EXPECT_EQ(a, c);
                    EXPECT_EQ(kept, released);
                    EXPECT_EQ(keptRows, n);
                    EXPECT_EQ(releasedRows, 0u);
                }
            }
        }
    }
    Matrix A = BandedSystem(10);
    CVector zero(10, cd(0.0, 0.0)), x(10, cd(1.0, 0.0));
    BiCGComplexSolver solver(2, 10, 1, 1e-9, String("None"));
    solver.SetReleaseMatrix(true);
    CoutCapture capture;
    solver.Solve(A, zero, x);
    EXPECT_EQ(A.Rows().size(), 10u);
    EXPECT_NE(capture.Text().find("||b|| = 0"), std::string::npos);
}

// A thread count above the processors the process may use gives the solve of the usable count,
// bit for bit, and the report says so; the report of a count that fits says nothing.
TEST(SolverThreads, CountCappedByTheUsableProcessors)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    if (CPU_COUNT(&original) < 2)
        GTEST_SKIP() << "needs two processors";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    unsigned int const n = 20000;
    auto solve = [&](unsigned int threads, std::string& text) {
        Matrix A = BandedSystem(n);
        CVector b = SmoothRightHandSide(n), x(n, cd(0.0, 0.0));
        BiCGComplexSolver solver(threads, 300, 50, 1e-9, String("Diagonal"));
        CoutCapture capture;
        solver.Solve(A, b, x);
        text = WithoutTime(capture.Text());
        return x;
    };
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    std::string eight, twoText, oneText;
    CVector const capped = solve(8, eight), usable = solve(2, twoText);
    solve(1, oneText);
    sched_setaffinity(0, sizeof(original), &original);
    EXPECT_EQ(capped, usable);
    std::string const line = "Threads         : 2 (8 requested, 2 processors available)\n";
    std::size_t const at = eight.find(line);
    ASSERT_NE(at, std::string::npos) << eight;
    EXPECT_EQ(std::string(eight).erase(at, line.size()), twoText);
    EXPECT_EQ(twoText.find("Threads "), std::string::npos);
    EXPECT_EQ(oneText.find("Threads "), std::string::npos);
}

// The scaled solve of a matrix with an entry stored below the diagonal: A = [[4, 1], [1, 9]] with
// the 1 stored at (1, 0) is the symmetric matrix, and two iterations solve the 2 x 2 system.
TEST(DiagonalScaling, EntryStoredBelowTheDiagonal)
{
    for (unsigned int threads : {1u, 4u}) {
        Matrix A = MakeMatrix({{{0, cd(4.0, 0.0)}}, {{1, cd(9.0, 0.0)}, {0, cd(1.0, 0.0)}}});
        CVector b = {cd(5.0, 0.0), cd(10.0, 0.0)}, x(2, cd(0.0, 0.0));
        BiCGComplexSolver solver(threads, 50, 100, 1e-10, String("Diagonal"));
        CoutCapture capture;
        solver.Solve(A, b, x);
        EXPECT_LE(solver.Iterations(), 2u) << threads;
        EXPECT_NE(capture.Text().find("CONVERGENCE ACHIEVED"), std::string::npos);
        EXPECT_LT(std::abs(x[0] - cd(1.0, 0.0)) + std::abs(x[1] - cd(1.0, 0.0)), 1e-12);
    }
}
