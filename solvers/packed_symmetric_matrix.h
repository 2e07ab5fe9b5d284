#ifndef OXLUME_PACKED_SYMMETRIC_MATRIX_H
#define OXLUME_PACKED_SYMMETRIC_MATRIX_H

// Read-only copy of the system matrix laid out for the symmetric products, and those products.
//
// All rows lie one after the other in one array of 32-bit columns and one of values (20 bytes
// per entry, each row's entries in their stored order). A matrix large enough to pay for threads
// is split into blocks of rows with about the same number of entries each, with a spill buffer per
// block (below one vector's length each). A solve makes the copy once, since the rows are only
// read while it iterates; it may take the matrix' place, freeing each row as it is copied.
//
// In a product on several threads each block adds the contributions that land in its own rows
// straight into y and collects those beyond them in its spill buffer; then the spill buffers are
// added, in block order, over a second, equally loaded split of y. Nothing depends on thread
// timing. A small matrix, or one with an entry below the diagonal or a column beyond its rows, is
// multiplied on the calling thread, in row order, with the same bits as on one thread.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/csr_matrix.h"

namespace Oxlume {

typedef std::complex<double> ComplexType;
typedef std::vector<ComplexType> ComplexVectorType;
typedef CSRMatrix<ComplexType> ComplexSparseMatrixType;

class PackedSymmetricMatrix {
public:
    PackedSymmetricMatrix() {}
    // Copies A for products on `threads` threads (fewer than one counts as one).
    PackedSymmetricMatrix(ComplexSparseMatrixType const& A, int threads) { Assign(A, threads); }
    ~PackedSymmetricMatrix() { Clear(); }
    PackedSymmetricMatrix(PackedSymmetricMatrix const&) = delete;
    PackedSymmetricMatrix& operator=(PackedSymmetricMatrix const&) = delete;

    // Replaces the copy by one of A for products on `threads` threads.
    void Assign(ComplexSparseMatrixType const& A, int threads);
    // The same, taking A's place: every row of A is freed once copied, the matrix' own storage
    // of its rows (see CSRMatrix::Resize) goes back to the system as the copy grows, and A ends
    // without rows.
    void Take(ComplexSparseMatrixType& A, int threads);
    // Releases the copy; afterwards it copies no matrix.
    void Clear();

    // True when this is the copy made by Assign from A (the same object, still with the same
    // row list).
    bool IsCopyOf(ComplexSparseMatrixType const& A) const
    {
        return mSource == &A && mSourceRows == A.Rows().data() && mRowCount == A.Rows().size();
    }
    std::size_t RowCount() const { return mRowCount; }
    // True when the products run on several threads (see the class).
    bool Threaded() const { return mBlocksUsable && mBlockRow.size() > 2; }

private:
    friend struct PackedProducts;
    void Copy(ComplexSparseMatrixType& A, int threads, bool take);

    ComplexSparseMatrixType const* mSource = nullptr;
    void const* mSourceRows = nullptr;
    std::size_t mRowCount = 0;
    std::size_t* mRowStart = nullptr;     // mRowCount + 1 offsets into the entry arrays
    std::uint32_t* mColumns = nullptr;
    ComplexType* mValues = nullptr;
    std::size_t mColumnEnd = 0;           // one past the largest column (0 without entries)
    std::size_t mColumnEndRow = 0;        // the first row holding the largest column
    bool mBelowDiagonal = false;          // some entry lies below the diagonal
    bool mBlocksUsable = false;           // no entry below the diagonal, no column beyond the rows
    int mThreads = 1;                     // threads of the products on blocks
    std::vector<std::size_t> mBlockRow;   // block boundaries (one block: the product is serial)
    std::vector<std::size_t> mSpillLength;// per block: spill entries from the block's end on
    std::vector<std::size_t> mSpillOffset;// per block: start of its spill buffer in mSpill
    std::vector<std::size_t> mMergeRow;   // boundaries of the split of y for the merge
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
// and y; a column must lie inside work and y. The three steps run on the packed copy's thread
// count with the same operations, in the same order per entry, as the three separate steps.
void cScaledMultSym(PackedSymmetricMatrix const& A, std::vector<ComplexType> const& d, ComplexVectorType const& x,
                    ComplexVectorType& work, ComplexVectorType& y);
void cScaledConjgMultSym(PackedSymmetricMatrix const& A, std::vector<ComplexType> const& d,
                         ComplexVectorType const& x, ComplexVectorType& work, ComplexVectorType& y);

} // namespace Oxlume

#endif
