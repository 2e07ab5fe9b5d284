#include "solvers/qmr_complex_solver.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

namespace Oxlume {

void QMRComplexSolver::Solve(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    if (!StartSolve("Quasi-Minimal Residual", A, b, x))
        return;
    if (UseDiagonalScaling())
        Solve_PrecondQMR(A, b, x);
    else
        Solve_QMR(A, b, x);
}

void QMRComplexSolver::Solve_QMR(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    Iterate<false>(A, b, x);
    estimation = residualNorm / rhsNorm;
    residualNorm = TrueResidualNorm(A, b, x);
    FinishSolver();
}

void QMRComplexSolver::Solve_PrecondQMR(SparseMatrixType& A, VectorType& b, VectorType& x)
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
void QMRComplexSolver::Iterate(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    auto multiply = [&](std::vector<ValueType> const& in, std::vector<ValueType>& out) {
        if (Scaled)
            PrecondMultSym(A, in, out);
        else
            cMultSym(A, in, out, static_cast<int>(threads));
    };
    auto unscaled = [&]() -> std::vector<ValueType> const& {
        if (!Scaled)
            return x;
        for (unsigned int i = 0; i < problemSize; ++i)
            workVector[i] = x[i] * diagonalScaling[i];
        return workVector;
    };

    std::size_t const n = problemSize;
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    multiply(x, w);
    cDeduct(b, w);
    double rho = std::sqrt(cTwoNorm(w));

    std::vector<ValueType> v(n);
    double const inverseRho = 1.0 / rho;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = w[i] * inverseRho;
    std::vector<ValueType> p(n, ValueType(0.0, 0.0));
    std::vector<ValueType> d(n, ValueType(0.0, 0.0));

    ValueType epsilon(1.0, 0.0);
    ValueType eta(-1.0, 0.0);
    double thetaPrevious = 1.0;
    double cPrevious = 1.0;
    residualNorm = rho;
    double const target = tolerance * rhsNorm;

    for (;;) {
        ValueType const delta = cDot(v, v);
        cScaleSecondAndAdd(v, -(rho * delta) / epsilon, p);
        multiply(p, w);
        epsilon = cDot(p, w);
        ValueType const beta = epsilon / delta;
        double const betaModulus = std::abs(beta);
        cScaleSecondAndAdd(w, -beta, v);
        double const rhoNext = std::sqrt(cTwoNorm(v));
        double const theta = rhoNext / (cPrevious * betaModulus);
        double const c = 1.0 / std::sqrt(1.0 + theta * theta);
        eta = (-eta) * ((c * rho * c) / (cPrevious * beta * cPrevious));
        double const thetaC = thetaPrevious * c;
        cScaleAndAdd(eta, p, thetaC * thetaC, d);
        cAdd(d, x);
        double const inverseRhoNext = 1.0 / rhoNext;
        for (std::size_t i = 0; i < n; ++i)
            v[i] = v[i] * inverseRhoNext;

        bool const due = CountIteration();
        double const k = static_cast<double>(iterations);
        residualNorm = std::sqrt(1.0 + 1.0 / k) * residualNorm * std::abs((beta / betaModulus) * theta * c);
        if (due) {
            // The progress line shows the true residual, from which the estimate continues.
            multiply(x, w);
            cDeduct(b, w);
            residualNorm = std::sqrt(cTwoNorm(w));
            PrintProgressLine(residualNorm, unscaled());
        }
        if (StopIteration(target))
            break;
        rho = rhoNext;
        thetaPrevious = theta;
        cPrevious = c;
    }
}

} // namespace Oxlume
