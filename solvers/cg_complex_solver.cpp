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
    std::vector<ValueType> p(n);
    cScale(w, 1.0 / cTwoNorm(w, threadCount), p, threadCount);
    double const target = tolerance * rhsNorm;

    for (;;) {
        Multiply(scaled, p, w);
        double const t = 1.0 / cTwoNorm(w, threadCount);
        // x := x + t*p and r := r - t*w in one pass.
        cScaleFirstAndAddTwice(t, p, x, -t, w, r, threadCount);
        Multiply(scaled, r, w, true);
        // p := p + w/||w||^2, with ||r||^2 in the same pass.
        double const residualSquare = cScaleFirstAndAddAndNorm(1.0 / cTwoNorm(w, threadCount), w, p, r, threadCount);
        residualNorm = std::sqrt(residualSquare);
        if (CountIteration())
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        if (StopIteration(target))
            break;
    }
}

} // namespace Oxlume
