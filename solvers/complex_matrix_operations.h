#ifndef OXLUME_COMPLEX_MATRIX_OPERATIONS_H
#define OXLUME_COMPLEX_MATRIX_OPERATIONS_H

// Vector and sparse-matrix arithmetic of the complex iterative solvers.
//
// The system matrix is complex symmetric and only its upper triangle is stored (column not below
// row); the two symmetric products rebuild the lower triangle on the fly.
//
// Every kernel that takes a thread count T splits its index range into parts fixed by the length
// and T alone (one part on one thread, four per thread otherwise) and runs them on T threads: on
// the solve's team when called from a solve (see thread_team.h), else on a parallel region of its
// own. A sum is formed part by part in index order and the part sums are then added in part order,
// so a kernel gives the same bits on every run with the same thread count, whichever thread runs a
// part, and on one thread the same bits as the plain loop in index order. Short vectors are left to
// the calling thread, which runs the same parts one after another. The forms without a thread
// count run on the calling thread. The kernels are called from one thread at a time.
//
// Vector kernels that write a second vector run over the length of the FIRST vector argument;
// the caller makes sure the second one is at least as long.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/csr_matrix.h"
#include "solvers/packed_symmetric_matrix.h"

namespace Oxlume {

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

// The same kernels on `threads` threads.
double cTwoNorm(ComplexVectorType const& x, int threads);
ComplexType cDot(ComplexVectorType const& x, ComplexVectorType const& y, int threads);
void cAdd(ComplexVectorType const& x, ComplexVectorType& y, int threads);
void cDeduct(ComplexVectorType const& x, ComplexVectorType& y, int threads);
void cScaleFirstAndAdd(ComplexType const& s, ComplexVectorType const& x, ComplexVectorType& y, int threads);
void cScaleFirstAndAdd(double s, ComplexVectorType const& x, ComplexVectorType& y, int threads);
void cScaleSecondAndAdd(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y, int threads);
void cScaleAndAdd(ComplexType const& s, ComplexVectorType const& x, double t, ComplexVectorType& y, int threads);

// y_i := x_i*s (both parts of x_i scaled by the real s), over the length of x; y may be x.
void cScale(ComplexVectorType const& x, double s, ComplexVectorType& y, int threads);
// Elementwise with the first d.size() entries of v: v_i := d_i*v_i, and v_i := v_i/d_i.
void cMultiplyEach(std::vector<ComplexType> const& d, ComplexVectorType& v, int threads);
void cDivideEach(std::vector<ComplexType> const& d, ComplexVectorType& v, int threads);
// y_i := x_i*d_i over the length of d.
void cMultiplyEach(ComplexVectorType const& x, std::vector<ComplexType> const& d, ComplexVectorType& y, int threads);

// Fused passes of the iterations, on `threads` threads, over the length of the first vector
// argument: one pass where the separate kernels would take several, with the same result bits.
struct SquaresAndNorm {
    ComplexType squares; // sum of r_i*r_i, as cDot(r, r)
    double norm;         // sum of |r_i|^2, as cTwoNorm(r)
};
// x_i := s*p_i + x_i and r_i := t*w_i + r_i; returns the sums of the new r.
SquaresAndNorm cScaleFirstAndAddTwice(ComplexType const& s, ComplexVectorType const& p, ComplexVectorType& x,
                                      ComplexType const& t, ComplexVectorType const& w, ComplexVectorType& r,
                                      int threads);
// The same with real scalars, without the sums.
void cScaleFirstAndAddTwice(double s, ComplexVectorType const& p, ComplexVectorType& x, double t,
                            ComplexVectorType const& w, ComplexVectorType& r, int threads);
// y_i := s*x_i + y_i; returns cTwoNorm(z) of a third vector z as long as x.
double cScaleFirstAndAddAndNorm(double s, ComplexVectorType const& x, ComplexVectorType& y,
                                ComplexVectorType const& z, int threads);
// y_i := x_i + s*y_i; returns cTwoNorm of the new y.
double cScaleSecondAndAddAndNorm(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y,
                                 int threads);
// y_i := x_i*s; returns cDot(y, y) of the new y (y may be x).
ComplexType cScaleAndDot(ComplexVectorType const& x, double s, ComplexVectorType& y, int threads);
// d_i := s*p_i + t*d_i, x_i := d_i + x_i and v_i := v_i*u; returns cDot(v, v) of the new v.
ComplexType cScaleAndAddTwiceAndScale(ComplexType const& s, ComplexVectorType const& p, double t,
                                      ComplexVectorType& d, ComplexVectorType& x, double u, ComplexVectorType& v,
                                      int threads);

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
