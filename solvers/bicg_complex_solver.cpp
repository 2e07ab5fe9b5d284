#include "solvers/bicg_complex_solver.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

namespace Oxlume {

void BiCGComplexSolver::Solve(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveIteratively("Bi-Conjugate Gradient", A, b, x);
}

void BiCGComplexSolver::Solve_BiCG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveUnscaled(A, b, x);
}

void BiCGComplexSolver::Solve_PrecondBiCG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveScaled(A, b, x);
}

void BiCGComplexSolver::Iterate(VectorType& b, VectorType& x, bool scaled)
{
    int const threadCount = ThreadCount();
    std::vector<ValueType> w(problemSize, ValueType(0.0, 0.0));
    Multiply(scaled, x, w);
    cDeduct(b, w, threadCount);
    std::vector<ValueType> r(w);
    std::vector<ValueType> p(r);
    ValueType rho = cDot(r, r, threadCount);
    double const target = tolerance * rhsNorm;
    // The residual of the system iterated on, kept should the first step break down.
    residualNorm = std::sqrt(cTwoNorm(r, threadCount));

    // The recurrence divides by rho = r^T*r and by sigma = p^T*A*p. Either can vanish for a complex
    // residual that does not, and both underflow once the residual comes near the smallest numbers
    // (the estimate of a tolerance of 0 may get that far): the iteration then stops at a breakdown
    // and keeps the last finite iterate, which the caller judges by its true residual.
    for (;;) {
        if (!IsNonZeroFinite(rho)) {
            brokeDown = true;
            break;
        }
        Multiply(scaled, p, w);
        ValueType const sigma = cDot(w, p, threadCount);
        ValueType const alpha = rho / sigma;
        if (!IsNonZeroFinite(sigma) || !IsNonZeroFinite(alpha)) {
            brokeDown = true;
            break;
        }
        // x := x + alpha*p and r := r - alpha*w, with r^T*r and ||r||^2 of the new r, in one pass.
        SquaresAndNorm const sums = cScaleFirstAndAddTwice(alpha, p, x, -alpha, w, r, threadCount);
        residualNorm = std::sqrt(sums.norm);
        if (CountIteration())
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        // A residual that overflowed carries no direction any more.
        if (!std::isfinite(residualNorm)) {
            brokeDown = true;
            break;
        }
        if (StopIteration(target) || NoMoreProgress(b, x, scaled))
            break;
        ValueType const beta = sums.squares / rho;
        cScaleSecondAndAdd(r, beta, p, threadCount);
        rho = rho * beta;
    }
}

} // namespace Oxlume
