#ifndef OXLUME_CSR_MATRIX_H
#define OXLUME_CSR_MATRIX_H

#include <algorithm>
#include <complex>
#include <cstddef>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "core/row_blocks.h"
#include "core/vector.h"

namespace Oxlume {

// Sparse square matrix for the assembled system: one row per free equation, each row an
// unsorted list of (column, value) entries in first-insertion order. Only the upper triangle of
// the complex symmetric system is stored (column not below row); callers keep that invariant.
//
// The row list is read and resized directly through Rows(); its length is both the row count
// and the column count. Nothing checks rows or columns.
//
// Rows added by Resize keep their entries in the matrix' own storage, a few large blocks (see
// RowBlocks) that go back to the system once the last of these rows is freed, or one by one
// through Storage(). Rows made otherwise (Rows().resize) use the free store.
template <class TDataType>
class CSRMatrix {
public:
    typedef std::pair<unsigned int, TDataType> EntryType;
    typedef std::vector<EntryType, RowAllocator<EntryType> > RowType;
    typedef Vector<RowType> RowListType;

    // True for an entry whose column equals the one held.
    class IndexCheck {
    public:
        explicit IndexCheck(unsigned int column) : mColumn(column) {}
        bool operator()(EntryType const& entry) const { return entry.first == mColumn; }

    private:
        unsigned int mColumn;
    };

    CSRMatrix() {}
    // A copy's rows use the free store.
    CSRMatrix(CSRMatrix const& other) : mRows(other.mRows) {}
    CSRMatrix(CSRMatrix&& other) noexcept : mStorage(std::move(other.mStorage)), mRows(std::move(other.mRows)) {}
    CSRMatrix& operator=(CSRMatrix const& other)
    {
        if (this != &other)
            mRows = other.mRows;
        return *this;
    }
    CSRMatrix& operator=(CSRMatrix&& other) noexcept
    {
        if (this != &other) {
            FreeData();
            mRows = std::move(other.mRows);
            mStorage = std::move(other.mStorage);
        }
        return *this;
    }
    virtual ~CSRMatrix() { FreeData(); }

    RowListType& Rows() { return mRows; }
    RowListType const& Rows() const { return mRows; }
    std::size_t Size() const { return mRows.size(); }

    // Sets the row count as Rows().resize does: rows beyond the count are dropped, rows added
    // are empty and keep their entries in the matrix' own storage.
    void Resize(std::size_t count)
    {
        if (count <= mRows.size()) {
            mRows.resize(count);
            return;
        }
        if (!mStorage)
            mStorage.reset(new RowBlocks());
        mRows.reserve(count);
        for (std::size_t i = mRows.size(); i < count; ++i)
            mRows.emplace_back(RowAllocator<EntryType>(mStorage.get()));
    }

    // The storage of the rows added by Resize (none before the first).
    RowBlocks* Storage() { return mStorage.get(); }

    // Frees the entries of row i; the row stays, empty, with its storage.
    void FreeRow(std::size_t i) { RowType(mRows[i].get_allocator()).swap(mRows[i]); }

    // The value stored at (row, column); an absent entry is first appended as zero at the end
    // of the row.
    TDataType& FindOrAppend(unsigned int row, unsigned int column)
    {
        RowType& entries = mRows[row];
        typename RowType::iterator found = std::find_if(entries.begin(), entries.end(), IndexCheck(column));
        if (found != entries.end())
            return found->second;
        entries.push_back(EntryType(column, TDataType()));
        return entries.back().second;
    }

    void AddValue(unsigned int row, unsigned int column, TDataType const& value)
    {
        FindOrAppend(row, column) += value;
    }

    // Releases the storage of every row and of the row list itself; no rows remain.
    void FreeData()
    {
        for (std::size_t i = 0; i < mRows.size(); ++i)
            FreeRow(i);
        RowListType().swap(mRows);
        mStorage.reset();
    }

    virtual void PrintInfo(std::ostream& stream) const
    {
        stream << "Compressed row sparse matrix( " << mRows.size() << " * " << mRows.size() << " )";
    }

    // Dense listing of the stored entries: every position of every row, absent ones as zero,
    // each value followed by " , ". Leaves the stream at precision 5, default notation.
    virtual void PrintData(std::ostream& stream) const
    {
        stream.setf(std::ios::scientific, std::ios::floatfield);
        stream.precision(5);
        std::size_t n = mRows.size();
        for (std::size_t r = 0; r < n; ++r) {
            RowType const& entries = mRows[r];
            for (std::size_t c = 0; c < n; ++c) {
                typename RowType::const_iterator found =
                    std::find_if(entries.begin(), entries.end(), IndexCheck(static_cast<unsigned int>(c)));
                stream << (found != entries.end() ? found->second : TDataType()) << " , ";
            }
            stream << std::endl;
        }
        stream.unsetf(std::ios::floatfield);
    }

private:
    // Declared before the rows, so that the rows are destroyed first.
    std::unique_ptr<RowBlocks> mStorage;
    RowListType mRows;
};

} // namespace Oxlume

#endif
