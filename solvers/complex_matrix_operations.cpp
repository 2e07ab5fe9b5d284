#include "solvers/complex_matrix_operations.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Oxlume {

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

bool HoldsNotANumber(ComplexVectorType const& y)
{
    bool found = false;
    for (ComplexType const& v : y)
        found |= (v.real() != v.real()) | (v.imag() != v.imag());
    return found;
}

const char* ProductName(bool conjugate)
{
    return conjugate ? "cConjgMultSym" : "cMultSym";
}

void CheckProductVectors(ComplexSparseMatrixType const& A, ComplexVectorType const& x,
                         ComplexVectorType const& y, bool conjugate)
{
    std::size_t n = A.Rows().size();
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

// One thread, rows in order: y_c receives its contributions in row order.
template <bool Conjugate, bool Checked>
void SerialSymmetricProduct(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    auto const& rows = A.Rows();
    std::size_t const n = rows.size();
    std::size_t const limit = std::min(x.size(), y.size());
    std::fill(y.begin(), y.end(), ComplexType(0.0, 0.0));
    ComplexType const* xp = x.data();
    ComplexType* yp = y.data();
    for (std::size_t i = 0; i < n; ++i) {
        ComplexType const xi = xp[i];
        ComplexType s(0.0, 0.0);
        for (auto const& entry : rows[i]) {
            std::size_t const c = entry.first;
            if (c >= limit)
                ThrowColumnOutOfRange(ProductName(Conjugate), i, c, limit);
            ComplexType const a = StoredValue<Conjugate>(entry.second);
            s += Multiply<Checked>(a, xp[c]);
            if (c != i)
                yp[c] += Multiply<Checked>(a, xi);
        }
        yp[i] += s;
    }
}

// Spill buffers of the parallel products, one per thread, kept between products so that an
// iteration does not allocate. The products are called from the main thread only, one at a time.
std::vector<ComplexVectorType>& SpillBuffers()
{
    static std::vector<ComplexVectorType> buffers;
    return buffers;
}

// Parallel product. The rows are split into one contiguous block per thread. A thread writes the
// contributions that land inside its own block straight into y (nobody else writes there before
// the barrier) and collects those that land beyond its block in a private spill buffer that starts
// at the block's end and only grows as far as the block's largest column. After a barrier each
// thread adds to its own block the spill buffers of the threads before it, in thread order, so the
// sums do not depend on thread timing and no lock is taken.
//
// Returns false when some thread met an entry it cannot place safely (a column below its block,
// which only an entry stored below the diagonal can give, or a column outside the vectors); the
// caller then redoes the product on one thread, which mirrors such entries or reports the column.
template <bool Conjugate, bool Checked>
bool ParallelSymmetricProduct(ComplexSparseMatrixType const& A, ComplexVectorType const& x,
                              ComplexVectorType& y, int threads)
{
    std::vector<ComplexVectorType>& spills = SpillBuffers();

    auto const& rows = A.Rows();
    std::size_t const n = rows.size();
    std::size_t const ySize = y.size();
    std::size_t const limit = std::min(x.size(), ySize);
    ComplexType const* xp = x.data();
    ComplexType* yp = y.data();

    bool unplaceable = false;
    std::exception_ptr failure;

    // The team never has more threads than requested, so the buffers exist before it starts.
    if (spills.size() < static_cast<std::size_t>(threads))
        spills.resize(static_cast<std::size_t>(threads));

    omp_set_num_threads(threads);
#pragma omp parallel
    {
        std::size_t const T = static_cast<std::size_t>(omp_get_num_threads());
        std::size_t const t = static_cast<std::size_t>(omp_get_thread_num());
        // Only a runtime that ignored the request could give more threads than buffers; the
        // product is then left to the single-thread path.
        bool const usable = T <= spills.size();

        std::size_t const block = n / T + (n % T != 0 ? 1 : 0);
        std::size_t const lo = std::min(n, t * block);
        std::size_t const end = std::min(n, lo + block);
        bool const last = (t + 1 == T);
        // The last thread also owns the part of y beyond the rows.
        std::size_t const directEnd = last ? limit : end;
        std::size_t const directLength = directEnd - lo;
        std::size_t const yEnd = last ? ySize : end;

        std::fill(yp + lo, yp + yEnd, ComplexType(0.0, 0.0));

        bool mine = !usable;
        try {
            ComplexVectorType dummy;
            ComplexVectorType& spill = usable ? spills[t] : dummy;
            spill.clear();
            for (std::size_t i = (usable ? lo : end); i < end; ++i) {
                ComplexType const xi = xp[i];
                ComplexType s(0.0, 0.0);
                for (auto const& entry : rows[i]) {
                    std::size_t const c = entry.first;
                    if (c - lo < directLength) {
                        ComplexType const a = StoredValue<Conjugate>(entry.second);
                        s += Multiply<Checked>(a, xp[c]);
                        if (c != i)
                            yp[c] += Multiply<Checked>(a, xi);
                    } else if (c >= directEnd && c < limit) {
                        ComplexType const a = StoredValue<Conjugate>(entry.second);
                        s += Multiply<Checked>(a, xp[c]);
                        std::size_t const k = c - directEnd;
                        if (k >= spill.size())
                            spill.resize(k + 1, ComplexType(0.0, 0.0));
                        spill[k] += Multiply<Checked>(a, xi);
                    } else {
                        mine = true;
                    }
                }
                yp[i] += s;
            }
        } catch (...) {
            mine = true;
#pragma omp critical
            {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (mine) {
#pragma omp atomic write
            unplaceable = true;
        }

#pragma omp barrier

        for (std::size_t u = 0; usable && u < t; ++u) {
            ComplexVectorType const& other = spills[u];
            std::size_t const base = std::min(n, (u + 1) * block);
            std::size_t const from = std::max(lo, base);
            std::size_t const to = std::min(yEnd, base + other.size());
            for (std::size_t j = from; j < to; ++j)
                yp[j] += other[j - base];
        }
    }

    if (failure)
        std::rethrow_exception(failure);
    return !unplaceable;
}

template <bool Conjugate>
void SymmetricProduct(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                      int threads)
{
    CheckProductVectors(A, x, y, Conjugate);
    // The fast products use the textbook complex formula; a not-a-number in the result means that
    // some product may need the standard recovery, so the product is redone with it.
    if (threads > 1 && ParallelSymmetricProduct<Conjugate, false>(A, x, y, threads)) {
        if (HoldsNotANumber(y))
            ParallelSymmetricProduct<Conjugate, true>(A, x, y, threads);
        return;
    }
    if (threads <= 1)
        omp_set_num_threads(1);
    SerialSymmetricProduct<Conjugate, false>(A, x, y);
    if (HoldsNotANumber(y))
        SerialSymmetricProduct<Conjugate, true>(A, x, y);
}

template <bool Conjugate>
void StoredProduct(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                   const char* name)
{
    auto const& rows = A.Rows();
    std::size_t const n = rows.size();
    if (y.size() < n) {
        std::ostringstream text;
        text << name << ": the matrix has " << n << " rows but y holds " << y.size() << " entries";
        throw std::invalid_argument(text.str());
    }
    for (std::size_t i = 0; i < n; ++i) {
        ComplexType s(0.0, 0.0);
        for (auto const& entry : rows[i]) {
            if (entry.first >= x.size())
                ThrowColumnOutOfRange(name, i, entry.first, x.size());
            s += StoredValue<Conjugate>(entry.second) * x[entry.first];
        }
        y[i] = s;
    }
}

template <bool Conjugate>
void TransposedProduct(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                       const char* name)
{
    auto const& rows = A.Rows();
    std::size_t const n = rows.size();
    if (x.size() < n) {
        std::ostringstream text;
        text << name << ": the matrix has " << n << " rows but x holds " << x.size() << " entries";
        throw std::invalid_argument(text.str());
    }
    std::fill(y.begin(), y.end(), ComplexType(0.0, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (auto const& entry : rows[i]) {
            if (entry.first >= y.size())
                ThrowColumnOutOfRange(name, i, entry.first, y.size());
            y[entry.first] += StoredValue<Conjugate>(entry.second) * x[i];
        }
    }
}

} // namespace

void cMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y, int threads)
{
    SymmetricProduct<false>(A, x, y, threads);
}

void cConjgMultSym(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                   int threads)
{
    SymmetricProduct<true>(A, x, y, threads);
}

double cTwoNorm(ComplexVectorType const& x)
{
    double s = 0.0;
    for (ComplexType const& value : x) {
        double const m = std::abs(value);
        s += m * m;
    }
    return s;
}

ComplexType cDot(ComplexVectorType const& x, ComplexVectorType const& y)
{
    ComplexType s(0.0, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        s += x[i] * y[i];
    return s;
}

ComplexType cConjgDot(ComplexVectorType const& x, ComplexVectorType const& y)
{
    ComplexType s(0.0, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        s += x[i] * std::conj(y[i]);
    return s;
}

void cAdd(ComplexVectorType const& x, ComplexVectorType& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = x[i] + y[i];
}

void cDeduct(ComplexVectorType const& x, ComplexVectorType& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = x[i] - y[i];
}

void cScaleFirstAndAdd(ComplexType const& s, ComplexVectorType const& x, ComplexVectorType& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = s * x[i] + y[i];
}

void cScaleFirstAndAdd(double s, ComplexVectorType const& x, ComplexVectorType& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = s * x[i] + y[i];
}

void cScaleSecondAndAdd(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = x[i] + s * y[i];
}

void cScaleAndAdd(ComplexType const& s, ComplexVectorType const& x, double t, ComplexVectorType& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = s * x[i] + t * y[i];
}

void cMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    StoredProduct<false>(A, x, y, "cMult");
}

void cConjgMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    StoredProduct<true>(A, x, y, "cConjgMult");
}

void cTransposeMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    TransposedProduct<false>(A, x, y, "cTransposeMult");
}

void cTransposeConjgMult(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y)
{
    TransposedProduct<true>(A, x, y, "cTransposeConjgMult");
}

} // namespace Oxlume
