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

void QMRComplexSolver::Iterate(VectorType& b, VectorType& x, bool scaled)
{
    int const threadCount = ThreadCount();
    std::size_t const n = problemSize;
    std::vector<ValueType> w(n, ValueType(0.0, 0.0));
    Multiply(scaled, x, w);
    cDeduct(b, w, threadCount);
    double rho = std::sqrt(cTwoNorm(w, threadCount));

    std::vector<ValueType> v(n);
    // v := w/rho, with delta = v^T*v for the first step.
    ValueType delta = cScaleAndDot(w, 1.0 / rho, v, threadCount);
    std::vector<ValueType> p(n, ValueType(0.0, 0.0));
    std::vector<ValueType> d(n, ValueType(0.0, 0.0));

    ValueType epsilon(1.0, 0.0);
    ValueType eta(-1.0, 0.0);
    double thetaPrevious = 1.0;
    double cPrevious = 1.0;
    residualNorm = rho;
    double const target = tolerance * rhsNorm;

    // The recurrence divides by delta = v^T*v, by epsilon = p^T*A*p and by beta. delta and epsilon
    // can vanish for complex vectors that do not: the iteration then stops at a breakdown before the
    // step reaches x, and keeps the last finite iterate, which the caller judges by its true
    // residual.
    for (;;) {
        if (!IsNonZeroFinite(delta)) {
            brokeDown = true;
            break;
        }
        cScaleSecondAndAdd(v, -(rho * delta) / epsilon, p, threadCount);
        Multiply(scaled, p, w);
        epsilon = cDot(p, w, threadCount);
        ValueType const beta = epsilon / delta;
        if (!IsNonZeroFinite(epsilon) || !IsNonZeroFinite(beta)) {
            brokeDown = true;
            break;
        }
        double const betaModulus = std::abs(beta);
        // v := w - beta*v, with its norm.
        double const rhoNext = std::sqrt(cScaleSecondAndAddAndNorm(w, -beta, v, threadCount));
        double const theta = rhoNext / (cPrevious * betaModulus);
        double const c = 1.0 / std::sqrt(1.0 + theta * theta);
        eta = (-eta) * ((c * rho * c) / (cPrevious * beta * cPrevious));
        if (!IsFinite(eta)) {
            brokeDown = true;
            break;
        }
        double const thetaC = thetaPrevious * c;
        // d := eta*p + (theta_prev*c)^2*d, x := x + d and v := v/rhoNext, with delta = v^T*v of
        // the next step.
        delta = cScaleAndAddTwiceAndScale(eta, p, thetaC * thetaC, d, x, 1.0 / rhoNext, v, threadCount);

        bool const due = CountIteration();
        double const k = static_cast<double>(iterations);
        residualNorm = std::sqrt(1.0 + 1.0 / k) * residualNorm * std::abs((beta / betaModulus) * theta * c);
        if (due) {
            // The progress line shows the true residual, from which the estimate continues.
            Multiply(scaled, x, w);
            cDeduct(b, w, threadCount);
            residualNorm = std::sqrt(cTwoNorm(w, threadCount));
            PrintProgressLine(residualNorm, UnscaledSolution(scaled, x));
        }
        if (StopIteration(target) || NoMoreProgress(b, x, scaled))
            break;
        rho = rhoNext;
        thetaPrevious = theta;
        cPrevious = c;
    }
}

} // namespace Oxlume
