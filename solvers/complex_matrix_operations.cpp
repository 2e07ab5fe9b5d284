/*
 * Implements the vector kernels, fused passes and plain stored-entry products of the complex
 * solvers. Threaded kernels hand their index range to ForEachPart when they only write, or to
 * SumOfParts when they return a sum; each lambda gets one half-open part [begin, end) and keeps
 * its own local sum, and SumOfParts combines the part results. A fused pass repeats the arithmetic
 * of the separate kernels in the same order, so either one can replace the other. The overloads
 * without a thread count forward with a count of 1, except cConjgDot, which is a loop of its own.
 * The four products share two templates chosen by a Conjugate flag, and they check sizes and
 * columns as they go.
 */
#include "solvers/complex_matrix_operations.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>

#include "solvers/kernel_parts.h"

namespace Oxlume {

using kernel_parts::ForEachPart;
using kernel_parts::SumOfParts;

namespace {

// Picks conj(a) or a by the template flag, so one product body serves both the plain and the
// conjugated forms.
template <bool Conjugate>
inline ComplexType StoredValue(ComplexType const& a)
{
    return Conjugate ? std::conj(a) : a;
}

// The message names the kernel, the row, the column that is out of range and the vector length. It
// is noreturn, so the callers go on to index only when the check passed.
[[noreturn]] void ThrowColumnOutOfRange(const char* name, std::size_t row, std::size_t column, std::size_t limit)
{
    std::ostringstream text;
    text << name << ": row " << row << " holds column " << column << ", outside the vectors' " << limit
         << " entries";
    throw std::out_of_range(text.str());
}

} // namespace

// ---- Vector kernels

double cTwoNorm(ComplexVectorType const& x, int threads)
{
    // Returns the squared norm, not the norm: for x = {3+4i} the part sum is 25, and callers take
    // std::sqrt to get 5.
    return SumOfParts<double>(x.size(), threads, [&](std::size_t begin, std::size_t end) {
        double s = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            double const m = std::abs(x[i]);
            s += m * m;
        }
        return s;
    });
}

ComplexType cDot(ComplexVectorType const& x, ComplexVectorType const& y, int threads)
{
    // No entry is conjugated, so this is a bilinear form, not an inner product: for x = y = {i} it
    // gives -1, where cConjgDot gives 1.
    return SumOfParts<ComplexType>(x.size(), threads, [&](std::size_t begin, std::size_t end) {
        ComplexType s(0.0, 0.0);
        for (std::size_t i = begin; i < end; ++i)
            s += x[i] * y[i];
        return s;
    });
}

void cAdd(ComplexVectorType const& x, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = x[i] + y[i];
    });
}

// The result goes into y, so a caller passing b and A*x turns the product into the residual b -
// A*x in place, as TrueResidualNorm does.
void cDeduct(ComplexVectorType const& x, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = x[i] - y[i];
    });
}

void cScaleFirstAndAdd(ComplexType const& s, ComplexVectorType const& x, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = s * x[i] + y[i];
    });
}

// The real overload multiplies a double by each complex entry directly, scaling both parts without
// forming a complex scalar.
void cScaleFirstAndAdd(double s, ComplexVectorType const& x, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = s * x[i] + y[i];
    });
}

// Unlike cScaleFirstAndAdd, here the scalar multiplies the vector that is overwritten, so y = {1},
// x = {2}, s = 3 gives 5.
void cScaleSecondAndAdd(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = x[i] + s * y[i];
    });
}

void cScaleAndAdd(ComplexType const& s, ComplexVectorType const& x, double t, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = s * x[i] + t * y[i];
    });
}

// Each entry is read before it is written at the same index, so passing the same vector as x and y
// scales it in place.
void cScale(ComplexVectorType const& x, double s, ComplexVectorType& y, int threads)
{
    ForEachPart(x.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = x[i] * s;
    });
}

// Runs over d.size(), so v must be at least as long as d; entries of v past that length are left
// unchanged.
void cMultiplyEach(std::vector<ComplexType> const& d, ComplexVectorType& v, int threads)
{
    ForEachPart(d.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            v[i] = d[i] * v[i];
    });
}

void cDivideEach(std::vector<ComplexType> const& d, ComplexVectorType& v, int threads)
{
    ForEachPart(d.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            v[i] = v[i] / d[i];
    });
}

// Writes into a separate y and leaves x untouched; UnscaledSolution uses it to form x_i*d_i in a
// work vector.
void cMultiplyEach(ComplexVectorType const& x, std::vector<ComplexType> const& d, ComplexVectorType& y, int threads)
{
    ForEachPart(d.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            y[i] = x[i] * d[i];
    });
}

// ---- Fused passes: each entry and each sum formed by exactly the operations, in exactly the
// order, of the separate kernels named beside them.

namespace {

// The combiner SumOfParts uses for the struct sums: the two fields are added independently, part
// by part.
void AddSquaresAndNorm(SquaresAndNorm& total, SquaresAndNorm const& part)
{
    total.squares += part.squares;
    total.norm += part.norm;
}

} // namespace

// The new r_i is formed once and stored, then both sums are taken from that stored value, so they
// equal cDot(r, r) and cTwoNorm(r) of the updated r.
SquaresAndNorm cScaleFirstAndAddTwice(ComplexType const& s, ComplexVectorType const& p, ComplexVectorType& x,
                                      ComplexType const& t, ComplexVectorType const& w, ComplexVectorType& r,
                                      int threads)
{
    return SumOfParts<SquaresAndNorm>(
        p.size(), threads,
        [&](std::size_t begin, std::size_t end) {
            SquaresAndNorm sums{ComplexType(0.0, 0.0), 0.0};
            for (std::size_t i = begin; i < end; ++i) {
                x[i] = s * p[i] + x[i];
                ComplexType const ri = t * w[i] + r[i];
                r[i] = ri;
                sums.squares += ri * ri;
                double const m = std::abs(ri);
                sums.norm += m * m;
            }
            return sums;
        },
        AddSquaresAndNorm);
}

// The CG iteration calls this with t and -t, moving x along p and r against w in the same pass.
void cScaleFirstAndAddTwice(double s, ComplexVectorType const& p, ComplexVectorType& x, double t,
                            ComplexVectorType const& w, ComplexVectorType& r, int threads)
{
    ForEachPart(p.size(), threads, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            x[i] = s * p[i] + x[i];
            r[i] = t * w[i] + r[i];
        }
    });
}

// Only y is written; the norm is that of z, read as it stands. In the CG iteration z is r and y is
// p, so the update of p and the residual norm share one pass, and z must be at least as long as x.
double cScaleFirstAndAddAndNorm(double s, ComplexVectorType const& x, ComplexVectorType& y,
                                ComplexVectorType const& z, int threads)
{
    return SumOfParts<double>(x.size(), threads, [&](std::size_t begin, std::size_t end) {
        double norm = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            y[i] = s * x[i] + y[i];
            double const m = std::abs(z[i]);
            norm += m * m;
        }
        return norm;
    });
}

// The norm is taken from the new y_i after it is stored, matching cTwoNorm on the updated vector.
double cScaleSecondAndAddAndNorm(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y,
                                 int threads)
{
    return SumOfParts<double>(x.size(), threads, [&](std::size_t begin, std::size_t end) {
        double norm = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            ComplexType const yi = x[i] + s * y[i];
            y[i] = yi;
            double const m = std::abs(yi);
            norm += m * m;
        }
        return norm;
    });
}

// Each entry is read before its own index is written, so y may be x; the sum is unconjugated.
ComplexType cScaleAndDot(ComplexVectorType const& x, double s, ComplexVectorType& y, int threads)
{
    return SumOfParts<ComplexType>(x.size(), threads, [&](std::size_t begin, std::size_t end) {
        ComplexType squares(0.0, 0.0);
        for (std::size_t i = begin; i < end; ++i) {
            ComplexType const yi = x[i] * s;
            y[i] = yi;
            squares += yi * yi;
        }
        return squares;
    });
}

// The order inside the loop matters: d is updated first, and x takes the new d_i, not the old one.
// The scaling of v is independent of d and x.
ComplexType cScaleAndAddTwiceAndScale(ComplexType const& s, ComplexVectorType const& p, double t,
                                      ComplexVectorType& d, ComplexVectorType& x, double u, ComplexVectorType& v,
                                      int threads)
{
    return SumOfParts<ComplexType>(p.size(), threads, [&](std::size_t begin, std::size_t end) {
        ComplexType squares(0.0, 0.0);
        for (std::size_t i = begin; i < end; ++i) {
            ComplexType const di = s * p[i] + t * d[i];
            d[i] = di;
            x[i] = di + x[i];
            ComplexType const vi = v[i] * u;
            v[i] = vi;
            squares += vi * vi;
        }
        return squares;
    });
}

// The forms without a thread count forward with one thread, so the result matches a plain loop in
// index order.
double cTwoNorm(ComplexVectorType const& x)
{
    return cTwoNorm(x, 1);
}

ComplexType cDot(ComplexVectorType const& x, ComplexVectorType const& y)
{
    return cDot(x, y, 1);
}

// There is no threaded form. The second argument is conjugated: x = y = {i} gives i*(-i) = 1.
ComplexType cConjgDot(ComplexVectorType const& x, ComplexVectorType const& y)
{
    ComplexType s(0.0, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        s += x[i] * std::conj(y[i]);
    return s;
}

void cAdd(ComplexVectorType const& x, ComplexVectorType& y)
{
    cAdd(x, y, 1);
}

void cDeduct(ComplexVectorType const& x, ComplexVectorType& y)
{
    cDeduct(x, y, 1);
}

void cScaleFirstAndAdd(ComplexType const& s, ComplexVectorType const& x, ComplexVectorType& y)
{
    cScaleFirstAndAdd(s, x, y, 1);
}

void cScaleFirstAndAdd(double s, ComplexVectorType const& x, ComplexVectorType& y)
{
    cScaleFirstAndAdd(s, x, y, 1);
}

void cScaleSecondAndAdd(ComplexVectorType const& x, ComplexType const& s, ComplexVectorType& y)
{
    cScaleSecondAndAdd(x, s, y, 1);
}

void cScaleAndAdd(ComplexType const& s, ComplexVectorType const& x, double t, ComplexVectorType& y)
{
    cScaleAndAdd(s, x, t, y, 1);
}

// ---- Products with the stored entries only

namespace {

// Each y_i is a fresh sum over the stored entries of row i only, with no mirrored lower triangle.
// The length of y is checked before any write, while a column check can throw after earlier rows
// of y are already written.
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
            // A column at or past x.size() throws std::out_of_range; y then keeps the rows before
            // i.
            if (entry.first >= x.size())
                ThrowColumnOutOfRange(name, i, entry.first, x.size());
            s += StoredValue<Conjugate>(entry.second) * x[entry.first];
        }
        y[i] = s;
    }
}

// Scatters each row's entries into y by column, so y is built up by += and must be zeroed first
// over its whole length. Without that, the old contents of y would be added into the result.
template <bool Conjugate>
void TransposedProduct(ComplexSparseMatrixType const& A, ComplexVectorType const& x, ComplexVectorType& y,
                       const char* name)
{
    auto const& rows = A.Rows();
    std::size_t const n = rows.size();
    // x is indexed by row, so it must cover every row; y is checked entry by entry against each
    // column.
    if (x.size() < n) {
        std::ostringstream text;
        text << name << ": the matrix has " << n << " rows but x holds " << x.size() << " entries";
        throw std::invalid_argument(text.str());
    }
    std::fill(y.begin(), y.end(), ComplexType(0.0, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (auto const& entry : rows[i]) {
            // A throw here leaves y partly accumulated.
            if (entry.first >= y.size())
                ThrowColumnOutOfRange(name, i, entry.first, y.size());
            y[entry.first] += StoredValue<Conjugate>(entry.second) * x[i];
        }
    }
}

} // namespace

// The name string passed to each template appears in its error messages, so a message shows which
// product failed.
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
