// Taking the matrix' place: the rows of an assembled matrix lie scattered over the blocks of its
// storage (rows grow in turns and reuse each other's places), and the packed copy that takes their
// place, block by block, must be the copy that Assign makes of the same rows.

#include <gtest/gtest.h>

#include <random>

#include "solvers/complex_matrix_operations.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::Matrix;

namespace {

// An upper-triangular pattern of `n` rows with about `width` entries each, added the way an
// assembly adds them: in turns over the rows, a few entries to each, so that every row outgrows
// its place several times while the others take places in between. Some rows are made again
// outside the matrix' storage.
void Assemble(Matrix& A, unsigned n, unsigned width, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    A.Resize(n);
    for (unsigned r = 0; r < n; r += 97)
        A.Rows()[r] = Matrix::RowType();
    for (unsigned turn = 0; turn < width; turn += 3)
        for (unsigned r = 0; r < n; ++r)
            for (unsigned k = turn; k < turn + 3 && k < width; ++k) {
                unsigned const column = r + (k * 7 + r % 5) % (width * 4);
                if (column < n)
                    A.AddValue(r, column, cd(value(random), value(random)));
            }
}

} // namespace

TEST(PackedTake, TakingTheRowsGivesTheCopyOfThem)
{
    struct Case {
        unsigned n, width;
    } const cases[] = {{40, 12}, {30000, 20}};
    for (Case const& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.n << " rows, threads=" << threads);
            Matrix A;
            Assemble(A, c.n, c.width, c.n + threads);
            ASSERT_NE(nullptr, A.Storage());
            Matrix const rows(A);
            PackedSymmetricMatrix taken, copied(rows, threads);
            taken.Take(A, threads);
            EXPECT_TRUE(A.Rows().empty());
            EXPECT_EQ(c.n, taken.RowCount());
            EXPECT_EQ(copied.Threaded(), taken.Threaded());

            std::mt19937 random(7);
            std::uniform_real_distribution<double> value(-1.0, 1.0);
            std::vector<cd> x(c.n);
            for (cd& v : x)
                v = cd(value(random), value(random));
            std::vector<cd> y(c.n), expected(c.n), plain(c.n);
            cMultSym(taken, x, y);
            cMultSym(copied, x, expected);
            cMultSym(rows, x, plain, 1);
            EXPECT_EQ(expected, y);
            if (threads == 1) {
                EXPECT_EQ(plain, y);
            }
        }
    }
}
