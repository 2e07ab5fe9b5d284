#ifndef OXLUME_COMPLEX_MATRIX_OPERATIONS_H
#define OXLUME_COMPLEX_MATRIX_OPERATIONS_H

// Vector and sparse-matrix arithmetic of the complex iterative solvers.
//
// The system matrix is complex symmetric and only its upper triangle is stored (column not below
// row); the two symmetric products rebuild the lower triangle on the fly. They are the only
// multi-threaded code of the program. All other kernels run on the calling thread, in index order.
//
// Vector kernels that write a second vector run over the length of the FIRST vector argument;
// the caller makes sure the second one is at least as long.

#include <complex>
#include <vector>

#include "core/csr_matrix.h"

namespace Oxlume {

typedef std::complex<double> ComplexType;
typedef std::vector<ComplexType> ComplexVectorType;
typedef CSRMatrix<ComplexType> ComplexSparseMatrixType;

// y := A*x for the complex symmetric A read from its stored upper triangle. y is set to zero over
// its whole length first and is never resized; it must hold at least n entries and more than the
// largest column index, x at least n entries. Runs on `threads` threads (at least one).
// For a given thread count the result does not depend on thread timing.
// Raises std::invalid_argument when x or y is shorter than the row count and std::out_of_range
// when a stored column lies outside x or y.
void cMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
              int threads);

// y := conj(A)*x, every stored value conjugated: for the symmetric A this is A^H * x.
void cConjgMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                   int threads);

// Squared Euclidean norm: sum of |x_i|^2 (the modulus squared). Callers take the root themselves.
double cTwoNorm(ComplexVectorType const& x);

// Unconjugated bilinear form: sum of x_i*y_i over the length of x.
ComplexType cDot(ComplexVectorType const& x, ComplexVectorType const& y);

// Conjugated dot product: sum of x_i*conj(y_i) over the length of x.
ComplexType cConjgDot(ComplexVectorType const& x, ComplexVectorType const& y);

// y_i := x_i + y_i.
void cAdd(ComplexVectorType const& x, ComplexVectorType& y);

// y_i := x_i - y_i: the SECOND argument receives first minus second.
void cDeduct(ComplexVectorType const& x, ComplexVectorType& y);

// y_i := s*x_i + y_i.
void cScaleFirstAndAdd(ComplexType const& s, ComplexVectorType const& x, ComplexVectorType& y);
void cScaleFirstAndAdd(double s, ComplexVectorType const& x, ComplexVectorType& y);

// y_i := x_i + s*y_i.
void cScaleSecondAndAdd(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y);

// y_i := s*x_i + t*y_i.
void cScaleAndAdd(ComplexType const& s, ComplexVectorType const& x, double t, ComplexVectorType& y);

// Products with the stored entries only, without mirroring (kept for completeness; the solvers
// use the symmetric products). They need y at least n long (cMult, cConjgMult) or longer than the
// largest column (the transposed forms), and raise std::invalid_argument / std::out_of_range
// otherwise.
// y_i := sum over the entries (c, a) of row i of a*x_c.
void cMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y);
// As cMult with conj(a).
void cConjgMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y);
// y := 0, then y_c += a*x_i for every entry (c, a) of every row i.
void cTransposeMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y);
// As cTransposeMult with conj(a).
void cTransposeConjgMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x,
                         ComplexVectorType& y);

} // namespace Oxlume

#endif
