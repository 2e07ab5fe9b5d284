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

protected:
    void Iterate(VectorType& b, VectorType& x, bool scaled) override;
};

} // namespace Oxlume

#endif
