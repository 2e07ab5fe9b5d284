/*
 * Tests the triangle quadrature rules and the one-dimensional Gauss–Jacobi rules they are built
 * from. A fixture parameterised by N fills x, y and w through TriangleMember(N). It then checks
 * sizes, reuse of the caller's vectors, agreement with ExactTriangleRule, positivity and
 * containment, point layout, weight symmetry and polynomial exactness. Separate tests pin the one-
 * and four-point rules to closed forms. GaussJacobiRule is checked against closed forms and a
 * high-precision reference, and it must throw on bad arguments.
 */
#include "quadrature/GaussIntegrationTables.h"
#include "quadrature/GaussJacobi.h"
#include "quadrature_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quadrature_test;

namespace
{

class TriangleRule : public ::testing::TestWithParam<int>
{
protected:
    int N() const { return GetParam(); }
    // The rule has N points in each of two directions, so its size is N squared; N = 3 gives 9
    // points.
    int Count() const { return N() * N(); }
    int Call(std::vector<double>& x, std::vector<double>& y, std::vector<double>& w) const
    {
        // Forwards the three output vectors to the routine chosen for member N; its return value
        // is the point count that the tests compare with Count().
        return TriangleMember(N())(x, y, w);
    }
};

TEST_P(TriangleRule, ReturnsPointCountAndSizesEveryVector)
{
    std::vector<double> x, y, w;
    EXPECT_EQ(Call(x, y, w), Count());
    EXPECT_EQ(x.size(), static_cast<std::size_t>(Count()));
    EXPECT_EQ(y.size(), static_cast<std::size_t>(Count()));
    EXPECT_EQ(w.size(), static_cast<std::size_t>(Count()));
}

TEST_P(TriangleRule, OverwritesVectorsOfAnyLength)
{
    std::vector<double> x0, y0, w0;
    Call(x0, y0, w0);

    // Longer than the rule (cut, capacity kept), shorter, and exactly as long, all full of junk.
    std::vector<double> x(Count() + 17, 99.0), y(3, -5.0), w(Count(), 7.0);
    // Capacity and buffer address are recorded so the checks below can show that storage is
    // reused. x shrinks from Count()+17 without giving up capacity, and w, already Count() long,
    // keeps its buffer.
    const std::size_t xCapacity = x.capacity();
    const double* wData = w.data();
    EXPECT_EQ(Call(x, y, w), Count());
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(x.capacity(), xCapacity);
    EXPECT_EQ(w.data(), wData);

    // A second call on the same vectors gives the same bits.
    EXPECT_EQ(Call(x, y, w), Count());
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(w, w0);
}

TEST_P(TriangleRule, MatchesExactRuleWithinBounds)
{
    std::vector<double> x, y, w;
    Call(x, y, w);
    const ExactRule exact = ExactTriangleRule(N());
    for (int p = 0; p < Count(); ++p)
    {
        // Coordinates are compared with an absolute bound and weights with a relative one, so
        // small weights are held to the same relative accuracy as large ones.
        EXPECT_LE(std::fabs(x[p] - exact.x[p]), 4.2e-16L) << "point " << p;
        EXPECT_LE(std::fabs(y[p] - exact.y[p]), 4.2e-16L) << "point " << p;
        EXPECT_LE(std::fabs((w[p] - exact.w[p]) / exact.w[p]), 1.8e-14L) << "point " << p;
    }
}

TEST_P(TriangleRule, WeightsPositiveSumToHalfPointsInside)
{
    std::vector<double> x, y, w;
    Call(x, y, w);
    double sum = 0.0;
    for (int p = 0; p < Count(); ++p)
    {
        sum += w[p];
        EXPECT_GT(w[p], 0.0);
        EXPECT_GT(x[p], 0.0);
        EXPECT_GT(y[p], 0.0);
        EXPECT_LT(x[p] + y[p], 1.0);
    }
    // 0.5 is the area of the reference triangle (0,0), (1,0), (0,1), so the weights must integrate
    // the constant 1 exactly.
    EXPECT_NEAR(sum, 0.5, 1e-15);
}

TEST_P(TriangleRule, PointOrderAndSymmetry)
{
    std::vector<double> x, y, w;
    Call(x, y, w);
    const int n = N();
    // Point p sits at index i + n*j with i = p % n, so x depends only on i; each block of n points
    // repeats the same x values.
    for (int p = 0; p < Count(); ++p)
        EXPECT_EQ(x[p], x[p % n]) << "point " << p;
    for (int i = 0; i + 1 < n; ++i)
        EXPECT_GT(x[i], x[i + 1]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            if (j + 1 < n)
            {
                // For a fixed i, y rises strictly with j.
                EXPECT_LT(y[i + n * j], y[i + n * (j + 1)]);
            }
            // The Legendre weights are symmetric, so mirrored points in v carry equal weights.
            EXPECT_NEAR(w[i + n * j], w[i + n * (n - 1 - j)], 1e-15 * w[i + n * j]);
        }
}

// Every monomial of total degree up to 2N-1 is integrated exactly, x^(2N) is not.
TEST_P(TriangleRule, ExactToDegreeTwoNMinusOne)
{
    std::vector<double> x, y, w;
    Call(x, y, w);
    const int n = N();
    // For N = 2 the degree is 3, and the loops below cover the 10 monomials with a + b <= 3.
    const int degree = 2 * n - 1;
    for (int a = 0; a <= degree; ++a)
        for (int b = 0; a + b <= degree; ++b)
            EXPECT_LT(RelativeError(TriangleMonomialSum(x, y, w, a, b), TriangleMonomialIntegral(a, b)),
                      2e-14)
                << "x^" << a << " y^" << b;

    // The first failing degree: the error of x^(2N) runs from 1/3 (N = 1) to about 6e-14 (N = 13).
    const double miss = RelativeError(TriangleMonomialSum(x, y, w, 2 * n, 0), TriangleMonomialIntegral(2 * n, 0));
    // The miss must exceed the 2e-14 exactness bound above, so that degree 2N is told apart from
    // rounding.
    EXPECT_GT(miss, 3e-14);
    double worst = 0.0;
    // Scans every monomial of total degree exactly 2N; at least one must miss by more than 1e-9,
    // which shows that exactness really stops at 2N - 1.
    for (int a = 0; a <= 2 * n; ++a)
        worst = std::max(worst, RelativeError(TriangleMonomialSum(x, y, w, a, 2 * n - a),
                                              TriangleMonomialIntegral(a, 2 * n - a)));
    EXPECT_GT(worst, 1e-9);
}

// Range is half-open, so the members run from N = 1 to N = 13, and each is named "N" plus its
// number.
INSTANTIATE_TEST_SUITE_P(AllMembers, TriangleRule, ::testing::Range(1, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return "N" + std::to_string(info.param); });

TEST(TriangleRuleCheckValues, OnePointRuleIsTheCentroid)
{
    std::vector<double> x, y, w;
    ASSERT_EQ(Oxlume::GaussPoints2D_Order1(x, y, w), 1);
    EXPECT_NEAR(x[0], 1.0 / 3.0, 1e-16);
    EXPECT_NEAR(y[0], 1.0 / 3.0, 1e-16);
    EXPECT_DOUBLE_EQ(w[0], 0.5);
    // x^2 has the integral 1/12 and the rule gives 1/18: the relative miss is 1/3.
    EXPECT_NEAR(RelativeError(TriangleMonomialSum(x, y, w, 2, 0), TriangleMonomialIntegral(2, 0)), 1.0 / 3.0,
                1e-15);
}

TEST(TriangleRuleCheckValues, FourPointRuleInClosedForm)
{
    std::vector<double> x, y, w;
    ASSERT_EQ(Oxlume::GaussPoints2D_Order2(x, y, w), 4);
    const double s3 = std::sqrt(3.0), s6 = std::sqrt(6.0);
    // x holds the Gauss–Jacobi nodes for exponent 1 with two points, (4 ± √6)/10, in falling
    // order. Each y is (1 - x) times a two-point Legendre node (3 ∓ √3)/6, and each weight is half
    // the matching Jacobi weight.
    const double ex[4] = {(4 + s6) / 10, (4 - s6) / 10, (4 + s6) / 10, (4 - s6) / 10};
    const double ey[4] = {((6 - s6) / 10) * (3 - s3) / 6, ((6 + s6) / 10) * (3 - s3) / 6,
                          ((6 - s6) / 10) * (3 + s3) / 6, ((6 + s6) / 10) * (3 + s3) / 6};
    const double ew[4] = {(9 - s6) / 72, (9 + s6) / 72, (9 - s6) / 72, (9 + s6) / 72};
    // The same points to six places, as printed in the rule's documentation.
    const double printed[4][3] = {{0.644949, 0.075031, 0.090979},
                                  {0.155051, 0.178559, 0.159021},
                                  {0.644949, 0.280020, 0.090979},
                                  {0.155051, 0.666390, 0.159021}};
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_NEAR(x[p], ex[p], 1e-15);
        EXPECT_NEAR(y[p], ey[p], 1e-15);
        EXPECT_NEAR(w[p], ew[p], 1e-16);
        EXPECT_NEAR(x[p], printed[p][0], 5e-7);
        EXPECT_NEAR(y[p], printed[p][1], 5e-7);
        EXPECT_NEAR(w[p], printed[p][2], 5e-7);
    }
}

TEST(GaussJacobiRule, CheckValuesInClosedForm)
{
    std::vector<long double> u, A;
    for (int a = 0; a <= 2; ++a)
    {
        Oxlume::GaussJacobiRule(a, 1, u, A);
        ASSERT_EQ(u.size(), 1u);
        // A one-point rule puts its node at the mean of the weight. With weight (1-u)^a on [0,1],
        // the integral is 1/(a+1) and the mean is 1/(a+2); a = 1 gives node 1/3 and weight 1/2.
        EXPECT_NEAR(static_cast<double>(u[0]), 1.0 / (a + 2), 1e-18);
        EXPECT_NEAR(static_cast<double>(A[0]), 1.0 / (a + 1), 1e-18);
    }
    const long double s3 = std::sqrt(3.0L), s6 = std::sqrt(6.0L), s10 = std::sqrt(10.0L);
    Oxlume::GaussJacobiRule(0, 2, u, A);
    EXPECT_NEAR(static_cast<double>(u[0] - (3 - s3) / 6), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(u[1] - (3 + s3) / 6), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(A[0] - 0.5L), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(A[1] - 0.5L), 0.0, 1e-18);
    Oxlume::GaussJacobiRule(1, 2, u, A);
    EXPECT_NEAR(static_cast<double>(u[0] - (4 - s6) / 10), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(u[1] - (4 + s6) / 10), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(A[0] - (9 + s6) / 36), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(A[1] - (9 - s6) / 36), 0.0, 1e-18);
    Oxlume::GaussJacobiRule(2, 2, u, A);
    EXPECT_NEAR(static_cast<double>(u[0] - (5 - s10) / 15), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(u[1] - (5 + s10) / 15), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(A[0] - (8 + s10) / 48), 0.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(A[1] - (8 - s10) / 48), 0.0, 1e-18);
}

// The extended-precision one-dimensional rules agree with the 60-digit reference far below
// double rounding, for every exponent and size the library uses.
TEST(GaussJacobiRule, AgreesWithHighPrecisionReference)
{
    std::vector<long double> u, A;
    for (int a = 0; a <= 2; ++a)
        for (int n = 1; n <= 13; ++n)
        {
            Oxlume::GaussJacobiRule(a, n, u, A);
            const Rule1D ref = ReferenceRule(a, n);
            ASSERT_EQ(u.size(), static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
            {
                // Nodes are checked absolutely and weights relatively. Both bounds lie below
                // double rounding, which only long double can meet.
                EXPECT_LT(std::fabs(u[i] - ref.nodes[i]), 1e-18L) << "a=" << a << " n=" << n << " i=" << i;
                EXPECT_LT(std::fabs((A[i] - ref.weights[i]) / ref.weights[i]), 2e-17L)
                    << "a=" << a << " n=" << n << " i=" << i;
            }
        }
}

TEST(GaussJacobiRule, RejectsMeaninglessArguments)
{
    std::vector<long double> u, A;
    // A rule with zero points and a negative exponent are both refused.
    EXPECT_THROW(Oxlume::GaussJacobiRule(0, 0, u, A), std::invalid_argument);
    EXPECT_THROW(Oxlume::GaussJacobiRule(-1, 3, u, A), std::invalid_argument);
}

} // namespace
