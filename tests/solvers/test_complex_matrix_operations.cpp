#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

#include "solvers/complex_matrix_operations.h"
#include "solvers/thread_team.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::MakeMatrix;
using solvers_test::Matrix;

namespace {

const cd I(0.0, 1.0);

// Random complex symmetric matrix, upper triangle stored with entries in shuffled order, and its
// dense form. Rows have a band of couplings plus a few far ones, as an assembled mesh does.
struct RandomSystem {
    Matrix A;
    std::vector<std::vector<cd> > dense;
};

RandomSystem MakeRandomSystem(unsigned int n, unsigned int seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<unsigned int> far(0, n - 1);
    RandomSystem s;
    s.dense.assign(n, std::vector<cd>(n, cd(0.0, 0.0)));
    s.A.Rows().resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        std::vector<unsigned int> columns;
        for (unsigned int c = i; c < std::min(n, i + 4); ++c)
            columns.push_back(c);
        unsigned int extra = std::max(i, far(random));
        if (std::find(columns.begin(), columns.end(), extra) == columns.end())
            columns.push_back(extra);
        std::shuffle(columns.begin(), columns.end(), random);
        for (unsigned int c : columns) {
            cd a(value(random), value(random));
            s.A.Rows()[i].push_back(std::make_pair(c, a));
            s.dense[i][c] = a;
            s.dense[c][i] = a;
        }
    }
    return s;
}

std::vector<cd> RandomVector(std::size_t n, unsigned int seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<cd> x(n);
    for (cd& v : x)
        v = cd(value(random), value(random));
    return x;
}

std::vector<cd> DenseProduct(std::vector<std::vector<cd> > const& dense, std::vector<cd> const& x, bool conjugate)
{
    std::vector<cd> y(dense.size(), cd(0.0, 0.0));
    for (std::size_t i = 0; i < dense.size(); ++i)
        for (std::size_t j = 0; j < dense.size(); ++j)
            y[i] += (conjugate ? std::conj(dense[i][j]) : dense[i][j]) * x[j];
    return y;
}

void ExpectNear(std::vector<cd> const& expected, std::vector<cd> const& actual, double tolerance = 1e-12)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(std::abs(expected[i] - actual[i]), tolerance) << "at " << i;
}

} // namespace

// The symmetric products rebuild the lower triangle, for any thread count, including more threads
// than rows, and give the same bits each time for one thread count.
TEST(SymmetricProduct, MatchesDenseProductForEveryThreadCount)
{
    for (unsigned int n : {1u, 2u, 7u, 64u, 301u}) {
        RandomSystem s = MakeRandomSystem(n, 11 + n);
        std::vector<cd> x = RandomVector(n, 5 + n);
        for (bool conjugate : {false, true}) {
            std::vector<cd> expected = DenseProduct(s.dense, x, conjugate);
            for (int threads : {1, 2, 3, 4}) {
                SCOPED_TRACE(testing::Message() << "n=" << n << " conj=" << conjugate << " threads=" << threads);
                std::vector<cd> y(n, cd(7.0, 7.0)), again(n);
                if (conjugate) {
                    cConjgMultSym(s.A, x, y, threads);
                    cConjgMultSym(s.A, x, again, threads);
                } else {
                    cMultSym(s.A, x, y, threads);
                    cMultSym(s.A, x, again, threads);
                }
                ExpectNear(expected, y);
                EXPECT_EQ(y, again);
            }
        }
    }
}

TEST(SymmetricProduct, SmallCases)
{
    cd const a(2.0, 3.0), d(5.0, -1.0);
    std::vector<cd> const x = {cd(1.0, 1.0), cd(0.0, 2.0), cd(-3.0, 0.5)};
    for (int threads : {1, 4}) {
        // An empty matrix leaves y all zero over its whole length.
        Matrix empty;
        std::vector<cd> y(3, cd(9.0, 9.0));
        cMultSym(empty, x, y, threads);
        EXPECT_EQ(y, std::vector<cd>(3, cd(0.0, 0.0)));

        // A lone diagonal entry counts once; an entry (0, 2, a) reaches y_0 and y_2.
        Matrix A = MakeMatrix({{{2, a}}, {{1, d}}, {}});
        cMultSym(A, x, y, threads);
        EXPECT_EQ(y[0], a * x[2]);
        EXPECT_EQ(y[1], d * x[1]);
        EXPECT_EQ(y[2], a * x[0]);
        cConjgMultSym(A, x, y, threads);
        EXPECT_EQ(y[0], std::conj(a) * x[2]);
        EXPECT_EQ(y[1], std::conj(d) * x[1]);
        EXPECT_EQ(y[2], std::conj(a) * x[0]);

        // y longer than the row count: the tail is zeroed, never resized.
        std::vector<cd> longer(5, cd(1.0, 1.0));
        std::vector<cd> xLonger = {x[0], x[1], x[2], cd(4.0, 0.0), cd(5.0, 0.0)};
        cMultSym(A, xLonger, longer, threads);
        EXPECT_EQ(longer.size(), 5u);
        EXPECT_EQ(longer[3], cd(0.0, 0.0));
        EXPECT_EQ(longer[4], cd(0.0, 0.0));
    }
}

// An entry stored below the diagonal is mirrored like any other, whatever the thread count.
TEST(SymmetricProduct, EntryBelowDiagonalIsMirrored)
{
    cd const a(1.5, -2.0);
    std::vector<cd> const x = {cd(1.0, 0.0), cd(2.0, 1.0), cd(0.0, 3.0), cd(1.0, 1.0)};
    Matrix A = MakeMatrix({{}, {}, {}, {{0, a}}});
    for (int threads : {1, 2, 4}) {
        std::vector<cd> y(4);
        cMultSym(A, x, y, threads);
        EXPECT_EQ(y[0], a * x[3]);
        EXPECT_EQ(y[3], a * x[0]);
        EXPECT_EQ(y[1], cd(0.0, 0.0));
    }
}

TEST(SymmetricProduct, BadSizesRaiseErrors)
{
    Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}, {5, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
    std::vector<cd> x(2, cd(1.0, 0.0)), y(2);
    for (int threads : {1, 3}) {
        EXPECT_THROW(cMultSym(A, x, y, threads), std::out_of_range);
        EXPECT_THROW(cConjgMultSym(A, x, y, threads), std::out_of_range);
    }
    Matrix B = MakeMatrix({{{0, cd(1.0, 0.0)}}, {{1, cd(1.0, 0.0)}}});
    std::vector<cd> shortY(1);
    EXPECT_THROW(cMultSym(B, x, shortY, 2), std::invalid_argument);
    EXPECT_THROW(cMultSym(B, shortY, y, 2), std::invalid_argument);
    EXPECT_THROW(cMultSym(B, x, x, 2), std::invalid_argument);
}

TEST(VectorKernels, NormsAndDots)
{
    EXPECT_EQ(cTwoNorm({cd(3.0, 4.0)}), 25.0);
    EXPECT_EQ(cTwoNorm({cd(1.0, 0.0), cd(0.0, -2.0)}), 5.0);
    EXPECT_EQ(cTwoNorm({}), 0.0);
    // The plain dot product does not conjugate.
    EXPECT_EQ(cDot({I}, {I}), cd(-1.0, 0.0));
    EXPECT_EQ(cConjgDot({I}, {I}), cd(1.0, 0.0));
    EXPECT_EQ(cDot({cd(1.0, 2.0), cd(3.0, 0.0)}, {cd(0.0, 1.0), cd(2.0, 2.0), cd(100.0, 0.0)}),
              cd(-2.0, 1.0) + cd(6.0, 6.0));
    EXPECT_EQ(cDot({}, {cd(1.0, 0.0)}), cd(0.0, 0.0));
}

TEST(VectorKernels, UpdatesWriteTheSecondVector)
{
    std::vector<cd> const x = {cd(1.0, 2.0), cd(-1.0, 0.5)};
    std::vector<cd> const y0 = {cd(3.0, -1.0), cd(0.0, 4.0), cd(8.0, 8.0)};
    struct Case {
        const char* name;
        void (*apply)(std::vector<cd> const&, std::vector<cd>&);
        cd (*expected)(cd, cd);
    };
    static cd const sc(0.5, -2.0);
    Case const cases[] = {
        {"cAdd", [](std::vector<cd> const& a, std::vector<cd>& b) { cAdd(a, b); }, [](cd a, cd b) { return a + b; }},
        {"cDeduct", [](std::vector<cd> const& a, std::vector<cd>& b) { cDeduct(a, b); },
         [](cd a, cd b) { return a - b; }},
        {"cScaleFirstAndAdd complex", [](std::vector<cd> const& a, std::vector<cd>& b) { cScaleFirstAndAdd(sc, a, b); },
         [](cd a, cd b) { return sc * a + b; }},
        {"cScaleFirstAndAdd real", [](std::vector<cd> const& a, std::vector<cd>& b) { cScaleFirstAndAdd(-1.5, a, b); },
         [](cd a, cd b) { return -1.5 * a + b; }},
        {"cScaleSecondAndAdd", [](std::vector<cd> const& a, std::vector<cd>& b) { cScaleSecondAndAdd(a, sc, b); },
         [](cd a, cd b) { return a + sc * b; }},
        {"cScaleAndAdd", [](std::vector<cd> const& a, std::vector<cd>& b) { cScaleAndAdd(sc, a, 0.25, b); },
         [](cd a, cd b) { return sc * a + 0.25 * b; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cd> y = y0;
        c.apply(x, y);
        EXPECT_EQ(y[0], c.expected(x[0], y0[0]));
        EXPECT_EQ(y[1], c.expected(x[1], y0[1]));
        EXPECT_EQ(y[2], y0[2]) << "only the length of the first vector is used";
        // An empty first vector changes nothing.
        std::vector<cd> untouched = y0;
        c.apply({}, untouched);
        EXPECT_EQ(untouched, y0);
    }
    // The residual form: cDeduct(b, r) leaves b - r in r and b unchanged; cDeduct(x, x) zeroes x.
    std::vector<cd> b = {cd(5.0, 5.0)}, r = {cd(2.0, 1.0)};
    cDeduct(b, r);
    EXPECT_EQ(r[0], cd(3.0, 4.0));
    EXPECT_EQ(b[0], cd(5.0, 5.0));
    std::vector<cd> same = {cd(1.0, 2.0), cd(3.0, 4.0)};
    cDeduct(same, same);
    EXPECT_EQ(same, std::vector<cd>(2, cd(0.0, 0.0)));
}

TEST(StoredProducts, UseStoredEntriesOnly)
{
    cd const a(1.0, 2.0), b(0.0, -1.0), d(3.0, 0.0);
    Matrix A = MakeMatrix({{{1, a}, {0, d}}, {{1, b}}});
    std::vector<cd> const x = {cd(1.0, 1.0), cd(2.0, 0.0)};
    std::vector<cd> y(2, cd(9.0, 9.0));
    cMult(A, x, y);
    EXPECT_EQ(y[0], a * x[1] + d * x[0]);
    EXPECT_EQ(y[1], b * x[1]);
    cConjgMult(A, x, y);
    EXPECT_EQ(y[0], std::conj(a) * x[1] + std::conj(d) * x[0]);
    cTransposeMult(A, x, y);
    EXPECT_EQ(y[0], d * x[0]);
    EXPECT_EQ(y[1], a * x[0] + b * x[1]);
    cTransposeConjgMult(A, x, y);
    EXPECT_EQ(y[1], std::conj(a) * x[0] + std::conj(b) * x[1]);
}

// The products follow standard complex arithmetic exactly: on one thread they give the same bits
// as the standard operators in row order, and infinite values are recovered as the standard
// product recovers them.
TEST(SymmetricProduct, FollowsStandardComplexArithmetic)
{
    RandomSystem s = MakeRandomSystem(50, 3);
    std::vector<cd> x = RandomVector(50, 4);
    std::vector<cd> expected(50, cd(0.0, 0.0)), y(50);
    for (std::size_t i = 0; i < 50; ++i) {
        cd sum(0.0, 0.0);
        for (auto const& entry : s.A.Rows()[i]) {
            sum += std::conj(entry.second) * x[entry.first];
            if (entry.first != i)
                expected[entry.first] += std::conj(entry.second) * x[i];
        }
        expected[i] += sum;
    }
    cConjgMultSym(s.A, x, y, 1);
    EXPECT_EQ(y, expected);

    double const inf = std::numeric_limits<double>::infinity();
    cd const a(inf, inf), one(1.0, 0.0);
    Matrix A = MakeMatrix({{{0, a}, {1, cd(1.0, 0.0)}}, {{1, cd(2.0, 0.0)}}});
    std::vector<cd> const unit = {one, cd(0.0, 0.0)};
    for (int threads : {1, 2}) {
        std::vector<cd> z(2);
        cMultSym(A, unit, z, threads);
        EXPECT_EQ(z[0], a * one + cd(1.0, 0.0) * cd(0.0, 0.0));
        EXPECT_TRUE(std::isinf(z[0].real()) && std::isinf(z[0].imag()));
        EXPECT_EQ(z[1], cd(1.0, 0.0));
    }
    // An infinite product that lands only in a column beyond the rows, with longer vectors.
    Matrix beyond = MakeMatrix({{{2, one}}});
    std::vector<cd> const longer = {a, cd(0.0, 0.0), one};
    for (int threads : {1, 2}) {
        std::vector<cd> z(3);
        cMultSym(beyond, longer, z, threads);
        EXPECT_EQ(z[0], one);
        EXPECT_EQ(z[2], one * a);
        EXPECT_TRUE(std::isinf(z[2].real()) && std::isinf(z[2].imag()));
    }
}

namespace {

// A mesh-like system large enough for every kernel to run on several threads: a band of couplings
// plus, for a sixth of the rows, couplings far down the matrix (as the corner unknowns of an
// assembled higher-order mesh couple to its edge unknowns), which cross every thread's block.
RandomSystem MakeLargeSystem(unsigned int n, unsigned int seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<unsigned int> far(0, n - 1);
    RandomSystem s;
    s.A.Rows().resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        std::vector<unsigned int> columns;
        for (unsigned int c = i; c < std::min(n, i + 6); ++c)
            columns.push_back(c);
        if (i % 6 == 0)
            for (int k = 0; k < 8; ++k) {
                unsigned int const c = std::max(i, far(random));
                if (std::find(columns.begin(), columns.end(), c) == columns.end())
                    columns.push_back(c);
            }
        std::shuffle(columns.begin(), columns.end(), random);
        for (unsigned int c : columns)
            s.A.Rows()[i].push_back(std::make_pair(c, cd(value(random), value(random))));
    }
    return s;
}

// The plain product in row order with the standard complex operators.
std::vector<cd> PlainProduct(Matrix const& A, std::vector<cd> const& x, bool conjugate)
{
    std::vector<cd> y(x.size(), cd(0.0, 0.0));
    for (std::size_t i = 0; i < A.Rows().size(); ++i) {
        cd sum(0.0, 0.0);
        for (auto const& entry : A.Rows()[i]) {
            cd const a = conjugate ? std::conj(entry.second) : entry.second;
            sum += a * x[entry.first];
            if (entry.first != i)
                y[entry.first] += a * x[i];
        }
        y[i] += sum;
    }
    return y;
}

double LargestDifference(std::vector<cd> const& a, std::vector<cd> const& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace

// The packed copy gives, for every thread count, the symmetric product up to rounding, the same
// bits on every run and the same bits as the product straight from the rows; on one thread the
// bits of the plain loop.
TEST(PackedProduct, EveryThreadCountGivesTheProductRepeatably)
{
    unsigned int const n = 30000;
    RandomSystem s = MakeLargeSystem(n, 21);
    std::vector<cd> const x = RandomVector(n, 22);
    for (bool conjugate : {false, true}) {
        std::vector<cd> const plain = PlainProduct(s.A, x, conjugate);
        for (int threads : {1, 2, 3, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "conj=" << conjugate << " threads=" << threads);
            PackedSymmetricMatrix packed(s.A, threads);
            EXPECT_TRUE(packed.IsCopyOf(s.A));
            EXPECT_EQ(packed.RowCount(), n);
            std::vector<cd> y(n, cd(3.0, 3.0)), again(n), direct(n);
            if (conjugate) {
                cConjgMultSym(packed, x, y);
                cConjgMultSym(packed, x, again);
                cConjgMultSym(s.A, x, direct, threads);
            } else {
                cMultSym(packed, x, y);
                cMultSym(packed, x, again);
                cMultSym(s.A, x, direct, threads);
            }
            EXPECT_EQ(y, again);
            EXPECT_EQ(y, direct);
            if (threads == 1) {
                EXPECT_EQ(y, plain);
            } else {
                EXPECT_LT(LargestDifference(y, plain), 1e-12);
            }
        }
    }
}

// The scaled products give the bits of their three separate steps, on every thread count.
TEST(PackedProduct, ScaledProductsMatchTheirSteps)
{
    unsigned int const n = 20000;
    RandomSystem s = MakeLargeSystem(n, 31);
    std::vector<cd> const x = RandomVector(n, 32), d = RandomVector(n, 33);
    for (int threads : {1, 4}) {
        PackedSymmetricMatrix packed(s.A, threads);
        for (bool conjugate : {false, true}) {
            SCOPED_TRACE(testing::Message() << "conj=" << conjugate << " threads=" << threads);
            std::vector<cd> expectedWork(n), expected(n), work(n), y(n);
            for (unsigned int i = 0; i < n; ++i)
                expectedWork[i] = x[i] * (conjugate ? std::conj(d[i]) : d[i]);
            if (conjugate) {
                cConjgMultSym(packed, expectedWork, expected);
                cScaledConjgMultSym(packed, d, x, work, y);
            } else {
                cMultSym(packed, expectedWork, expected);
                cScaledMultSym(packed, d, x, work, y);
            }
            for (unsigned int i = 0; i < n; ++i)
                expected[i] = (conjugate ? std::conj(d[i]) : d[i]) * expected[i];
            EXPECT_EQ(work, expectedWork);
            EXPECT_EQ(y, expected);
        }
    }
    PackedSymmetricMatrix packed(s.A, 2);
    std::vector<cd> work(n), y(n), shortD(n - 1);
    EXPECT_THROW(cScaledMultSym(packed, shortD, x, work, y), std::invalid_argument);
    EXPECT_THROW(cScaledMultSym(packed, d, x, y, y), std::invalid_argument);
}

// Small and unusual matrices on more threads than rows: empty rows, no rows at all, an entry
// below the diagonal, columns beyond the rows (with longer vectors) and columns outside the
// vectors. Each gives the one-thread bits, or the one-thread error.
TEST(PackedProduct, UnusualMatricesOnManyThreads)
{
    cd const a(1.5, -2.0), b(0.5, 0.25), d(3.0, 1.0);
    std::vector<cd> const x = {cd(1.0, 0.0), cd(2.0, 1.0), cd(0.0, 3.0), cd(1.0, 1.0), cd(-2.0, 0.5)};
    struct Case {
        const char* name;
        Matrix A;
    };
    Case const cases[] = {
        {"empty rows", MakeMatrix({{}, {{1, d}, {3, a}}, {}, {}})},
        {"no rows", MakeMatrix({})},
        {"below the diagonal", MakeMatrix({{{0, d}}, {}, {{0, a}, {2, b}}, {{3, d}}})},
        {"columns beyond the rows", MakeMatrix({{{4, a}}, {{1, d}, {3, b}}})},
    };
    for (Case const& c : cases) {
        std::vector<cd> one(x.size(), cd(9.0, 9.0));
        cMultSym(c.A, x, one, 1);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(testing::Message() << c.name << " threads=" << threads);
            PackedSymmetricMatrix packed(c.A, threads);
            std::vector<cd> y(x.size(), cd(9.0, 9.0));
            cMultSym(packed, x, y);
            EXPECT_EQ(y, one);
        }
    }
    Matrix outside = MakeMatrix({{{0, d}, {7, a}}, {{1, d}}});
    PackedSymmetricMatrix packed(outside, 4);
    std::vector<cd> y(5);
    EXPECT_THROW(cMultSym(packed, x, y), std::out_of_range);
    std::vector<cd> shortY(1);
    EXPECT_THROW(cMultSym(packed, x, shortY), std::invalid_argument);
    packed.Clear();
    EXPECT_FALSE(packed.IsCopyOf(outside));
    EXPECT_EQ(packed.RowCount(), 0u);
}

// Infinite values are recovered as the standard product recovers them, and a not-a-number
// reaches exactly the rows coupled to it, whatever the thread count.
TEST(PackedProduct, NonFiniteValuesOnSeveralThreads)
{
    unsigned int const n = 20000;
    RandomSystem s = MakeLargeSystem(n, 41);
    double const inf = std::numeric_limits<double>::infinity();
    s.A.Rows()[n / 2].push_back(std::make_pair(n / 2 + 7, cd(inf, inf)));
    std::vector<cd> x = RandomVector(n, 42);
    // Real factors make both parts of the textbook product not-a-number, which the standard
    // product turns back into infinities.
    x[n / 2] = cd(2.0, 0.0);
    x[n / 2 + 7] = cd(1.0, 0.0);
    x[n / 3] = cd(std::nan(""), 0.0);
    std::vector<cd> const plain = PlainProduct(s.A, x, false);
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "threads=" << threads);
        std::vector<cd> y(n);
        cMultSym(s.A, x, y, threads);
        int infinite = 0;
        for (unsigned int i = 0; i < n; ++i) {
            bool const nan = std::isnan(plain[i].real()) || std::isnan(plain[i].imag());
            ASSERT_EQ(std::isnan(y[i].real()) || std::isnan(y[i].imag()), nan) << i;
            if (!nan && !std::isfinite(std::abs(plain[i]))) {
                EXPECT_EQ(y[i], plain[i]) << i;
                ++infinite;
            }
        }
        EXPECT_GE(infinite, 2);
        EXPECT_TRUE(std::isinf(y[n / 2].real()) && std::isinf(y[n / 2].imag()));
    }
}

// The vector kernels on several threads: updates give the one-thread bits; sums are formed part by
// part, four contiguous parts per thread in order, so they repeat bit for bit and differ from the
// plain sum only by rounding. Vectors shorter than the thread count, and empty ones, work too.
TEST(ThreadedVectorKernels, UpdatesExactSumsInFixedOrder)
{
    cd const s(0.5, -2.0);
    for (std::size_t n : {std::size_t(0), std::size_t(3), std::size_t(100001)}) {
        std::vector<cd> const x = RandomVector(n, 51), y0 = RandomVector(n, 52);
        std::vector<cd> const d = RandomVector(n, 53);
        struct Update {
            const char* name;
            std::function<void(std::vector<cd>&, int)> apply;
        };
        Update const updates[] = {
            {"cAdd", [&](std::vector<cd>& y, int t) { cAdd(x, y, t); }},
            {"cDeduct", [&](std::vector<cd>& y, int t) { cDeduct(x, y, t); }},
            {"cScaleFirstAndAdd complex", [&](std::vector<cd>& y, int t) { cScaleFirstAndAdd(s, x, y, t); }},
            {"cScaleFirstAndAdd real", [&](std::vector<cd>& y, int t) { cScaleFirstAndAdd(-1.5, x, y, t); }},
            {"cScaleSecondAndAdd", [&](std::vector<cd>& y, int t) { cScaleSecondAndAdd(x, s, y, t); }},
            {"cScaleAndAdd", [&](std::vector<cd>& y, int t) { cScaleAndAdd(s, x, 0.25, y, t); }},
            {"cScale", [&](std::vector<cd>& y, int t) { cScale(x, 0.75, y, t); }},
            {"cScale in place", [&](std::vector<cd>& y, int t) { cScale(y, 0.75, y, t); }},
            {"cMultiplyEach", [&](std::vector<cd>& y, int t) { cMultiplyEach(d, y, t); }},
            {"cDivideEach", [&](std::vector<cd>& y, int t) { cDivideEach(d, y, t); }},
            {"cMultiplyEach into", [&](std::vector<cd>& y, int t) { cMultiplyEach(x, d, y, t); }},
        };
        for (Update const& u : updates) {
            std::vector<cd> one = y0;
            u.apply(one, 1);
            for (int threads : {2, 3, 8}) {
                std::vector<cd> y = y0;
                u.apply(y, threads);
                EXPECT_EQ(y, one) << u.name << " n=" << n << " threads=" << threads;
            }
        }
        // The one-argument forms are the one-thread forms.
        std::vector<cd> a = y0, b = y0;
        cScaleAndAdd(s, x, 0.25, a);
        cScaleAndAdd(s, x, 0.25, b, 1);
        EXPECT_EQ(a, b);

        double plainNorm = 0.0;
        cd plainDot(0.0, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            plainNorm += std::abs(x[i]) * std::abs(x[i]);
            plainDot += x[i] * y0[i];
        }
        EXPECT_EQ(cTwoNorm(x, 1), plainNorm);
        EXPECT_EQ(cDot(x, y0, 1), plainDot);
        EXPECT_EQ(cTwoNorm(x), plainNorm);
        EXPECT_EQ(cDot(x, y0), plainDot);
        for (int threads : {2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " threads=" << threads);
            // Contiguous parts whose lengths differ by at most one, summed in order.
            double partsNorm = 0.0;
            cd partsDot(0.0, 0.0);
            std::size_t begin = 0;
            int const parts = 4 * threads;
            for (int p = 0; p < parts; ++p) {
                std::size_t const end = begin + n / parts + (static_cast<std::size_t>(p) < n % parts ? 1 : 0);
                double norm = 0.0;
                cd dot(0.0, 0.0);
                for (std::size_t i = begin; i < end; ++i) {
                    double const m = std::abs(x[i]);
                    norm += m * m;
                    dot += x[i] * y0[i];
                }
                partsNorm = p == 0 ? norm : partsNorm + norm;
                partsDot = p == 0 ? dot : partsDot + dot;
                begin = end;
            }
            EXPECT_EQ(cTwoNorm(x, threads), partsNorm);
            EXPECT_EQ(cDot(x, y0, threads), partsDot);
            // On a solve's team, whichever member runs a part, the bits are the same.
            SolveTeam::Run(threads, [&] {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(cTwoNorm(x, threads), partsNorm);
                    EXPECT_EQ(cDot(x, y0, threads), partsDot);
                }
            });
            EXPECT_NEAR(cTwoNorm(x, threads), plainNorm, 1e-12 * (1.0 + plainNorm));
            EXPECT_LT(std::abs(cDot(x, y0, threads) - plainDot), 1e-12 * (1.0 + std::abs(plainDot)));
        }
    }
    // A not-a-number anywhere reaches the sums on every thread count.
    std::vector<cd> x = RandomVector(50000, 54);
    x[49999] = cd(0.0, std::nan(""));
    for (int threads : {1, 4}) {
        EXPECT_TRUE(std::isnan(cTwoNorm(x, threads)));
        EXPECT_TRUE(std::isnan(cDot(x, x, threads).real()));
    }
}

// The fused passes of the iterations give, entry for entry and sum for sum, the bits of the
// separate kernels they replace: on one thread those of the plain loops, on several threads those
// of the separate threaded kernels, inside a team or not.
TEST(FusedPasses, SameBitsAsTheSeparateKernels)
{
    cd const s(0.5, -2.0), t(-0.25, 1.5);
    for (std::size_t n : {std::size_t(0), std::size_t(5), std::size_t(70001)}) {
        std::vector<cd> const p = RandomVector(n, 61), w = RandomVector(n, 62), x0 = RandomVector(n, 63),
                              r0 = RandomVector(n, 64), d0 = RandomVector(n, 65), v0 = RandomVector(n, 66);
        for (int threads : {1, 3, 8}) {
            for (bool team : {false, true}) {
                SCOPED_TRACE(testing::Message() << "n=" << n << " threads=" << threads << " team=" << team);
                SolveTeam::Run(team ? threads : 1, [&] {
                    std::vector<cd> x = x0, r = r0, xs = x0, rs = r0;
                    SquaresAndNorm const sums = cScaleFirstAndAddTwice(s, p, x, t, w, r, threads);
                    cScaleFirstAndAdd(s, p, xs, threads);
                    cScaleFirstAndAdd(t, w, rs, threads);
                    EXPECT_EQ(x, xs);
                    EXPECT_EQ(r, rs);
                    EXPECT_EQ(sums.squares, cDot(rs, rs, threads));
                    EXPECT_EQ(sums.norm, cTwoNorm(rs, threads));

                    x = x0, r = r0, xs = x0, rs = r0;
                    cScaleFirstAndAddTwice(0.75, p, x, -0.75, w, r, threads);
                    cScaleFirstAndAdd(0.75, p, xs, threads);
                    cScaleFirstAndAdd(-0.75, w, rs, threads);
                    EXPECT_EQ(x, xs);
                    EXPECT_EQ(r, rs);

                    std::vector<cd> y = x0, ys = x0;
                    EXPECT_EQ(cScaleFirstAndAddAndNorm(1.25, w, y, r0, threads), cTwoNorm(r0, threads));
                    cScaleFirstAndAdd(1.25, w, ys, threads);
                    EXPECT_EQ(y, ys);

                    y = v0, ys = v0;
                    double const norm = cScaleSecondAndAddAndNorm(w, -s, y, threads);
                    cScaleSecondAndAdd(w, -s, ys, threads);
                    EXPECT_EQ(y, ys);
                    EXPECT_EQ(norm, cTwoNorm(ys, threads));

                    y = v0, ys = v0;
                    cd const squares = cScaleAndDot(w, 0.125, y, threads);
                    cScale(w, 0.125, ys, threads);
                    EXPECT_EQ(y, ys);
                    EXPECT_EQ(squares, cDot(ys, ys, threads));

                    std::vector<cd> d = d0, ds = d0, v = v0, vs = v0;
                    x = x0, xs = x0;
                    cd const delta = cScaleAndAddTwiceAndScale(s, p, 0.3, d, x, 2.5, v, threads);
                    cScaleAndAdd(s, p, 0.3, ds, threads);
                    cAdd(ds, xs, threads);
                    cScale(vs, 2.5, vs, threads);
                    EXPECT_EQ(d, ds);
                    EXPECT_EQ(x, xs);
                    EXPECT_EQ(v, vs);
                    EXPECT_EQ(delta, cDot(vs, vs, threads));
                });
            }
        }
    }
}

// An entry stored below the diagonal stands for the same symmetric entry. The scaled product on
// one block of rows then must scale and test each y_i only once every row is done, since such an
// entry adds to an earlier y_i.
TEST(PackedProduct, EntryBelowTheDiagonalInTheScaledProduct)
{
    // A = [[4, 1], [1, 9]] with the 1 stored at (1, 0).
    Matrix const A = MakeMatrix({{{0, cd(4.0, 0.0)}}, {{1, cd(9.0, 0.0)}, {0, cd(1.0, 0.0)}}});
    std::vector<cd> const d = {cd(0.5, 0.0), cd(1.0 / 3.0, 0.0)};
    std::vector<cd> const x = {cd(1.0, 0.0), cd(1.0, 0.0)};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        PackedSymmetricMatrix packed(A, threads);
        for (bool conjugate : {false, true}) {
            std::vector<cd> work(2), y(2), steps(2);
            std::vector<cd> scaledX = {x[0] * d[0], x[1] * d[1]};
            if (conjugate) {
                cScaledConjgMultSym(packed, d, x, work, y);
                cConjgMultSym(A, scaledX, steps, threads);
            } else {
                cScaledMultSym(packed, d, x, work, y);
                cMultSym(A, scaledX, steps, threads);
            }
            for (int i = 0; i < 2; ++i)
                steps[i] = d[i] * steps[i];
            EXPECT_EQ(y, steps);
            // D*A*D*x = (7/6, 7/6).
            EXPECT_NEAR(std::abs(y[0] - cd(7.0 / 6.0, 0.0)), 0.0, 1e-15);
            EXPECT_NEAR(std::abs(y[1] - cd(7.0 / 6.0, 0.0)), 0.0, 1e-15);
        }
    }
}

// The fast product redoes itself with the standard complex arithmetic when a not-a-number comes
// out; an entry below the diagonal can bring one into an earlier y_i after that y_i was tested.
TEST(PackedProduct, NotANumberFromAnEntryBelowTheDiagonalIsRecovered)
{
    double const inf = std::numeric_limits<double>::infinity();
    // Row 1 holds only the entry (1, 0): y_0 gets 1*x_1 = 1*(inf + inf i), whose textbook product is
    // not-a-number in both parts where the standard one gives (inf, inf); y_1 gets 1*x_0 = 1.
    Matrix const A = MakeMatrix({{{0, cd(4.0, 0.0)}}, {{0, cd(1.0, 0.0)}}});
    std::vector<cd> const x = {cd(1.0, 0.0), cd(inf, inf)};
    cd const standard = cd(4.0, 0.0) * x[0] + cd(1.0, 0.0) * x[1];
    ASSERT_EQ(standard, cd(inf, inf));
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::vector<cd> y(2);
        cMultSym(A, x, y, threads);
        EXPECT_EQ(y[0], standard);
        EXPECT_EQ(y[1], cd(1.0, 0.0));
        std::vector<cd> const d = {cd(1.0, 0.0), cd(1.0, 0.0)};
        std::vector<cd> work(2);
        PackedSymmetricMatrix packed(A, threads);
        cScaledMultSym(packed, d, x, work, y);
        EXPECT_EQ(y[0], standard);
        EXPECT_EQ(y[1], cd(1.0, 0.0));
    }
}

// The scaled product reads the work vector, not x: a column beyond the rows must lie inside the
// work vector, as the three separate steps require, however long x and y are.
TEST(PackedProduct, ScaledProductRefusesAColumnBeyondTheWorkVector)
{
    Matrix const A = MakeMatrix({{{0, cd(2.0, 0.0)}, {3, cd(1.0, 0.0)}}, {{1, cd(3.0, 0.0)}}});
    std::vector<cd> const d = {cd(1.0, 0.0), cd(1.0, 0.0)};
    std::vector<cd> const x(4, cd(1.0, 0.0));
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        PackedSymmetricMatrix packed(A, threads);
        std::vector<cd> work(2), y(4);
        EXPECT_THROW(cMultSym(A, work, y, threads), std::out_of_range);
        EXPECT_THROW(cScaledMultSym(packed, d, x, work, y), std::out_of_range);
        EXPECT_THROW(cScaledConjgMultSym(packed, d, x, work, y), std::out_of_range);
        // With a work vector long enough the product runs, reading the work vector beyond the rows.
        std::vector<cd> longWork(4, cd(0.0, 0.0));
        cScaledMultSym(packed, d, x, longWork, y);
        EXPECT_EQ(y[0], cd(2.0, 0.0));
    }
}

// A solve's team runs every part of every job exactly once, whichever member takes it; a kernel
// called from inside a part runs on the member itself; an exception of the solve comes out of the
// team after the team has ended, and the next team works.
TEST(SolveTeam, RunsEveryPartOnceAndPassesExceptionsOn)
{
    EXPECT_GE(AvailableProcessors(), 1);
    EXPECT_EQ(UsableThreadCount(0), 1);
    EXPECT_EQ(UsableThreadCount(1), 1);
    EXPECT_EQ(UsableThreadCount(1000), AvailableProcessors());
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        std::vector<int> counts(97, 0);
        std::vector<double> sums(97, 0.0);
        std::vector<cd> const v = RandomVector(20000, 71);
        SolveTeam::Run(threads, [&] {
            for (int job = 0; job < 200; ++job) {
                SolveTeam::ForEach(97, threads, [&](int p) {
                    ++counts[p];
                    if (job == 0)
                        sums[p] = cTwoNorm(v, threads);
                });
            }
        });
        for (int p = 0; p < 97; ++p) {
            EXPECT_EQ(counts[p], 200) << p;
            EXPECT_EQ(sums[p], cTwoNorm(v, threads)) << p;
        }
        EXPECT_THROW(SolveTeam::Run(threads,
                                    [&] {
                                        SolveTeam::ForEach(8, threads, [&](int) {});
                                        throw std::runtime_error("stop");
                                    }),
                     std::runtime_error);
        int ran = 0;
        SolveTeam::Run(threads, [&] { SolveTeam::ForEach(1, threads, [&](int) { ++ran; }); });
        EXPECT_EQ(ran, 1);
    }
}
