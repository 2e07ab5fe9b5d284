#ifndef OXLUME_CG_COMPLEX_SOLVER_H
#define OXLUME_CG_COMPLEX_SOLVER_H

#include "solvers/complex_solver.h"

namespace Oxlume {

// Conjugate gradient method on the normal equations A^H*A*x = A^H*b (residual-minimising form).
// Each iteration takes one product with A and one with A^H, which for the symmetric system matrix
// is the product with the conjugated matrix. The search direction is kept divided by ||A^H*r||^2,
// so both step lengths are reciprocals of squared norms. The residual is updated recursively.
class CGComplexSolver : public ComplexSolver {
public:
    CGComplexSolver(unsigned int threads, unsigned int maxIterations, unsigned int printInterval,
                    double tolerance, String const& preconditioner)
        : ComplexSolver(threads, maxIterations, printInterval, tolerance, preconditioner)
    {
    }

    void Solve(SparseMatrixType& A, VectorType& b, VectorType& x) override;

    void Solve_CG(SparseMatrixType& A, VectorType& b, VectorType& x);
    void Solve_PrecondCG(SparseMatrixType& A, VectorType& b, VectorType& x);

protected:
    void Iterate(VectorType& b, VectorType& x, bool scaled) override;
};

} // namespace Oxlume

#endif
