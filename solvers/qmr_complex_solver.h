#ifndef OXLUME_QMR_COMPLEX_SOLVER_H
#define OXLUME_QMR_COMPLEX_SOLVER_H

#include "solvers/complex_solver.h"

namespace Oxlume {

// Quasi-minimal residual method specialised to complex symmetric matrices: the symmetric Lanczos
// process with coupled two-term recurrences and unconjugated inner products, without look-ahead
// and without a residual vector. Progress and stopping use the quasi-minimal residual bound,
// replaced by the true residual at every progress line. No breakdown is detected.
class QMRComplexSolver : public ComplexSolver {
public:
    QMRComplexSolver(unsigned int threads, unsigned int maxIterations, unsigned int printInterval,
                     double tolerance, String const& preconditioner)
        : ComplexSolver(threads, maxIterations, printInterval, tolerance, preconditioner)
    {
    }

    void Solve(SparseMatrixType& A, VectorType& b, VectorType& x) override;

    void Solve_QMR(SparseMatrixType& A, VectorType& b, VectorType& x);
    void Solve_PrecondQMR(SparseMatrixType& A, VectorType& b, VectorType& x);

    void InitializePrecond(SparseMatrixType& A) { InitializeScaling(A, diagonalScaling, workVector); }
    void ApplyPrecond(std::vector<ValueType>& v) { ApplyScaling(diagonalScaling, v); }
    void ApplyInversePrecond(std::vector<ValueType>& v) { ApplyInverseScaling(diagonalScaling, v); }
    void PrecondMultSym(SparseMatrixType const& A, std::vector<ValueType> const& x, std::vector<ValueType>& y)
    {
        ScaledMultSym(A, diagonalScaling, workVector, x, y);
    }

private:
    template <bool Scaled>
    void Iterate(SparseMatrixType& A, VectorType& b, VectorType& x);

    VectorType workVector;
    std::vector<ValueType> diagonalScaling;
};

} // namespace Oxlume

#endif
