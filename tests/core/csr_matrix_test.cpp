/*
 * Exercises CSRMatrix, whose rows are vectors of (column, value) pairs kept in the order each
 * column was first added. Each test sizes the rows through Rows() before adding entries. The tests
 * check that repeated columns are summed in place, and they also check FindOrAppend, FreeData, the
 * dense text printer and the IndexCheck column predicate.
 */
#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <sstream>

#include "core/csr_matrix.h"

using Oxlume::CSRMatrix;
typedef std::complex<double> Complex;

TEST(CSRMatrix, AddValueKeepsFirstInsertionOrderAndSums)
{
    CSRMatrix<Complex> m;
    m.Rows().resize(6);
    Complex a(1, 2), b(3, 0), c(-0.5, 4);
    m.AddValue(2, 5, a);
    m.AddValue(2, 3, b);
    // A second add to column 5 sums into the existing pair instead of appending. Row 2 therefore
    // keeps column 5 holding a + c = (0.5, 6), then column 3 holding b.
    m.AddValue(2, 5, c);
    ASSERT_EQ(2u, m.Rows()[2].size());
    EXPECT_EQ(5u, m.Rows()[2][0].first);
    EXPECT_EQ(a + c, m.Rows()[2][0].second);
    EXPECT_EQ(3u, m.Rows()[2][1].first);
    EXPECT_EQ(b, m.Rows()[2][1].second);
    EXPECT_TRUE(m.Rows()[0].empty());
}

TEST(CSRMatrix, FindOrAppendAppendsZeroAtRowEnd)
{
    CSRMatrix<Complex> m;
    m.Rows().resize(10);
    m.AddValue(4, 6, Complex(1, 0));
    m.AddValue(4, 9, Complex(2, 0));
    // A column absent from the row is appended at the row's end with a zero value and returned by
    // reference, so the write below lands in the stored pair. An existing column returns its
    // stored value without growing the row.
    Complex& d = m.FindOrAppend(4, 4);
    EXPECT_EQ(Complex(0, 0), d);
    ASSERT_EQ(3u, m.Rows()[4].size());
    EXPECT_EQ(4u, m.Rows()[4][2].first);
    d = Complex(7, 7);
    EXPECT_EQ(Complex(7, 7), m.Rows()[4][2].second);
    EXPECT_EQ(Complex(2, 0), m.FindOrAppend(4, 9));
    EXPECT_EQ(3u, m.Rows()[4].size());
}

TEST(CSRMatrix, CancellingContributionsStayStored)
{
    CSRMatrix<Complex> m;
    m.Rows().resize(1);
    m.AddValue(0, 0, Complex(1, 1));
    // Entries whose sum reaches zero are not removed.
    m.AddValue(0, 0, Complex(-1, -1));
    ASSERT_EQ(1u, m.Rows()[0].size());
    EXPECT_EQ(Complex(0, 0), m.Rows()[0][0].second);
}

TEST(CSRMatrix, FreeDataReleasesEverything)
{
    CSRMatrix<Complex> m;
    m.Rows().resize(3);
    m.AddValue(1, 2, Complex(1, 0));
    // FreeData empties the rows down to zero capacity, so PrintInfo reports 0 * 0 and rows sized
    // again start empty.
    m.FreeData();
    EXPECT_EQ(0u, m.Rows().size());
    EXPECT_EQ(0u, m.Rows().capacity());
    std::ostringstream info;
    m.PrintInfo(info);
    EXPECT_EQ("Compressed row sparse matrix( 0 * 0 )", info.str());
    m.Rows().resize(3);
    for (auto const& row : m.Rows())
        EXPECT_TRUE(row.empty());
}

TEST(CSRMatrix, PrintDataListsUpperTriangleDensely)
{
    CSRMatrix<Complex> m;
    m.Rows().resize(2);
    m.AddValue(0, 0, Complex(1, 2));
    m.AddValue(0, 1, Complex(3, 0));
    m.AddValue(1, 1, Complex(4, 0));
    std::ostringstream out;
    // PrintData writes each row in full, with an absent column shown as zero (row 1, column 0
    // here). Each value is in scientific form with five digits and is followed by a comma
    // separator, and each row ends in a newline. The stream keeps precision 5 afterwards but its
    // float format flags are cleared, and a matrix with no rows writes nothing.
    m.PrintData(out);
    EXPECT_EQ("(1.00000e+00,2.00000e+00) , (3.00000e+00,0.00000e+00) , \n"
              "(0.00000e+00,0.00000e+00) , (4.00000e+00,0.00000e+00) , \n",
              out.str());
    EXPECT_EQ(5, out.precision());
    EXPECT_EQ(std::ios::fmtflags(0), out.flags() & std::ios::floatfield);

    std::ostringstream info;
    m.PrintInfo(info);
    EXPECT_EQ("Compressed row sparse matrix( 2 * 2 )", info.str());

    CSRMatrix<Complex> none;
    std::ostringstream empty;
    none.PrintData(empty);
    EXPECT_EQ("", empty.str());
    EXPECT_EQ(5, empty.precision());
}

TEST(CSRMatrix, IndexCheckMatchesColumn)
{
    // IndexCheck holds a column and matches only pairs with that column.
    CSRMatrix<Complex>::IndexCheck check(3);
    EXPECT_TRUE(check(CSRMatrix<Complex>::EntryType(3, Complex())));
    EXPECT_FALSE(check(CSRMatrix<Complex>::EntryType(4, Complex())));
}
