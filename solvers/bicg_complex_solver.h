#ifndef OXLUME_BICG_COMPLEX_SOLVER_H
#define OXLUME_BICG_COMPLEX_SOLVER_H

#include "solvers/complex_solver.h"

namespace Oxlume {

// Bi-conjugate gradient method for complex symmetric matrices in its conjugate orthogonal form:
// one residual, one direction, every inner product the unconjugated bilinear form x^T*y. The
// residual is updated recursively and its norm drives the progress lines and the stopping test.
// A step that would divide by zero or by a non-finite number (r^T*r or p^T*A*p zero, underflowed or
// not finite), or a residual that overflows, ends the iteration at a breakdown (BrokeDown) with the
// last finite iterate, which the caller judges by its true residual.
class BiCGComplexSolver : public ComplexSolver {
public:
    BiCGComplexSolver(unsigned int threads, unsigned int maxIterations, unsigned int printInterval,
                      double tolerance, String const& preconditioner)
        : ComplexSolver(threads, maxIterations, printInterval, tolerance, preconditioner)
    {
    }

    void Solve(SparseMatrixType& A, VectorType& b, VectorType& x) override;

    void Solve_BiCG(SparseMatrixType& A, VectorType& b, VectorType& x);
    void Solve_PrecondBiCG(SparseMatrixType& A, VectorType& b, VectorType& x);

protected:
    void Iterate(VectorType& b, VectorType& x, bool scaled) override;
};

} // namespace Oxlume

#endif
