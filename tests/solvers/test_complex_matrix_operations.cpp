#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "solvers/complex_matrix_operations.h"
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
}
