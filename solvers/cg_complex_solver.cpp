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

void CGComplexSolver::Iterate(SparseMatrixType& A, VectorType& b, VectorType& x, bool scaled)
{
    int const threadCount = ThreadCount();
    std::size_t const n = problemSize;
    std::vector<ValueType> r(n, ValueType(0.0, 0.0));
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    Multiply(scaled, A, x, r);
    cDeduct(b, r, threadCount);
    MultiplyConjugate(scaled, A, r, w);
    std::vector<ValueType> p(n);
    cScale(w, 1.0 / cTwoNorm(w, threadCount), p, threadCount);
    double const target = tolerance * rhsNorm;

    for (;;) {
        Multiply(scaled, A, p, w);
        double const t = 1.0 / cTwoNorm(w, threadCount);
        cScaleFirstAndAdd(t, p, x, threadCount);
        cScaleFirstAndAdd(-t, w, r, threadCount);
        MultiplyConjugate(scaled, A, r, w);
        cScaleFirstAndAdd(1.0 / cTwoNorm(w, threadCount), w, p, threadCount);
        residualNorm = std::sqrt(cTwoNorm(r, threadCount));
        if (CountIteration())
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        if (StopIteration(target))
            break;
    }
}

} // namespace Oxlume
