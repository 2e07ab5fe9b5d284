#include "solvers/bicg_complex_solver.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

namespace Oxlume {

void BiCGComplexSolver::Solve(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    if (!StartSolve("Bi-Conjugate Gradient", A, b, x))
        return;
    if (UseDiagonalScaling())
        Solve_PrecondBiCG(A, b, x);
    else
        Solve_BiCG(A, b, x);
}

void BiCGComplexSolver::Solve_BiCG(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    Iterate<false>(A, b, x);
    estimation = residualNorm / rhsNorm;
    residualNorm = TrueResidualNorm(A, b, x);
    FinishSolver();
}

void BiCGComplexSolver::Solve_PrecondBiCG(SparseMatrixType& A, VectorType& b, VectorType& x)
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
void BiCGComplexSolver::Iterate(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    auto multiply = [&](std::vector<ValueType> const& in, std::vector<ValueType>& out) {
        if (Scaled)
            PrecondMultSym(A, in, out);
        else
            cMultSym(A, in, out, static_cast<int>(threads));
    };
    // The solution as the user sees it, for the step-result file.
    auto unscaled = [&]() -> std::vector<ValueType> const& {
        if (!Scaled)
            return x;
        for (unsigned int i = 0; i < problemSize; ++i)
            workVector[i] = x[i] * diagonalScaling[i];
        return workVector;
    };

    std::vector<ValueType> w(problemSize, ValueType(0.0, 0.0));
    multiply(x, w);
    cDeduct(b, w);
    std::vector<ValueType> r(w);
    std::vector<ValueType> p(r);
    ValueType rho = cDot(r, r);
    double const target = tolerance * rhsNorm;

    for (;;) {
        multiply(p, w);
        ValueType const sigma = cDot(w, p);
        ValueType const alpha = rho / sigma;
        cScaleFirstAndAdd(alpha, p, x);
        cScaleFirstAndAdd(-alpha, w, r);
        ValueType const beta = cDot(r, r) / rho;
        cScaleSecondAndAdd(r, beta, p);
        rho = rho * beta;
        residualNorm = std::sqrt(cTwoNorm(r));
        if (CountIteration())
            PrintProgressLine(residualNorm, unscaled());
        if (StopIteration(target))
            break;
    }
}

} // namespace Oxlume
