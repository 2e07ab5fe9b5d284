// The matrix' own storage of its rows: rows grown entry by entry in many orders keep their
// entries, a range's blocks go back to the system when its last row is freed (and only then),
// and copies of the matrix own their rows.

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <vector>

#include "core/csr_matrix.h"
#include "core/row_blocks.h"

using Oxlume::CSRMatrix;
using Oxlume::RowBlocks;
typedef std::complex<double> Complex;
typedef CSRMatrix<Complex> SparseMatrix;

namespace {

// Entry k of row r of the fill below.
Complex Expected(std::size_t r, std::size_t k)
{
    return Complex(double(r), double(k));
}

// Grows the rows in turns, a few entries to each row per turn, as an assembly does: rows outgrow
// their places again and again while the other rows take places in between.
void FillInTurns(SparseMatrix& m, std::size_t perRow, std::size_t step)
{
    for (std::size_t done = 0; done < perRow; done += step)
        for (std::size_t r = 0; r < m.Rows().size(); ++r)
            for (std::size_t k = done; k < done + step && k < perRow; ++k)
                m.Rows()[r].push_back(SparseMatrix::EntryType(static_cast<unsigned>(k), Expected(r, k)));
}

void ExpectFill(SparseMatrix const& m, std::size_t perRow)
{
    for (std::size_t r = 0; r < m.Rows().size(); ++r) {
        ASSERT_EQ(perRow, m.Rows()[r].size()) << "row " << r;
        for (std::size_t k = 0; k < perRow; ++k) {
            ASSERT_EQ(k, m.Rows()[r][k].first) << "row " << r;
            ASSERT_EQ(Expected(r, k), m.Rows()[r][k].second) << "row " << r << " entry " << k;
        }
    }
}

RowBlocks* StorageOf(SparseMatrix const& m, std::size_t row)
{
    return m.Rows()[row].get_allocator().Blocks();
}

} // namespace

TEST(RowStorage, RowsGrownInTurnsKeepTheirEntries)
{
    struct Case {
        std::size_t rows, perRow, step;
    } const cases[] = {
        {5, 40, 1},     // every row outgrows its place several times, one entry at a time
        {300, 37, 3},   // places of many sizes taken back and handed out again
        {9000, 12, 5},  // many blocks
        {3, 70000, 20000}, // a row larger than the largest block
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.perRow << " in steps of " << c.step);
        SparseMatrix m;
        m.Resize(c.rows);
        FillInTurns(m, c.perRow, c.step);
        ExpectFill(m, c.perRow);
        for (auto const& row : m.Rows())
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(row.data()) % 16);
    }
}

TEST(RowStorage, BlocksGoBackWhenTheLastRowIsFreedOrOneByOne)
{
    SparseMatrix m;
    m.Resize(3000);
    FillInTurns(m, 24, 4);
    RowBlocks* storage = m.Storage();
    ASSERT_NE(nullptr, storage);
    EXPECT_EQ(storage, StorageOf(m, 2999));
    std::size_t const blocks = storage->Blocks().size();
    ASSERT_GT(blocks, 2u);
    EXPECT_GT(storage->HeldBytes(), 3000u * 24 * sizeof(SparseMatrix::EntryType));

    // Free the rows held in the last block, then return it; the others keep their entries.
    std::size_t const last = blocks - 1;
    char const* first = static_cast<char const*>(storage->Blocks()[last].first);
    std::size_t const firstBytes = storage->Blocks()[last].second;
    std::size_t const held = storage->HeldBytes();
    std::vector<std::size_t> kept;
    for (std::size_t r = 0; r < m.Rows().size(); ++r) {
        char const* at = reinterpret_cast<char const*>(m.Rows()[r].data());
        if (at >= first && at < first + firstBytes)
            m.FreeRow(r);
        else
            kept.push_back(r);
    }
    ASSERT_LT(kept.size(), m.Rows().size());
    storage->ReturnBlock(last);
    EXPECT_EQ(held - firstBytes, storage->HeldBytes());
    EXPECT_EQ(nullptr, storage->Blocks()[last].first);
    // Growing after a return takes new places, never one of the returned block.
    m.Rows()[kept[0]].push_back(SparseMatrix::EntryType(99, Complex(1, 1)));
    for (std::size_t r : kept)
        for (std::size_t k = 0; k < 24; ++k)
            ASSERT_EQ(Expected(r, k), m.Rows()[r][k].second) << "row " << r;

    for (std::size_t i = 0; i + 1 < kept.size(); ++i)
        m.FreeRow(kept[i]);
    EXPECT_GT(storage->HeldBytes(), 0u) << "a row is still held";
    EXPECT_EQ(1u, storage->LivePlaces());
    m.FreeRow(kept.back());
    EXPECT_EQ(0u, storage->HeldBytes());
    EXPECT_EQ(0u, storage->LivePlaces());
    // A freed row grows again in the matrix' storage.
    m.Rows()[3].push_back(SparseMatrix::EntryType(7, Complex(1, 1)));
    EXPECT_EQ(storage, StorageOf(m, 3));
    EXPECT_GT(storage->HeldBytes(), 0u);
}

TEST(RowStorage, CopiesOwnTheirRowsAndMovesTakeTheStorageAlong)
{
    SparseMatrix m;
    m.Resize(50);
    FillInTurns(m, 9, 2);
    SparseMatrix copy(m);
    SparseMatrix assigned;
    assigned.Resize(3);
    FillInTurns(assigned, 30, 7);
    assigned = m;
    SparseMatrix other;
    other.Resize(50);
    FillInTurns(other, 9, 3);
    RowBlocks const* storage = StorageOf(other, 0);
    SparseMatrix moved(std::move(other));
    EXPECT_EQ(storage, StorageOf(moved, 0));
    m.FreeData();
    EXPECT_EQ(0u, m.Rows().size());
    EXPECT_EQ(nullptr, StorageOf(copy, 0));
    for (SparseMatrix const* c : {&copy, &assigned, &moved})
        ExpectFill(*c, 9);

    SparseMatrix target;
    target.Resize(4);
    FillInTurns(target, 5, 1);
    target = std::move(moved);
    EXPECT_EQ(storage, StorageOf(target, 0));
    ExpectFill(target, 9);
}
