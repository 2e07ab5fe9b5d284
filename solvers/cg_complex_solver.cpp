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
    std::size_t const n = problemSize;
    std::vector<ValueType> r(n, ValueType(0.0, 0.0));
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    Multiply(scaled, A, x, r);
    cDeduct(b, r);
    MultiplyConjugate(scaled, A, r, w);
    std::vector<ValueType> p(n);
    double const start = 1.0 / cTwoNorm(w);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = w[i] * start;
    double const target = tolerance * rhsNorm;

    for (;;) {
        Multiply(scaled, A, p, w);
        double const t = 1.0 / cTwoNorm(w);
        cScaleFirstAndAdd(t, p, x);
        cScaleFirstAndAdd(-t, w, r);
        MultiplyConjugate(scaled, A, r, w);
        cScaleFirstAndAdd(1.0 / cTwoNorm(w), w, p);
        residualNorm = std::sqrt(cTwoNorm(r));
        if (CountIteration())
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        if (StopIteration(target))
            break;
    }
}

} // namespace Oxlume
