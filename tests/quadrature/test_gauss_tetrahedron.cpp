/*
 * Checks the thirteen tetrahedron rules GaussPoints3D_Order1 to Order13, reached through
 * TetrahedronMember. Each fills x, y, z and w with N cubed points for N points per direction.
 * Parameterized tests run every member against the long double product rule from the support code.
 * They check sizes, reuse of the output vectors, positivity, point order, symmetry and exactness
 * up to degree 2N - 1. Fixed-value tests compare selected members with closed forms and published
 * numbers, the three largest literal tables with BuildTetrahedronRule, and concurrent first calls
 * of one member.
 */
#include "quadrature/GaussIntegrationTables.h"
#include "quadrature/GaussJacobi.h"
#include "quadrature_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace quadrature_test;

namespace
{

// N is the parameter, 1 to 13; Call picks the member for N, which returns its point count N * N *
// N.
class TetrahedronRule : public ::testing::TestWithParam<int>
{
protected:
    int N() const { return GetParam(); }
    int Count() const { return N() * N() * N(); }
    int Call(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, std::vector<double>& w) const
    {
        return TetrahedronMember(N())(x, y, z, w);
    }
};

TEST_P(TetrahedronRule, ReturnsPointCountAndSizesEveryVector)
{
    std::vector<double> x, y, z, w;
    EXPECT_EQ(Call(x, y, z, w), Count());
    EXPECT_EQ(x.size(), static_cast<std::size_t>(Count()));
    EXPECT_EQ(y.size(), static_cast<std::size_t>(Count()));
    EXPECT_EQ(z.size(), static_cast<std::size_t>(Count()));
    EXPECT_EQ(w.size(), static_cast<std::size_t>(Count()));
}

TEST_P(TetrahedronRule, OverwritesVectorsOfAnyLength)
{
    std::vector<double> x0, y0, z0, w0;
    Call(x0, y0, z0, w0);

    // Empty, exactly as long (no reallocation), much longer (cut, capacity kept), and shorter.
    std::vector<double> x, y(Count(), 1.5), z(Count() + 5000, -3.0), w(10, 8.0);
    // The buffer address of y and the capacity of z show whether the call reuses the vectors'
    // storage or replaces it.
    const double* yData = y.data();
    const std::size_t zCapacity = z.capacity();
    EXPECT_EQ(Call(x, y, z, w), Count());
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(z, z0);
    EXPECT_EQ(w, w0);
    // y already held Count values, so its data stays in place; z is cut to Count but keeps its
    // larger capacity.
    EXPECT_EQ(y.data(), yData);
    EXPECT_EQ(z.capacity(), zCapacity);

    // A second call on filled vectors gives the same rule, so nothing is appended.
    EXPECT_EQ(Call(x, y, z, w), Count());
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(z, z0);
    EXPECT_EQ(w, w0);
}

// Each value agrees with the exact rule within the family's tightest bounds: coordinates within
// 3.3e-16 absolute and 2e-14 relative, weights within 5.9e-15 relative.
TEST_P(TetrahedronRule, MatchesExactRuleWithinBounds)
{
    std::vector<double> x, y, z, w;
    Call(x, y, z, w);
    const ExactRule exact = ExactTetrahedronRule(N());
    // Both bounds must hold. For a reference of 0.5 the absolute bound 3.3e-16 is the tighter one;
    // near a face, at 1e-5, the relative bound allows only 2e-19.
    auto coordinateOk = [](double value, long double ref) {
        const long double d = std::fabs(value - ref);
        return d <= 3.3e-16L && d <= 2e-14L * std::fabs(ref);
    };
    for (int p = 0; p < Count(); ++p)
    {
        EXPECT_TRUE(coordinateOk(x[p], exact.x[p])) << "x at point " << p;
        EXPECT_TRUE(coordinateOk(y[p], exact.y[p])) << "y at point " << p;
        EXPECT_TRUE(coordinateOk(z[p], exact.z[p])) << "z at point " << p;
        EXPECT_LE(std::fabs((w[p] - exact.w[p]) / exact.w[p]), 5.9e-15L) << "w at point " << p;
    }
}

TEST_P(TetrahedronRule, WeightsPositiveSumToSixthPointsInside)
{
    std::vector<double> x, y, z, w;
    Call(x, y, z, w);
    double sum = 0.0;
    for (int p = 0; p < Count(); ++p)
    {
        sum += w[p];
        EXPECT_GT(w[p], 0.0);
        EXPECT_GT(x[p], 0.0);
        EXPECT_GT(y[p], 0.0);
        EXPECT_GT(z[p], 0.0);
        // This fourth margin is the distance to the face x + y + z = 1.
        EXPECT_GT(1.0 - x[p] - y[p] - z[p], 0.0);
    }
    // Summed in point order: the members computed from the formula (up to 10 points per
    // direction) come within 2e-16, the large literal tables within a relative 3e-14.
    EXPECT_NEAR(sum, 1.0 / 6.0, N() <= 10 ? 2e-16 : 3e-14 / 6.0);
}

TEST_P(TetrahedronRule, PointOrderAndSymmetry)
{
    std::vector<double> x, y, z, w;
    Call(x, y, z, w);
    const int n = N();
    for (int p = 0; p < Count(); ++p)
    {
        // p % n is the x index i and p % (n * n) is i + n j, so x depends on i only and y on i and
        // j only.
        EXPECT_EQ(x[p], x[p % n]) << "point " << p;
        EXPECT_EQ(y[p], y[p % (n * n)]) << "point " << p;
    }
    // x falls with i, y falls with j and z rises with k, the order that ExactTetrahedronRule
    // builds.
    for (int i = 0; i + 1 < n; ++i)
        EXPECT_GT(x[i], x[i + 1]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            if (j + 1 < n)
            {
                EXPECT_GT(y[i + n * j], y[i + n * (j + 1)]);
            }
            for (int k = 0; k < n; ++k)
            {
                const int p = i + n * j + n * n * k;
                if (k + 1 < n)
                {
                    EXPECT_LT(z[p], z[p + n * n]);
                }
                // Mirrored Legendre nodes carry equal weights.
                const int mirror = i + n * j + n * n * (n - 1 - k);
                // The tolerance is relative to w[p]; the mirror of k is n - 1 - k, for example k =
                // 0 with k = n - 1.
                EXPECT_NEAR(w[p], w[mirror], 1e-15 * w[p]);
            }
        }
    // Point 0 lies next to the vertex (1,0,0), the last point next to (0,0,1).
    EXPECT_EQ(*std::max_element(x.begin(), x.end()), x[0]);
    EXPECT_EQ(*std::max_element(z.begin(), z.end()), z[Count() - 1]);
}

// Every monomial of total degree up to 2N-1 is integrated exactly; at degree 2N the rule fails.
TEST_P(TetrahedronRule, ExactToDegreeTwoNMinusOne)
{
    std::vector<double> x, y, z, w;
    Call(x, y, z, w);
    const int n = N();
    // Degrees run to 2N, one past the expected exact range; for N = 13 that is 3654 monomials
    // summed over 2197 points.
    const int top = 2 * n;
    const std::size_t count = w.size();
    // Power tables, so that the sweep over all monomials stays cheap.
    std::vector<double> px(count * (top + 1)), py(count * (top + 1)), pz(count * (top + 1));
    for (std::size_t p = 0; p < count; ++p)
    {
        // Each point has top + 1 entries: power 0 first, then each entry the previous one times
        // the coordinate. With N = 2 the stride is 5, and px[5 p + 3] is x[p] cubed.
        px[p * (top + 1)] = py[p * (top + 1)] = pz[p * (top + 1)] = 1.0;
        for (int e = 1; e <= top; ++e)
        {
            px[p * (top + 1) + e] = px[p * (top + 1) + e - 1] * x[p];
            py[p * (top + 1) + e] = py[p * (top + 1) + e - 1] * y[p];
            pz[p * (top + 1) + e] = pz[p * (top + 1) + e - 1] * z[p];
        }
    }
    auto sum = [&](int a, int b, int c) {
        double s = 0.0;
        for (std::size_t p = 0; p < count; ++p)
            s += w[p] * px[p * (top + 1) + a] * py[p * (top + 1) + b] * pz[p * (top + 1) + c];
        return s;
    };
    double worstExact = 0.0;
    double worstMiss = 0.0;
    // Degrees below 2N feed the worst exact error, and degree 2N feeds the worst miss.
    for (int a = 0; a <= top; ++a)
        for (int b = 0; a + b <= top; ++b)
            for (int c = 0; a + b + c <= top; ++c)
            {
                const double err = RelativeError(sum(a, b, c), TetrahedronMonomialIntegral(a, b, c));
                if (a + b + c < top)
                    worstExact = std::max(worstExact, err);
                else if (a + b + c == top)
                    worstMiss = std::max(worstMiss, err);
            }
    EXPECT_LT(worstExact, 2e-14);
    // At least one degree-2N monomial must miss by more than 1e-8, which shows that exactness
    // stops at 2N - 1.
    EXPECT_GT(worstMiss, 1e-8);
    // The pure power x^(2N) misses too: by 3/8 for N = 1, down to about 2.7e-13 for N = 13.
    EXPECT_GT(RelativeError(sum(top, 0, 0), TetrahedronMonomialIntegral(top, 0, 0)), 1e-13);
}

// Range excludes its end, giving N = 1 to 13, named N1 to N13.
INSTANTIATE_TEST_SUITE_P(AllMembers, TetrahedronRule, ::testing::Range(1, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return "N" + std::to_string(info.param); });

TEST(TetrahedronRuleCheckValues, OnePointRuleIsTheCentroid)
{
    std::vector<double> x, y, z, w;
    ASSERT_EQ(Oxlume::GaussPoints3D_Order1(x, y, z, w), 1);
    EXPECT_DOUBLE_EQ(x[0], 0.25);
    EXPECT_DOUBLE_EQ(y[0], 0.25);
    EXPECT_DOUBLE_EQ(z[0], 0.25);
    EXPECT_DOUBLE_EQ(w[0], 1.0 / 6.0);
    // The centroid rule gives x squared the sum (1/6)(1/16) = 1/96, against the exact 2!/5! =
    // 1/60, a relative error of 1 - 60/96 = 3/8.
    EXPECT_NEAR(RelativeError(TetrahedronMonomialSum(x, y, z, w, 2, 0, 0), TetrahedronMonomialIntegral(2, 0, 0)),
                3.0 / 8.0, 1e-15);
}

TEST(TetrahedronRuleCheckValues, EightPointRule)
{
    std::vector<double> x, y, z, w;
    ASSERT_EQ(Oxlume::GaussPoints3D_Order2(x, y, z, w), 8);
    const double s3 = std::sqrt(3.0), s6 = std::sqrt(6.0), s10 = std::sqrt(10.0);
    // With N = 2, x[0] = (5 + sqrt 10)/15 ≈ 0.544152 and y[0] = (1 - x[0])(4 + sqrt 6)/10 ≈
    // 0.455848 × 0.644949 ≈ 0.293999, the values printed in the first row below.
    EXPECT_NEAR(x[0], (5 + s10) / 15, 2e-16);
    EXPECT_NEAR(y[0], ((10 - s10) / 15) * (4 + s6) / 10, 2e-16);
    EXPECT_NEAR(z[0], ((10 - s10) / 15) * ((6 - s6) / 10) * (3 - s3) / 6, 2e-16);
    EXPECT_NEAR(w[0], ((8 - s10) / 48) * ((9 - s6) / 36) * 0.5, 1e-17);
    // Six decimals are printed, so they are checked to half a unit in the last place, 5e-7.
    const double printed[8][4] = {
        {0.544152, 0.293999, 0.034203, 0.009169}, {0.122515, 0.565933, 0.065839, 0.021157},
        {0.544152, 0.070680, 0.081396, 0.016027}, {0.122515, 0.136055, 0.156683, 0.036980},
        {0.544152, 0.293999, 0.127647, 0.009169}, {0.122515, 0.565933, 0.245713, 0.021157},
        {0.544152, 0.070680, 0.303773, 0.016027}, {0.122515, 0.136055, 0.584748, 0.036980}};
    // Rows follow i + 2 j + 4 k, so rows 0, 2, 4 and 6 share the first x, and rows 4 to 7 repeat
    // the x, y and w of rows 0 to 3.
    for (int p = 0; p < 8; ++p)
    {
        EXPECT_NEAR(x[p], printed[p][0], 5e-7) << "point " << p;
        EXPECT_NEAR(y[p], printed[p][1], 5e-7) << "point " << p;
        EXPECT_NEAR(z[p], printed[p][2], 5e-7) << "point " << p;
        EXPECT_NEAR(w[p], printed[p][3], 5e-7) << "point " << p;
    }
}

// First and last points of the members with 7 to 13 points per direction, as published with
// the rules (their last digits need not be reproduced, only the rule within its bounds).
TEST(TetrahedronRuleCheckValues, FirstAndLastPointsOfLargeMembers)
{
    struct Row
    {
        int n;
        int index;
        double x, y, z, w;
        double tolerance;
    };
    // Each member gives index 0 and the last index, N cubed minus 1 (342 for N = 7); tolerances
    // are relative to each published value.
    const Row rows[] = {
        {7, 0, 0.9111831665630028, 0.083819770969050453, 0.00012715547057372934, 3.0136322880032597e-07, 2e-14},
        {7, 342, 0.020132773773400503, 0.022026814036977056, 0.93346716308022126, 0.00017855173271447136, 2e-14},
        {8, 0, 0.92850896495990676, 0.068300107378479996, 6.335609767432011e-05, 7.8141131058717432e-08, 2e-14},
        {8, 511, 0.016097759551921054, 0.01749369834846751, 0.94722043115522037, 8.9697824874495591e-05, 2e-14},
        {9, 0, 0.94124586421327416, 0.056623839325256095, 3.3914064555474709e-05, 2.3153985265800039e-08, 2e-14},
        {9, 728, 0.013165885597114513, 0.01422265751226061, 0.95712759897085686, 4.8296194253282791e-05, 2e-14},
        {10, 0, 0.95087429264052303, 0.047650509913223456, 1.9246511247678688e-05, 7.6581493244158962e-09, 2e-14},
        {10, 999, 0.010968452456174171, 0.011786895656090974, 0.96449479915984537, 2.7527017062858944e-05, 2e-14},
        {11, 0, 0.9583251437866482, 0.04062158171729427, 1.146559955985370e-05, 2.7770963084512658e-09, 3e-14},
        {11, 1330, 0.009278973831348791, 0.009925321099441581, 0.9701190857772392, 1.6452305069975173e-05, 3e-14},
        {12, 0, 0.9642065352926716, 0.035021683760384364, 7.115575581057385e-06, 1.0888629065520772e-09, 2.5e-14},
        {12, 1727, 0.0079520457026383, 0.008471152032902125, 0.9745085360627611, 1.0236370264561194e-05, 2.5e-14},
        {13, 0, 0.968928894228589, 0.030492861151710057, 4.573031754540571e-06, 4.565388213585472e-10, 2.5e-14},
        {13, 2196, 0.0068908313099587115, 0.0073139024582118016, 0.9779991313394976, 6.591996785972207e-06, 2.5e-14},
    };
    for (const Row& r : rows)
    {
        std::vector<double> x, y, z, w;
        ASSERT_EQ(TetrahedronMember(r.n)(x, y, z, w), r.n * r.n * r.n);
        EXPECT_NEAR(x[r.index], r.x, r.tolerance * r.x) << "n=" << r.n;
        EXPECT_NEAR(y[r.index], r.y, r.tolerance * r.y) << "n=" << r.n;
        EXPECT_NEAR(z[r.index], r.z, r.tolerance * r.z) << "n=" << r.n;
        EXPECT_NEAR(w[r.index], r.w, r.tolerance * r.w) << "n=" << r.n;
    }
}

// The tightest margins to the faces of the tetrahedron and the weight range.
TEST(TetrahedronRuleCheckValues, MarginsOfLargeMembers)
{
    std::vector<double> x, y, z, w;
    Oxlume::GaussPoints3D_Order11(x, y, z, w);
    // For N = 11, index 10 is i = 10 with j = k = 0, the smallest x node; index 110 is j = 10 with
    // i = k = 0; index 0 holds the smallest z.
    EXPECT_NEAR(*std::min_element(x.begin(), x.end()), 0.009278973831348791, 3e-14 * 0.0093);
    EXPECT_EQ(std::min_element(x.begin(), x.end()) - x.begin(), 10);
    EXPECT_EQ(std::min_element(y.begin(), y.end()) - y.begin(), 110);
    EXPECT_NEAR(y[110], 4.175e-4, 1e-7);
    EXPECT_EQ(std::min_element(z.begin(), z.end()) - z.begin(), 0);
    // Point 1210 is k = 10 with i = j = 0, the mirror of point 0. Its distance to the fourth face,
    // about 1.1466e-5, equals z[0], and its weight equals w[0].
    EXPECT_NEAR(1.0 - x[1210] - y[1210] - z[1210], 1.1466e-5, 1e-9);
    EXPECT_NEAR(*std::min_element(w.begin(), w.end()), 2.777e-9, 1e-12);
    EXPECT_NEAR(w[1210], w[0], 1e-24);
    // The largest weight sits at 689 = 7 + 11·7 + 121·5, that is i = j = 7 and the middle k = 5.
    EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), 689);
    EXPECT_NEAR(w[689], 7.415e-4, 1e-7);

    struct Margin
    {
        int n;
        int corner;
        double smallest;
    };
    // Each corner is i = j = 0 with the last k: 1584 = 144 × 11 and 2028 = 169 × 12. The smallest
    // margin of the whole rule is both z[0] and that corner's distance to the fourth face.
    const Margin margins[] = {{12, 1584, 7.12e-6}, {13, 2028, 4.57e-6}};
    for (const Margin& m : margins)
    {
        TetrahedronMember(m.n)(x, y, z, w);
        double smallest = 1.0;
        for (std::size_t p = 0; p < w.size(); ++p)
            smallest = std::min({smallest, x[p], y[p], z[p], 1.0 - x[p] - y[p] - z[p]});
        EXPECT_NEAR(smallest, m.smallest, 0.01e-6) << "n=" << m.n;
        EXPECT_NEAR(z[0], m.smallest, 0.01e-6) << "n=" << m.n;
        EXPECT_NEAR(1.0 - x[m.corner] - y[m.corner] - z[m.corner], m.smallest, 0.01e-6) << "n=" << m.n;
    }
}

// Integrals quoted with the large tables, exact (degree 2N - 1) and inexact (degree 2N).
TEST(TetrahedronRuleCheckValues, QuotedIntegralsOfLargeMembers)
{
    struct Quoted
    {
        int n;
        int a, b, c;
        double ruleValue;
        double tolerance;
    };
    // For N = 11, degree 21 is exact and degree 22 is not; 22!/25! = 1/(23·24·25) = 1/13800. The N
    // = 12 and N = 13 rows are of degree 2N.
    const Quoted quoted[] = {
        {11, 7, 7, 7, 2.0634119395321401e-13, 1e-14},  // exact: 7!7!7!/24!
        {11, 8, 7, 7, 6.6029174270996e-14, 1e-12},     // exact 6.602918206502848e-14
        {11, 22, 0, 0, 7.2463768112732e-05, 1e-12},    // exact 1/13800
        {12, 0, 12, 12, 2.10712865763e-11, 1e-10},     // exact 2.10712906282e-11
        {13, 0, 13, 13, 4.38552745530e-12, 1e-10},     // exact 4.38552723666e-12
    };
    for (const Quoted& q : quoted)
    {
        std::vector<double> x, y, z, w;
        TetrahedronMember(q.n)(x, y, z, w);
        const double value = TetrahedronMonomialSum(x, y, z, w, q.a, q.b, q.c);
        // The tolerance is relative to the rule's own quoted value, so the inexact rows check that
        // the member reproduces its published miss.
        EXPECT_NEAR(value, q.ruleValue, q.tolerance * q.ruleValue)
            << "n=" << q.n << " x^" << q.a << " y^" << q.b << " z^" << q.c;
    }
    // Pure powers of degree 2N come much closer than mixed monomials.
    std::vector<double> x, y, z, w;
    Oxlume::GaussPoints3D_Order12(x, y, z, w);
    const double e12 = (TetrahedronMonomialSum(x, y, z, w, 24, 0, 0) - static_cast<double>(TetrahedronMonomialIntegral(24, 0, 0))) /
                       static_cast<double>(TetrahedronMonomialIntegral(24, 0, 0));
    // The relative error is near -3.5e-12 for x^24, against about -1.9e-7 for the mixed y^12 z^12
    // quoted above.
    EXPECT_NEAR(e12, -3.5e-12, 0.2e-12);
}

// The literal tables of the three largest members agree with the rule computed here from the
// Gauss-Jacobi formulas in long double, to within a unit or two in the last place.
TEST(TetrahedronRuleTables, AgreeWithTheFormula)
{
    // The bound 4.5e-16 relative is about twice double's epsilon of 2.2e-16.
    for (int n = 11; n <= 13; ++n)
    {
        std::vector<double> x, y, z, w;
        TetrahedronMember(n)(x, y, z, w);
        // The formula rule must list its points in the same order, since values are compared index
        // by index.
        const Oxlume::QuadratureRule formula = Oxlume::BuildTetrahedronRule(n);
        ASSERT_EQ(formula.w.size(), w.size());
        for (std::size_t p = 0; p < w.size(); ++p)
        {
            EXPECT_NEAR(x[p], formula.x[p], 4.5e-16 * formula.x[p]) << "n=" << n << " point " << p;
            EXPECT_NEAR(y[p], formula.y[p], 4.5e-16 * formula.y[p]) << "n=" << n << " point " << p;
            EXPECT_NEAR(z[p], formula.z[p], 4.5e-16 * formula.z[p]) << "n=" << n << " point " << p;
            EXPECT_NEAR(w[p], formula.w[p], 4.5e-16 * formula.w[p]) << "n=" << n << " point " << p;
        }
    }
}

// Computed rules are built once on first use; concurrent first calls must all see the full rule.
TEST(TetrahedronRuleConcurrency, ConcurrentFirstCallsAgree)
{
    const int threads = 4;
    std::vector<std::vector<double>> zs(threads);
    std::vector<int> counts(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            std::vector<double> x, y, w;
            counts[t] = Oxlume::GaussPoints3D_Order9(x, y, zs[t], w);
        });
    for (std::thread& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t)
    {
        // 729 is 9 cubed, and every thread's z must equal thread 0's exactly.
        EXPECT_EQ(counts[t], 729);
        EXPECT_EQ(zs[t], zs[0]);
    }
}

} // namespace
