#ifndef OXLUME_COMPLEX_MATRIX_OPERATIONS_H
#define OXLUME_COMPLEX_MATRIX_OPERATIONS_H

// Vector and sparse-matrix arithmetic of the complex iterative solvers.
//
// The system matrix is complex symmetric and only its upper triangle is stored (column not below
// row); the two symmetric products rebuild the lower triangle on the fly.
//
// Every kernel that takes a thread count splits its index range into that many contiguous parts,
// fixed by the length and the thread count alone, and runs the parts on that many threads. A sum
// is formed part by part in index order and the part sums are then added in part order, so a
// kernel gives the same bits on every run with the same thread count, and on one thread the same
// bits as the plain loop in index order. Short vectors are left to the calling thread, which runs
// the same parts one after another. The forms without a thread count run on the calling thread.
// The kernels are called from one thread at a time.
//
// Vector kernels that write a second vector run over the length of the FIRST vector argument;
// the caller makes sure the second one is at least as long.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/csr_matrix.h"

namespace Oxlume {

typedef std::complex<double> ComplexType;
typedef std::vector<ComplexType> ComplexVectorType;
typedef CSRMatrix<ComplexType> ComplexSparseMatrixType;

// Read-only copy of the system matrix laid out for the symmetric products: all rows one after the
// other in one array of 32-bit columns and one of values (20 bytes per entry, each row's entries
// in their stored order), and the rows split into one block per thread with about the same number
// of entries each, plus a spill buffer per block (below one vector's length each). A solve makes
// it once, since the rows are only read while it iterates.
//
// In a product each thread adds the contributions that land in its own block straight into y and
// collects those beyond its block in its own spill buffer; after a barrier the spill buffers are
// added, in block order, over a second, equally loaded split of y. Nothing depends on thread
// timing. A matrix with an entry below the diagonal or a column beyond its rows is multiplied on
// one thread, in row order.
class PackedSymmetricMatrix {
public:
    PackedSymmetricMatrix() {}
    // Copies A for products on `threads` threads (fewer than one counts as one).
    PackedSymmetricMatrix(ComplexSparseMatrixType const& A, int threads) { Assign(A, threads); }
    ~PackedSymmetricMatrix() { Clear(); }
    PackedSymmetricMatrix(PackedSymmetricMatrix const&) = delete;
    PackedSymmetricMatrix& operator=(PackedSymmetricMatrix const&) = delete;

    // Replaces the copy by one of A for products on `threads` threads (on that many threads too).
    void Assign(ComplexSparseMatrixType const& A, int threads);
    // Releases the copy; afterwards it copies no matrix.
    void Clear();

    // True when this is the copy made from A (the same object, still with the same row list).
    bool IsCopyOf(ComplexSparseMatrixType const& A) const
    {
        return mSource == &A && mSourceRows == A.Rows().data() && mRowCount == A.Rows().size();
    }
    std::size_t RowCount() const { return mRowCount; }
    std::size_t EntryCount() const { return mEntryCount; }
    int Threads() const { return mThreads; }

private:
    friend struct PackedProducts;

    ComplexSparseMatrixType const* mSource = nullptr;
    void const* mSourceRows = nullptr;
    std::size_t mRowCount = 0;
    std::size_t mEntryCount = 0;
    int mThreads = 1;
    std::size_t* mRowStart = nullptr;     // mRowCount + 1 offsets into the entry arrays
    std::uint32_t* mColumns = nullptr;
    ComplexType* mValues = nullptr;
    std::size_t mColumnEnd = 0;           // one past the largest column (0 without entries)
    std::size_t mColumnEndRow = 0;        // the first row holding the largest column
    bool mBlocksUsable = false;           // no entry below the diagonal, no column beyond the rows
    std::vector<std::size_t> mBlockRow;   // mThreads + 1 row boundaries of the blocks
    std::vector<std::size_t> mSpillLength;// per block: spill entries from the block's end on
    std::vector<std::size_t> mSpillOffset;// per block: start of its spill buffer in mSpill
    std::vector<std::size_t> mMergeRow;   // mThreads + 1 boundaries of the split of y for the merge
    ComplexType* mSpill = nullptr;        // the spill buffers, rewritten by every product
};

// y := A*x for the complex symmetric A read from its stored upper triangle. y is set to zero over
// its whole length first and is never resized; it must hold at least n entries and more than the
// largest column index, x at least n entries. Runs on `threads` threads (at least one).
// For a given thread count the result does not depend on thread timing. Each call makes a packed
// copy of A for that one product; repeated products keep a PackedSymmetricMatrix instead.
// Raises std::invalid_argument when x or y is shorter than the row count and std::out_of_range
// when a stored column lies outside x or y.
void cMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
              int threads);

// y := conj(A)*x, every stored value conjugated: for the symmetric A this is A^H * x.
void cConjgMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                   int threads);

// The same products with the packed copy, on the thread count it was made for. Same results, bit
// for bit, as the forms above with that thread count, and the same errors.
void cMultSym(PackedSymmetricMatrix const& A, ComplexVectorType const& x, ComplexVectorType& y);
void cConjgMultSym(PackedSymmetricMatrix const& A, ComplexVectorType const& x, ComplexVectorType& y);

// Products with the diagonally scaled matrix D*A*D, D = diag(d), d as long as A has rows:
// work_i := x_i*d_i, y := A*work, y_i := d_i*y_i; the conjugate form uses conj(d_i) and conj(A)
// and gives (D*A*D)^H * x. work must hold at least the row count of entries and differ from x
// and y. The three steps run on the packed copy's thread count with the same operations, in the
// same order per entry, as the three separate steps.
void cScaledMultSym(PackedSymmetricMatrix const& A, std::vector<ComplexType> const& d, ComplexVectorType const& x,
                    ComplexVectorType& work, ComplexVectorType& y);
void cScaledConjgMultSym(PackedSymmetricMatrix const& A, std::vector<ComplexType> const& d,
                         ComplexVectorType const& x, ComplexVectorType& work, ComplexVectorType& y);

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
