#include "solvers/cg_complex_solver.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

namespace Oxlume {

void CGComplexSolver::Solve(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveIteratively("Conjugate Gradient", A, b, x);
}

void CGComplexSolver::Solve_CG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveUnscaled(A, b, x);
}

void CGComplexSolver::Solve_PrecondCG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveScaled(A, b, x);
}

void CGComplexSolver::Iterate(VectorType& b, VectorType& x, bool scaled)
{
    int const threadCount = ThreadCount();
    std::size_t const n = problemSize;
    std::vector<ValueType> r(n, ValueType(0.0, 0.0));
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    Multiply(scaled, x, r);
    cDeduct(b, r, threadCount);
    Multiply(scaled, r, w, true);
    // The residual of the system iterated on, kept should the first step break down.
    residualNorm = std::sqrt(cTwoNorm(r, threadCount));
    double const target = tolerance * rhsNorm;
    // Both step factors are reciprocals of squared norms, of A^H*r and of A*p. A norm that is 0
    // (A^H*r = 0 for a singular A, or a norm that underflows once the residual comes near the
    // smallest numbers, which the estimate of a tolerance of 0 may reach) or not finite gives no
    // usable factor: the iteration then stops at a breakdown and keeps the last finite iterate,
    // which the caller judges by its true residual.
    double scale = 1.0 / cTwoNorm(w, threadCount);
    if (!IsNonZeroFinite(scale)) {
        brokeDown = true;
        return;
    }
    std::vector<ValueType> p(n);
    cScale(w, scale, p, threadCount);

    for (;;) {
        Multiply(scaled, p, w);
        double const t = 1.0 / cTwoNorm(w, threadCount);
        if (!IsNonZeroFinite(t)) {
            brokeDown = true;
            break;
        }
        // x := x + t*p and r := r - t*w in one pass.
        cScaleFirstAndAddTwice(t, p, x, -t, w, r, threadCount);
        Multiply(scaled, r, w, true);
        scale = 1.0 / cTwoNorm(w, threadCount);
        bool const usable = IsNonZeroFinite(scale);
        // p := p + w/||w||^2, with ||r||^2 in the same pass.
        double const residualSquare =
            usable ? cScaleFirstAndAddAndNorm(scale, w, p, r, threadCount) : cTwoNorm(r, threadCount);
        residualNorm = std::sqrt(residualSquare);
        if (CountIteration())
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        if (!std::isfinite(residualNorm)) {
            brokeDown = true;
            break;
        }
        if (StopIteration(target) || NoMoreProgress(b, x, scaled))
            break;
        if (!usable) {
            brokeDown = true;
            break;
        }
    }
}

} // namespace Oxlume
