#ifndef OXLUME_QMR_COMPLEX_SOLVER_H
#define OXLUME_QMR_COMPLEX_SOLVER_H

#include "solvers/complex_solver.h"

namespace Oxlume {

// Quasi-minimal residual method specialised to complex symmetric matrices: the symmetric Lanczos
// process with coupled two-term recurrences and unconjugated inner products, without look-ahead
// and without a residual vector. Progress and stopping use the quasi-minimal residual bound,
// replaced by the true residual at every progress line. A step that would divide by zero or by a
// non-finite number (v^T*v, p^T*A*p or their ratio zero, underflowed or not finite), or a
// coefficient that is not finite, ends the iteration at a breakdown (BrokeDown) before the step
// reaches x; the last finite iterate is kept and the caller judges it by its true residual.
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
