#include "solvers/packed_symmetric_matrix.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "solvers/kernel_parts.h"

namespace Oxlume {

using kernel_parts::PartCount;
using kernel_parts::PartSlot;
using kernel_parts::RunParts;

namespace {

template <bool Conjugate>
inline ComplexType StoredValue(ComplexType const& a)
{
    return Conjugate ? std::conj(a) : a;
}

// Complex product. The checked form is the standard one, which recovers infinities when the
// textbook formula gives not-a-number in both parts. The unchecked form is that textbook formula
// alone, with the same operations in the same order, so both agree bit for bit unless both parts
// come out not-a-number; such a value then reaches the result, since the products only add.
template <bool Checked>
inline ComplexType Multiply(ComplexType const& a, ComplexType const& b)
{
    if (Checked)
        return a * b;
    return ComplexType(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

inline bool IsNotANumber(ComplexType const& v)
{
    return (v.real() != v.real()) | (v.imag() != v.imag());
}

const char* ProductName(bool conjugate)
{
    return conjugate ? "cConjgMultSym" : "cMultSym";
}

void CheckProductVectors(std::size_t n, ComplexVectorType const& x, ComplexVectorType const& y, bool conjugate)
{
    if (x.size() < n || y.size() < n) {
        std::ostringstream text;
        text << ProductName(conjugate) << ": the matrix has " << n << " rows but x holds " << x.size()
             << " and y " << y.size() << " entries";
        throw std::invalid_argument(text.str());
    }
    if (&x == &y)
        throw std::invalid_argument(std::string(ProductName(conjugate)) + ": x and y must be different vectors");
}

[[noreturn]] void ThrowColumnOutOfRange(const char* name, std::size_t row, std::size_t column, std::size_t limit)
{
    std::ostringstream text;
    text << name << ": row " << row << " holds column " << column << ", outside the vectors' " << limit
         << " entries";
    throw std::out_of_range(text.str());
}

// The arrays of the packed copy are streamed in full by every product. Over large pages the
// processor walks far fewer page tables on the way, which lets one core read them markedly
// faster. The advice is only a hint: where the system gives no large pages nothing changes.
void AdviseLargePages(void* memory, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    std::uintptr_t const page = std::uintptr_t(1) << 21;
    std::uintptr_t const first = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t const begin = (first + page - 1) & ~(page - 1);
    std::uintptr_t const end = (first + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

// The products read the column of the entry kColumnsAhead places ahead of the current one to
// fetch the vector entries it will touch; the column array ends with that many zeros so that
// the read needs no bounds test.
std::size_t const kColumnsAhead = 24;

template <class T>
T* AllocateArray(std::size_t count)
{
    void* memory = ::operator new(count * sizeof(T));
    AdviseLargePages(memory, count * sizeof(T));
    return static_cast<T*>(memory);
}

template <class T>
void FreeArray(T*& array)
{
    ::operator delete(static_cast<void*>(array));
    array = nullptr;
}

} // namespace

// ---- Packed copy

void PackedSymmetricMatrix::Clear()
{
    FreeArray(mRowStart);
    FreeArray(mColumns);
    FreeArray(mValues);
    FreeArray(mSpill);
    mSource = nullptr;
    mSourceRows = nullptr;
    mRowCount = 0;
    mColumnEnd = 0;
    mColumnEndRow = 0;
    mBelowDiagonal = false;
    mBlocksUsable = false;
    mThreads = 1;
    mBlockRow.clear();
    mSpillLength.clear();
    mSpillOffset.clear();
    mMergeRow.clear();
}

void PackedSymmetricMatrix::Assign(ComplexSparseMatrixType const& A, int threads)
{
    Copy(const_cast<ComplexSparseMatrixType&>(A), threads, false);
    mSource = &A;
    mSourceRows = A.Rows().data();
}

void PackedSymmetricMatrix::Take(ComplexSparseMatrixType& A, int threads)
{
    Copy(A, threads, true);
}

void PackedSymmetricMatrix::Copy(ComplexSparseMatrixType& A, int threads, bool take)
{
    Clear();
    auto& rows = A.Rows();
    std::size_t const n = rows.size();

    mRowStart = AllocateArray<std::size_t>(n + 1);
    mRowStart[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        mRowStart[i + 1] = mRowStart[i] + rows[i].size();
    std::size_t const entries = mRowStart[n];
    mColumns = AllocateArray<std::uint32_t>(entries + kColumnsAhead);
    for (std::size_t k = entries; k < entries + kColumnsAhead; ++k)
        new (mColumns + k) std::uint32_t(0);
    mValues = AllocateArray<ComplexType>(entries);

    // Blocks only where threads pay; one block is the product on the calling thread.
    int const parts = threads > 1 && entries >= kernel_parts::CurrentThresholds().entries ? PartCount(threads) : 1;
    std::size_t const count = static_cast<std::size_t>(parts);

    // Blocks of about equal work, counting a row as two entries for its own reads and writes.
    mBlockRow.assign(count + 1, n);
    mBlockRow[0] = 0;
    std::size_t const totalWork = entries + 2 * n;
    for (std::size_t p = 1; p < count; ++p) {
        std::size_t const target = totalWork / count * p + totalWork % count * p / count;
        std::size_t lo = mBlockRow[p - 1], hi = n;
        while (lo < hi) {
            std::size_t const mid = lo + (hi - lo) / 2;
            if (mRowStart[mid] + 2 * mid < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        mBlockRow[p] = lo;
    }

    // Copy the entries; then note each block's largest column and whether some entry lies below
    // the diagonal, from the copy. Taking the matrix' place, the rows are copied a sixteenth of
    // their storage at a time and each sixteenth is freed once copied: the matrix' own storage
    // goes back to the system range by range as its rows are freed, so that the copy and the
    // matrix are never both held in full.
    struct BlockFacts {
        std::size_t columnEnd = 0;
        std::size_t columnEndRow = 0;
        bool below = false;
    };
    auto copyRows = [&](std::size_t r0, std::size_t r1) {
        for (std::size_t i = r0; i < r1; ++i) {
            std::size_t k = mRowStart[i];
            for (auto const& entry : rows[i]) {
                new (mColumns + k) std::uint32_t(entry.first);
                new (mValues + k) ComplexType(entry.second);
                ++k;
            }
        }
    };
    // Rows [r0, r1) copied on the threads, in parts of about equal numbers of entries.
    auto copyRange = [&](std::size_t r0, std::size_t r1) {
        std::size_t const e0 = mRowStart[r0], e1 = mRowStart[r1];
        int const pieces = threads > 1 && e1 - e0 >= kernel_parts::CurrentThresholds().entries ? PartCount(threads) : 1;
        RunParts(pieces, threads, true, [&](int q) {
            auto firstRow = [&](int piece) {
                std::size_t const target = e0 + (e1 - e0) / pieces * piece;
                return piece == pieces ? r1 : std::size_t(std::upper_bound(mRowStart + r0, mRowStart + r1, target) - mRowStart - 1);
            };
            std::size_t const a = q == 0 ? r0 : std::max(r0, firstRow(q));
            std::size_t const b = std::max(a, firstRow(q + 1));
            copyRows(a, b);
        });
    };
    // Rows listed in `list`, copied on the threads in parts of about equal numbers of rows.
    auto copyListed = [&](std::vector<std::size_t> const& list, std::size_t l0, std::size_t l1, std::size_t listedEntries) {
        int const pieces = threads > 1 && listedEntries >= kernel_parts::CurrentThresholds().entries ? PartCount(threads) : 1;
        RunParts(pieces, threads, true, [&](int q) {
            std::size_t const length = l1 - l0;
            for (std::size_t l = l0 + length * q / pieces; l < l0 + length * (q + 1) / pieces; ++l)
                copyRows(list[l], list[l] + 1);
        });
    };
    RowBlocks* const storage = take ? A.Storage() : nullptr;
    if (!take) {
        copyRange(0, n);
    } else if (!storage) {
        // Rows of the free store: copied and freed a sixteenth of their storage at a time.
        std::size_t rowBytes = 0;
        for (std::size_t i = 0; i < n; ++i)
            rowBytes += rows[i].capacity() * sizeof(rows[i][0]);
        std::size_t const share = rowBytes / 16;
        std::size_t r0 = 0;
        while (r0 < n) {
            std::size_t r1 = r0, bytes = 0;
            while (r1 < n && (bytes < share || r1 == r0))
                bytes += rows[r1++].capacity() * sizeof(rows[0][0]);
            copyRange(r0, r1);
            for (std::size_t i = r0; i < r1; ++i)
                A.FreeRow(i);
            r0 = r1;
        }
        A.FreeData();
    } else {
        // Rows in the matrix' own storage are copied block by block of it, in the order the
        // blocks were taken: the rows held in a block are copied and freed, then the block goes
        // back to the system. Rows elsewhere are copied first.
        auto const& blocks = storage->Blocks();
        std::vector<std::pair<std::uintptr_t, std::size_t> > order; // (block start, block)
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].first)
                order.push_back(std::make_pair(reinterpret_cast<std::uintptr_t>(blocks[b].first), b));
        std::sort(order.begin(), order.end());
        std::vector<std::size_t> held(n, blocks.size()); // the block of each row; none: blocks.size()
        std::vector<std::size_t> rowCount(blocks.size() + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (rows[i].capacity() == 0)
                continue;
            std::uintptr_t const at = reinterpret_cast<std::uintptr_t>(rows[i].data());
            auto found = std::upper_bound(order.begin(), order.end(), std::make_pair(at, blocks.size()));
            if (found != order.begin()) {
                --found;
                if (rows[i].get_allocator().Blocks() == storage && at - found->first < blocks[found->second].second)
                    held[i] = found->second;
            }
            ++rowCount[held[i]];
        }
        // Rows by block, the rows outside the blocks first, each group in row order.
        std::vector<std::size_t> groupStart(blocks.size() + 2, 0);
        groupStart[1] = rowCount[blocks.size()];
        for (std::size_t b = 0; b < blocks.size(); ++b)
            groupStart[b + 2] = groupStart[b + 1] + rowCount[b];
        std::vector<std::size_t> list(groupStart.back());
        std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
        std::vector<std::size_t> groupEntries(blocks.size() + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (rows[i].capacity() == 0)
                continue;
            std::size_t const g = held[i] == blocks.size() ? 0 : held[i] + 1;
            list[next[g]++] = i;
            groupEntries[g] += rows[i].size();
        }
        std::vector<std::size_t>().swap(held);
        std::size_t const blockCount = blocks.size();
        for (std::size_t g = 0; g <= blockCount; ++g) {
            copyListed(list, groupStart[g], groupStart[g + 1], groupEntries[g]);
            for (std::size_t l = groupStart[g]; l < groupStart[g + 1]; ++l)
                A.FreeRow(list[l]);
            if (g > 0)
                storage->ReturnBlock(g - 1);
        }
        A.FreeData();
    }
    std::vector<PartSlot<BlockFacts> > facts(count);
    RunParts(parts, threads, true, [&](int p) {
        BlockFacts f;
        for (std::size_t i = mBlockRow[p]; i < mBlockRow[p + 1]; ++i) {
            for (std::size_t k = mRowStart[i]; k < mRowStart[i + 1]; ++k) {
                std::size_t const c = mColumns[k];
                if (c + 1 > f.columnEnd) {
                    f.columnEnd = c + 1;
                    f.columnEndRow = i;
                }
                f.below |= c < i;
            }
        }
        facts[p].value = f;
    });

    for (std::size_t p = 0; p < count; ++p) {
        BlockFacts const& f = facts[p].value;
        if (f.columnEnd > mColumnEnd) {
            mColumnEnd = f.columnEnd;
            mColumnEndRow = f.columnEndRow;
        }
        mBelowDiagonal |= f.below;
    }
    mBlocksUsable = !mBelowDiagonal && mColumnEnd <= n;

    // Spill buffers: block p collects what lands from its end up to its largest column.
    mSpillLength.assign(count, 0);
    mSpillOffset.assign(count, 0);
    std::size_t spillTotal = 0;
    for (std::size_t p = 0; p < count; ++p) {
        BlockFacts const& f = facts[p].value;
        if (mBlocksUsable && f.columnEnd > mBlockRow[p + 1])
            mSpillLength[p] = f.columnEnd - mBlockRow[p + 1];
        mSpillOffset[p] = spillTotal;
        spillTotal += mSpillLength[p];
    }
    mSpill = AllocateArray<ComplexType>(spillTotal);
    for (std::size_t k = 0; k < spillTotal; ++k)
        new (mSpill + k) ComplexType(0.0, 0.0);

    // Split of y for the merge: each index costs one, plus one for every spill buffer over it.
    mMergeRow.assign(count + 1, n);
    mMergeRow[0] = 0;
    if (count > 1) {
        std::vector<std::ptrdiff_t> change(n + 1, 0);
        for (std::size_t p = 0; p < count; ++p) {
            if (mSpillLength[p] == 0)
                continue;
            ++change[mBlockRow[p + 1]];
            --change[mBlockRow[p + 1] + mSpillLength[p]];
        }
        std::size_t const mergeWork = n + spillTotal;
        std::size_t done = 0, q = 1;
        std::ptrdiff_t covering = 0;
        for (std::size_t j = 0; j < n && q < count; ++j) {
            covering += change[j];
            done += 1 + static_cast<std::size_t>(covering);
            while (q < count && done * count >= mergeWork * q)
                mMergeRow[q++] = j + 1;
        }
    }

    mRowCount = n;
    mThreads = threads < 1 ? 1 : threads;
}

// ---- Symmetric products

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
// The rows of a product keep one core busy with arithmetic rather than waiting for memory; the
// three-operand AVX encoding runs them about a fifth faster where the processor has it. AVX has
// no fused multiply-add, so every version rounds exactly alike.
#define TIRVO_ROW_VERSIONS __attribute__((target_clones("default", "avx")))
#define TIRVO_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define TIRVO_ROW_VERSIONS
#define TIRVO_ALWAYS_INLINE inline
#endif

namespace {

// Rows [r0, r1) of the product with in: a contribution to an index below directEnd goes into y,
// one at or beyond it into spill[index - directEnd].
template <bool Conjugate, bool Checked>
TIRVO_ALWAYS_INLINE void RowRange(std::size_t const* start, std::uint32_t const* columns, ComplexType const* values,
                                  std::size_t r0, std::size_t r1, std::size_t directEnd, ComplexType const* in,
                                  ComplexType* y, ComplexType* spill)
{
    for (std::size_t i = r0; i < r1; ++i) {
        ComplexType const xi = in[i];
        ComplexType s(0.0, 0.0);
        std::size_t const end = start[i + 1];
        for (std::size_t k = start[i]; k < end; ++k) {
            std::size_t const c = columns[k];
            ComplexType const a = StoredValue<Conjugate>(values[k]);
            s += Multiply<Checked>(a, in[c]);
            if (c != i) {
                ComplexType* target = c < directEnd ? y + c : spill + (c - directEnd);
                *target += Multiply<Checked>(a, xi);
            }
        }
        y[i] += s;
    }
}

#if defined(__SSE2__)
// Distances in bytes at which the rows' value and column arrays are fetched ahead of their use.
std::size_t const kValuesAhead = 2048;
std::size_t const kColumnBytesAhead = 512;

// RowRange<Conjugate, false> with each complex number in one register: the same products, each
// part formed by the same multiplications and additions (a sum of a product and a negated
// product equals their difference exactly), and the same sums in the same order, so the results
// agree bit for bit. Fetches the value and column arrays ahead of the rows, and the entries of
// in and y that the entry kColumnsAhead places on will use: the columns of a row may lie far
// apart, and waiting for them would cost more than the arithmetic. Without Spill every column
// lies below directEnd, and the rows are the product's only ones, taken in order: then y_i is
// complete at the end of row i, and is tested for not-a-number and, with scale, multiplied by
// scale_i (conjugated for the conjugate product) while at hand. Returns true when some complete
// y_i, before scaling, is not-a-number.
template <bool Conjugate, bool Spill>
TIRVO_ALWAYS_INLINE bool RegisterRowRange(std::size_t const* start, std::uint32_t const* columns,
                                          ComplexType const* values, std::size_t r0, std::size_t r1,
                                          std::size_t directEnd, ComplexType const* in, ComplexType* y,
                                          ComplexType* spill, ComplexType const* scale)
{
    if (r0 >= r1)
        return false;
    __m128d notANumber = _mm_setzero_pd();
    double const* x = reinterpret_cast<double const*>(in);
    __m128d const lowSign = _mm_set_pd(0.0, -0.0);
    __m128d const highSign = _mm_set_pd(-0.0, 0.0);
    char const* valueFetch = reinterpret_cast<char const*>(values + start[r0]);
    char const* columnFetch = reinterpret_cast<char const*>(columns + start[r0]);
    char const* const valueLimit = reinterpret_cast<char const*>(values + start[r1]);
    char const* const columnLimit = reinterpret_cast<char const*>(columns + start[r1]);
    for (std::size_t i = r0; i < r1; ++i) {
        std::size_t const begin = start[i], end = start[i + 1];
        char const* const valueTarget =
            std::min(valueLimit, reinterpret_cast<char const*>(values + end) + kValuesAhead);
        for (; valueFetch < valueTarget; valueFetch += 64)
            _mm_prefetch(valueFetch, _MM_HINT_T0);
        char const* const columnTarget =
            std::min(columnLimit, reinterpret_cast<char const*>(columns + end) + kColumnBytesAhead);
        for (; columnFetch < columnTarget; columnFetch += 64)
            _mm_prefetch(columnFetch, _MM_HINT_T0);

        __m128d const xiReal = _mm_set1_pd(x[2 * i]);
        __m128d const xiImag = _mm_set1_pd(x[2 * i + 1]);
        __m128d s = _mm_setzero_pd();
        double const* value = reinterpret_cast<double const*>(values + begin);
        std::uint32_t const* const columnEnd = columns + end;
        for (std::uint32_t const* column = columns + begin; column != columnEnd; ++column, value += 2) {
            std::size_t const c = *column;
            std::size_t const ahead = column[kColumnsAhead];
            _mm_prefetch(reinterpret_cast<char const*>(x + 2 * ahead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<char const*>(y + ahead), _MM_HINT_T0);
            __m128d const stored = _mm_loadu_pd(value);
            // a = (ar, ai) as used, t = (-ai, ar), so that a*(br, br) + t*(bi, bi) = a*b.
            __m128d const a = Conjugate ? _mm_xor_pd(stored, highSign) : stored;
            __m128d const t = Conjugate ? _mm_shuffle_pd(stored, stored, 1)
                                        : _mm_xor_pd(_mm_shuffle_pd(stored, stored, 1), lowSign);
            __m128d const g =
                _mm_add_pd(_mm_mul_pd(a, _mm_load1_pd(x + 2 * c)), _mm_mul_pd(t, _mm_load1_pd(x + 2 * c + 1)));
            s = _mm_add_pd(s, g);
            if (c != i) {
                ComplexType* target = !Spill || c < directEnd ? y + c : spill + (c - directEnd);
                double* out = reinterpret_cast<double*>(target);
                __m128d const q = _mm_add_pd(_mm_mul_pd(a, xiReal), _mm_mul_pd(t, xiImag));
                _mm_storeu_pd(out, _mm_add_pd(_mm_loadu_pd(out), q));
            }
        }
        double* out = reinterpret_cast<double*>(y + i);
        __m128d const sum = _mm_add_pd(_mm_loadu_pd(out), s);
        _mm_storeu_pd(out, sum);
        if (!Spill) {
            notANumber = _mm_or_pd(notANumber, _mm_cmpunord_pd(sum, sum));
            if (scale)
                y[i] = (Conjugate ? std::conj(scale[i]) : scale[i]) * y[i];
        }
    }
    return _mm_movemask_pd(notANumber) != 0;
}
#endif

// Rows [r0, r1) without the standard recovery of infinities. With spill (a block of a product on
// several threads), as RowRange. Without, the whole product's rows in order, each y_i tested and
// scaled when complete (see RegisterRowRange); returns true when some y_i is not-a-number before
// scaling.
template <bool Conjugate>
TIRVO_ALWAYS_INLINE bool AnyUncheckedRows(std::size_t const* start, std::uint32_t const* columns,
                                          ComplexType const* values, std::size_t r0, std::size_t r1,
                                          std::size_t directEnd, ComplexType const* in, ComplexType* y,
                                          ComplexType* spill, ComplexType const* scale)
{
#if defined(__SSE2__)
    if (spill)
        return RegisterRowRange<Conjugate, true>(start, columns, values, r0, r1, directEnd, in, y, spill, nullptr);
    return RegisterRowRange<Conjugate, false>(start, columns, values, r0, r1, directEnd, in, y, nullptr, scale);
#else
    // Processors without the register form (never x86-64) take the plain rows.
    RowRange<Conjugate, false>(start, columns, values, r0, r1, directEnd, in, y, spill);
    bool found = false;
    for (std::size_t i = r0; i < r1 && !spill; ++i) {
        found |= IsNotANumber(y[i]);
        if (scale)
            y[i] = (Conjugate ? std::conj(scale[i]) : scale[i]) * y[i];
    }
    return found;
#endif
}

// The two forms of AnyUncheckedRows, each built in the processor versions of the row loop.
TIRVO_ROW_VERSIONS bool UncheckedRows(std::size_t const* start, std::uint32_t const* columns,
                                      ComplexType const* values, std::size_t r0, std::size_t r1,
                                      std::size_t directEnd, ComplexType const* in, ComplexType* y,
                                      ComplexType* spill, ComplexType const* scale)
{
    return AnyUncheckedRows<false>(start, columns, values, r0, r1, directEnd, in, y, spill, scale);
}

TIRVO_ROW_VERSIONS bool UncheckedConjugateRows(std::size_t const* start, std::uint32_t const* columns,
                                               ComplexType const* values, std::size_t r0, std::size_t r1,
                                               std::size_t directEnd, ComplexType const* in, ComplexType* y,
                                               ComplexType* spill, ComplexType const* scale)
{
    return AnyUncheckedRows<true>(start, columns, values, r0, r1, directEnd, in, y, spill, scale);
}

} // namespace

struct PackedProducts {
    template <bool Conjugate, bool Checked>
    static void Rows(PackedSymmetricMatrix const& A, std::size_t r0, std::size_t r1, std::size_t directEnd,
                     ComplexType const* in, ComplexType* y, ComplexType* spill)
    {
        if (Checked)
            RowRange<Conjugate, true>(A.mRowStart, A.mColumns, A.mValues, r0, r1, directEnd, in, y, spill);
        else if (Conjugate)
            UncheckedConjugateRows(A.mRowStart, A.mColumns, A.mValues, r0, r1, directEnd, in, y, spill, nullptr);
        else
            UncheckedRows(A.mRowStart, A.mColumns, A.mValues, r0, r1, directEnd, in, y, spill, nullptr);
    }

    template <bool Conjugate>
    static ComplexType ScaleFactor(ComplexType const& d)
    {
        return Conjugate ? std::conj(d) : d;
    }

    // The whole product on the calling thread, rows in order.
    template <bool Conjugate, bool Scaled>
    static void Serial(PackedSymmetricMatrix const& A, std::vector<ComplexType> const* d, ComplexVectorType const& x,
                       ComplexVectorType* work, ComplexVectorType& y)
    {
        std::size_t const n = A.mRowCount;
        ComplexType const* in = x.data();
        if (Scaled) {
            for (std::size_t i = 0; i < n; ++i)
                (*work)[i] = x[i] * ScaleFactor<Conjugate>((*d)[i]);
            in = work->data();
        }
        std::fill(y.begin(), y.end(), ComplexType(0.0, 0.0));
        // Without entries below the diagonal the fast rows test and scale each y_i as it is
        // completed, at the end of row i. An entry below the diagonal adds to an earlier y_i
        // after that, so then every y_i is tested and scaled once all rows are done. The entries
        // beyond the rows are tested here.
        bool const atRowEnd = !A.mBelowDiagonal;
        ComplexType const* scale = Scaled && atRowEnd ? d->data() : nullptr;
        bool found = Conjugate ? UncheckedConjugateRows(A.mRowStart, A.mColumns, A.mValues, 0, n, y.size(), in,
                                                        y.data(), nullptr, scale)
                               : UncheckedRows(A.mRowStart, A.mColumns, A.mValues, 0, n, y.size(), in, y.data(),
                                               nullptr, scale);
        for (std::size_t j = atRowEnd ? n : 0; j < y.size(); ++j)
            found |= IsNotANumber(y[j]);
        if (found) {
            std::fill(y.begin(), y.end(), ComplexType(0.0, 0.0));
            Rows<Conjugate, true>(A, 0, n, y.size(), in, y.data(), nullptr);
        }
        if (Scaled && (found || !atRowEnd)) {
            for (std::size_t i = 0; i < n; ++i)
                y[i] = ScaleFactor<Conjugate>((*d)[i]) * y[i];
        }
    }

    // The product on the copy's blocks, on its threads (see the class): the scaling of x, the
    // rows and the merge are three jobs of one part per block each. Returns true when the
    // unscaled product holds a not-a-number somewhere.
    template <bool Conjugate, bool Checked, bool Scaled>
    static bool Parallel(PackedSymmetricMatrix const& A, std::vector<ComplexType> const* d,
                         ComplexVectorType const& x, ComplexVectorType* work, ComplexVectorType& y)
    {
        int const parts = static_cast<int>(A.mBlockRow.size()) - 1;
        int const threads = A.mThreads;
        std::size_t const n = A.mRowCount;
        std::size_t const ySize = y.size();
        ComplexType const* in = Scaled ? work->data() : x.data();
        ComplexType* yp = y.data();
        std::size_t const tile = 512;
        std::vector<PartSlot<bool> > found(static_cast<std::size_t>(parts));

        if (Scaled) {
            RunParts(parts, threads, true, [&](int p) {
                for (std::size_t i = A.mBlockRow[p]; i < A.mBlockRow[p + 1]; ++i)
                    (*work)[i] = x[i] * ScaleFactor<Conjugate>((*d)[i]);
            });
        }

        RunParts(parts, threads, true, [&](int p) {
            std::size_t const r0 = A.mBlockRow[p], r1 = A.mBlockRow[p + 1];
            std::fill(yp + r0, yp + r1, ComplexType(0.0, 0.0));
            if (p + 1 == parts)
                std::fill(yp + n, yp + ySize, ComplexType(0.0, 0.0));
            ComplexType* spill = A.mSpill + A.mSpillOffset[p];
            std::fill(spill, spill + A.mSpillLength[p], ComplexType(0.0, 0.0));
            Rows<Conjugate, Checked>(A, r0, r1, r1, in, yp, spill);
        });

        RunParts(parts, threads, true, [&](int q) {
            bool nan = false;
            std::size_t const m1 = A.mMergeRow[q + 1];
            for (std::size_t t0 = A.mMergeRow[q]; t0 < m1; t0 += tile) {
                std::size_t const t1 = std::min(m1, t0 + tile);
                for (int u = 0; u < parts; ++u) {
                    std::size_t const base = A.mBlockRow[u + 1];
                    std::size_t const lo = std::max(t0, base);
                    std::size_t const hi = std::min(t1, base + A.mSpillLength[u]);
                    ComplexType const* spill = A.mSpill + A.mSpillOffset[u];
                    for (std::size_t j = lo; j < hi; ++j)
                        yp[j] += spill[j - base];
                }
                for (std::size_t j = t0; j < t1; ++j) {
                    nan |= IsNotANumber(yp[j]);
                    if (Scaled)
                        yp[j] = ScaleFactor<Conjugate>((*d)[j]) * yp[j];
                }
            }
            found[q].value = nan;
        });

        bool any = false;
        for (auto const& slot : found)
            any |= slot.value;
        return any;
    }

    template <bool Conjugate, bool Scaled>
    static void Product(PackedSymmetricMatrix const& A, std::vector<ComplexType> const* d, ComplexVectorType const& x,
                        ComplexVectorType* work, ComplexVectorType& y)
    {
        std::size_t const n = A.mRowCount;
        CheckProductVectors(n, x, y, Conjugate);
        std::size_t limit = std::min(x.size(), y.size());
        if (Scaled) {
            if (d->size() != n || work->size() < n || work == &x || work == &y) {
                std::ostringstream text;
                text << ProductName(Conjugate) << " with scaling: the matrix has " << n << " rows, the scaling "
                     << d->size() << " and the work vector " << work->size()
                     << " entries (and it must differ from x and y)";
                throw std::invalid_argument(text.str());
            }
            // The product reads the work vector, not x.
            limit = std::min(work->size(), y.size());
        }
        if (A.mColumnEnd > limit)
            ThrowColumnOutOfRange(ProductName(Conjugate), A.mColumnEndRow, A.mColumnEnd - 1, limit);
        // The fast products use the textbook complex formula; a not-a-number in the result means that
        // some product may need the standard recovery, so the product is redone with it.
        if (A.Threaded()) {
            if (Parallel<Conjugate, false, Scaled>(A, d, x, work, y))
                Parallel<Conjugate, true, Scaled>(A, d, x, work, y);
            return;
        }
        Serial<Conjugate, Scaled>(A, d, x, work, y);
    }
};

void cMultSym(PackedSymmetricMatrix const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    PackedProducts::Product<false, false>(A, nullptr, x, nullptr, y);
}

void cConjgMultSym(PackedSymmetricMatrix const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    PackedProducts::Product<true, false>(A, nullptr, x, nullptr, y);
}

void cScaledMultSym(PackedSymmetricMatrix const& A, std::vector<ComplexType> const& d, ComplexVectorType const& x,
                    ComplexVectorType& work, ComplexVectorType& y)
{
    PackedProducts::Product<false, true>(A, &d, x, &work, y);
}

void cScaledConjgMultSym(PackedSymmetricMatrix const& A, std::vector<ComplexType> const& d,
                         ComplexVectorType const& x, ComplexVectorType& work, ComplexVectorType& y)
{
    PackedProducts::Product<true, true>(A, &d, x, &work, y);
}

void cMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y, int threads)
{
    CheckProductVectors(A.Rows().size(), x, y, false);
    PackedSymmetricMatrix packed(A, threads);
    cMultSym(packed, x, y);
}

void cConjgMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                   int threads)
{
    CheckProductVectors(A.Rows().size(), x, y, true);
    PackedSymmetricMatrix packed(A, threads);
    cConjgMultSym(packed, x, y);
}


} // namespace Oxlume
