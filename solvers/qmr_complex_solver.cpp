#include "solvers/qmr_complex_solver.h"

#include <cmath>

#include "solvers/complex_matrix_operations.h"

namespace Oxlume {

void QMRComplexSolver::Solve(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveIteratively("Quasi-Minimal Residual", A, b, x);
}

void QMRComplexSolver::Solve_QMR(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveUnscaled(A, b, x);
}

void QMRComplexSolver::Solve_PrecondQMR(SparseMatrixType& A, VectorType& b, VectorType& x)
{
    SolveScaled(A, b, x);
}

void QMRComplexSolver::Iterate(SparseMatrixType& A, VectorType& b, VectorType& x, bool scaled)
{
    std::size_t const n = problemSize;
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    Multiply(scaled, A, x, w);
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
        Multiply(scaled, A, p, w);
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
            Multiply(scaled, A, x, w);
            cDeduct(b, w);
            residualNorm = std::sqrt(cTwoNorm(w));
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        }
        if (StopIteration(target))
            break;
        rho = rhoNext;
        thetaPrevious = theta;
        cPrevious = c;
    }
}

} // namespace Oxlume
