#include "solvers/cg_complex_solver.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

namespace Oxlume {

void CGComplexSolver::Solve(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    if (!StartSolve("Conjugate Gradient", A, b, x))
        return;
    if (UseDiagonalScaling())
        Solve_PrecondCG(A, b, x);
    else
        Solve_CG(A, b, x);
}

void CGComplexSolver::Solve_CG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    Iterate<false>(A, b, x);
    estimation = residualNorm / rhsNorm;
    residualNorm = TrueResidualNorm(A, b, x);
    FinishSolver();
}

void CGComplexSolver::Solve_PrecondCG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    // Iterate on (D*A*D)*y = D*b with y = x/d, then return to x and b.
    InitializePrecond(A);
    ApplyInversePrecond(x);
    ApplyPrecond(b);
    rhsNorm = std::sqrt(cTwoNorm(b));
    Iterate<true>(A, b, x);
    estimation = residualNorm / rhsNorm;
    ApplyPrecond(x);
    ApplyInversePrecond(b);
    residualNorm = TrueResidualNorm(A, b, x);
    rhsNorm = std::sqrt(cTwoNorm(b));
    FinishSolver();
}

template <bool Scaled>
void CGComplexSolver::Iterate(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    auto multiply = [&](std::vector<ValueType> const& in, std::vector<ValueType>& out) {
        if (Scaled)
            PrecondMultSym(A, in, out);
        else
            cMultSym(A, in, out, static_cast<int>(threads));
    };
    auto multiplyConjugate = [&](std::vector<ValueType> const& in, std::vector<ValueType>& out) {
        if (Scaled)
            PrecondConjgMultSym(A, in, out);
        else
            cConjgMultSym(A, in, out, static_cast<int>(threads));
    };
    auto unscaled = [&]() -> std::vector<ValueType> const& {
        if (!Scaled)
            return x;
        for (unsigned int i = 0; i < problemSize; ++i)
            workVector[i] = x[i] * diagonalScaling[i];
        return workVector;
    };

    std::size_t const n = problemSize;
    std::vector<ValueType> r(n, ValueType(0.0, 0.0));
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    multiply(x, r);
    cDeduct(b, r);
    multiplyConjugate(r, w);
    std::vector<ValueType> p(n);
    double const start = 1.0 / cTwoNorm(w);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = w[i] * start;
    double const target = tolerance * rhsNorm;

    for (;;) {
        multiply(p, w);
        double const t = 1.0 / cTwoNorm(w);
        cScaleFirstAndAdd(t, p, x);
        cScaleFirstAndAdd(-t, w, r);
        multiplyConjugate(r, w);
        cScaleFirstAndAdd(1.0 / cTwoNorm(w), w, p);
        residualNorm = std::sqrt(cTwoNorm(r));
        if (CountIteration())
            PrintProgressLine(residualNorm, unscaled());
        if (StopIteration(target))
            break;
    }
}

} // namespace Oxlume
