/*
 * Checks Vector, which copies by value and binds to a std::vector reference, and Matrix, built
 * from a list of equal-length rows and stored as row vectors. The tests cover Resize keeping the
 * overlapping block and zero-filling the rest, construction and its ragged-row error message, and
 * copy independence. They also cover the stream printer with its header and scientific rows,
 * including its use through Oxlume::String.
 */
#include <gtest/gtest.h>

#include <complex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/matrix.h"
#include "core/oxlume_string.h"
#include "core/vector.h"

using Oxlume::Matrix;
using Oxlume::Vector;

namespace {

// Builds the row list first and passes it to the Matrix constructor, which checks that every row
// has the same length.
Matrix<double> FromRows(std::initializer_list<std::initializer_list<double> > rows)
{
    Vector<Vector<double> > list;
    for (auto const& r : rows)
        list.push_back(Vector<double>(r));
    return Matrix<double>(list);
}

} // namespace

TEST(Vector, ValueSemanticsAndStandardVectorPart)
{
    Vector<double> a(3, 1.5);
    Vector<double> b(a);
    b[0] = 9.0;
    EXPECT_EQ(1.5, a[0]);
    // Vector binds to a std::vector reference, and growing it through that reference extends b
    // with zero-valued elements.
    std::vector<double>& plain = b;
    plain.resize(5);
    EXPECT_EQ(5u, b.size());
    EXPECT_EQ(0.0, b[4]);
    Vector<int> ids{1, 2, 3};
    EXPECT_EQ(3u, ids.size());
}

TEST(Matrix, ResizeKeepsOverlapAndZeroesTheRest)
{
    Matrix<double> m = FromRows({{1, 2, 3}, {4, 5, 6}});
    // Going from 2 x 3 to 3 x 2 keeps the overlapping 2 x 2 block {1,2},{4,5}, drops the third
    // column and adds a zero row. Every row is itself resized to the new column count.
    m.Resize(3, 2);
    ASSERT_EQ(3u, m.RowCount());
    ASSERT_EQ(2u, m.ColumnCount());
    double expected[3][2] = {{1, 2}, {4, 5}, {0, 0}};
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_EQ(2u, m[i].size());
        for (unsigned j = 0; j < 2; ++j)
            EXPECT_EQ(expected[i][j], m(i, j)) << i << "," << j;
    }

    Matrix<double> same = FromRows({{7, 8}, {9, 10}});
    same.Resize(2, 2);
    EXPECT_EQ(7, same(0, 0));
    EXPECT_EQ(10, same(1, 1));

    Matrix<double> square = FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    square.Resize(3, 1);
    EXPECT_EQ(1, square(0, 0));
    EXPECT_EQ(4, square(1, 0));
    EXPECT_EQ(7, square(2, 0));
    EXPECT_EQ(1u, square[2].size());
}

TEST(Matrix, ResizeToNoRowsThenBack)
{
    Matrix<double> m;
    // With no rows the column count of 5 is still kept, and growing back to two rows yields
    // zero-filled rows of that width.
    m.Resize(0, 5);
    EXPECT_EQ(0u, m.RowCount());
    EXPECT_EQ(5u, m.ColumnCount());
    EXPECT_TRUE(m.Rows().empty());
    m.Resize(2, 5);
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < 5; ++j)
            EXPECT_EQ(0.0, m(i, j));
}

TEST(Matrix, ComplexElementMatrixResizedFromEmpty)
{
    Matrix<std::complex<double> > k;
    k.Resize(12, 12);
    unsigned count = 0;
    for (unsigned i = 0; i < k.RowCount(); ++i)
        for (unsigned j = 0; j < k.ColumnCount(); ++j) {
            EXPECT_EQ(std::complex<double>(0, 0), k(i, j));
            ++count;
        }
    // Default-built complex entries compare equal to zero, and 12 x 12 gives 144 entries.
    EXPECT_EQ(144u, count);
    k(3, 4) += std::complex<double>(1, -1);
    EXPECT_EQ(std::complex<double>(1, -1), k(3, 4));
}

TEST(Matrix, ConstructionFromRows)
{
    Matrix<double> m = FromRows({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(3u, m.RowCount());
    EXPECT_EQ(2u, m.ColumnCount());
    EXPECT_EQ(6, m(2, 1));

    // The extra parentheses keep this line from being read as a function declaration.
    Matrix<double> empty((Vector<Vector<double> >()));
    EXPECT_EQ(0u, empty.RowCount());
    EXPECT_EQ(0u, empty.ColumnCount());
    EXPECT_TRUE(empty.Rows().empty());
}

TEST(Matrix, RaggedRowsRaiseWithHeaderOnly)
{
    try {
        // The rows have lengths 2 and 1. The message header reads 2 * 2, taking the column count
        // from the first row, and carries no element data.
        FromRows({{1, 2}, {3}});
        FAIL() << "no error";
    } catch (std::invalid_argument const& e) {
        EXPECT_EQ(std::string("in Matrix( 2 * 2 ) :\n Matrix::Matrix(const Vector<Vector<TDataType> >& Other)\n"
                              "with subject    :  Column's number are not equal for all the rows"),
                  e.what());
    }
}

TEST(Matrix, CopyIsIndependent)
{
    Matrix<double> a = FromRows({{1, 2}, {3, 4}});
    Matrix<double> b(a);
    b(0, 0) = 100;
    EXPECT_EQ(1, a(0, 0));
    EXPECT_EQ(100, b(0, 0));
}

TEST(Matrix, PrinterWritesHeaderAndScientificRows)
{
    std::ostringstream out;
    // The printer writes a "Matrix( rows * columns ) :" header, then each row with every value in
    // scientific form followed by a tab, ending each row with a newline. It leaves precision at 5
    // but clears the float format, so 0.5 written afterwards prints as 0.5.
    out << FromRows({{1, 0}, {0, -2.5}});
    EXPECT_EQ("Matrix( 2 * 2 ) :\n1.00000e+00\t0.00000e+00\t\n0.00000e+00\t-2.50000e+00\t\n", out.str());
    EXPECT_EQ(5, out.precision());
    EXPECT_EQ(std::ios::fmtflags(0), out.flags() & std::ios::floatfield);
    out.str("");
    out << 0.5;
    EXPECT_EQ("0.5", out.str());

    std::ostringstream empty;
    // A matrix with no rows prints only its header.
    empty << Matrix<double>();
    EXPECT_EQ("Matrix( 0 * 0 ) :\n", empty.str());
    EXPECT_EQ(5, empty.precision());
}

TEST(Matrix, StringAppendUsesPrinterWithoutLeakingFormat)
{
    Oxlume::String s("m=");
    // The String append goes through the same printer, and 0.25 appended afterwards comes out in
    // default notation.
    s << FromRows({{1.5}}) << 0.25;
    EXPECT_EQ("m=Matrix( 1 * 1 ) :\n1.50000e+00\t\n0.25", s);
}
