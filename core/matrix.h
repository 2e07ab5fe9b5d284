#ifndef OXLUME_MATRIX_H
#define OXLUME_MATRIX_H

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "core/exceptions.h"
#include "core/oxlume_string.h"
#include "core/vector.h"

namespace Oxlume {

// Dense matrix stored as a list of row Vectors, with explicit row and column counters.
//
// Element access:  m(i, j)            value at row i, column j (unchecked)
//                  m[i]               row i as a Vector<TDataType>
// Counters:        m.RowCount(), m.ColumnCount()
// Row list:        m.Rows()
template <class TDataType>
class Matrix {
public:
    typedef Vector<TDataType> RowType;

    Matrix() : mRowCount(0), mColumnCount(0), mRowIndexBase(0), mColumnIndexBase(0) {}

    // A rows x columns matrix of zeros.
    Matrix(unsigned int rows, unsigned int columns)
        : mRowCount(0), mColumnCount(0), mRowIndexBase(0), mColumnIndexBase(0)
    {
        Resize(rows, columns);
    }

    Matrix(Matrix const& other) = default;
    Matrix(Matrix&& other) noexcept = default;
    Matrix& operator=(Matrix const& other) = default;
    Matrix& operator=(Matrix&& other) noexcept = default;

    // Matrix from a list of equally long rows; rows of unequal length raise std::invalid_argument.
    Matrix(std::vector<Vector<TDataType> > const& Other)
        : mRowCount(static_cast<unsigned int>(Other.size())), mColumnCount(0), mRowIndexBase(0),
          mColumnIndexBase(0)
    {
        if (Other.empty())
            return;
        mColumnCount = static_cast<unsigned int>(Other[0].size());
        for (std::size_t i = 0; i < Other.size(); ++i) {
            if (Other[i].size() != mColumnCount) {
                throw Exception(String("Matrix::Matrix(const Vector<Vector<TDataType> >& Other)"),
                                std::invalid_argument("Column's number are not equal for all the rows"),
                                *this);
            }
        }
        mRows.assign(Other.begin(), Other.end());
    }

    ~Matrix() {}

    // Sets the dimensions, keeping every value inside both the old and the new dimensions;
    // new positions are zero. Resizing to the current dimensions changes nothing.
    void Resize(unsigned int rows, unsigned int columns)
    {
        if (rows == mRowCount && columns == mColumnCount)
            return;
        mRows.resize(rows);
        for (std::size_t i = 0; i < mRows.size(); ++i)
            mRows[i].resize(columns, TDataType());
        mRowCount = rows;
        mColumnCount = columns;
    }

    unsigned int RowCount() const { return mRowCount; }
    unsigned int ColumnCount() const { return mColumnCount; }
    int RowIndexBase() const { return mRowIndexBase; }
    int ColumnIndexBase() const { return mColumnIndexBase; }

    TDataType& operator()(unsigned int i, unsigned int j) { return mRows[i - mRowIndexBase][j - mColumnIndexBase]; }
    TDataType const& operator()(unsigned int i, unsigned int j) const
    {
        return mRows[i - mRowIndexBase][j - mColumnIndexBase];
    }

    RowType& operator[](unsigned int i) { return mRows[i]; }
    RowType const& operator[](unsigned int i) const { return mRows[i]; }

    std::vector<RowType>& Rows() { return mRows; }
    std::vector<RowType> const& Rows() const { return mRows; }

private:
    unsigned int mRowCount;
    unsigned int mColumnCount;
    int mRowIndexBase;
    int mColumnIndexBase;
    std::vector<RowType> mRows;
};

// Writes "Matrix( rows * columns ) :" and a line break, then each row the matrix holds as its
// values in scientific notation with precision 5, each followed by a tab, and a line break.
// Only rows that exist are written, so a matrix whose construction failed (counters set, rows
// not yet filled) prints its header alone. The stream is left at precision 5 with the default
// floating-point notation.
template <class TDataType>
std::ostream& operator<<(std::ostream& stream, Matrix<TDataType> const& matrix)
{
    stream << "Matrix( " << matrix.RowCount() << " * " << matrix.ColumnCount() << " ) :" << std::endl;
    stream.setf(std::ios::scientific, std::ios::floatfield);
    stream.precision(5);
    std::vector<typename Matrix<TDataType>::RowType> const& rows = matrix.Rows();
    for (unsigned int i = 0; i < matrix.RowCount(); ++i) {
        long position = static_cast<long>(i) - matrix.RowIndexBase();
        if (position < 0 || static_cast<std::size_t>(position) >= rows.size())
            continue;
        for (std::size_t j = 0; j < rows[position].size(); ++j)
            stream << rows[position][j] << '\t';
        stream << std::endl;
    }
    stream.unsetf(std::ios::floatfield);
    return stream;
}

} // namespace Oxlume

#endif
