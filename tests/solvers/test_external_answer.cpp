// What the program reads back from an external solver: exactly the solution's values, all finite,
// a status of exactly 1, and the true residual of that solution against the matrix files it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "solvers/MatrixFileWritting.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::CoutCapture;
using solvers_test::MakeMatrix;
using solvers_test::Matrix;

namespace {

class ExternalAnswer : public solvers_test::InTempDirectory {};

using solvers_test::ErrorOf;

} // namespace

TEST_F(ExternalAnswer, SolutionFileHoldsExactlyTheFiniteValuesNeeded)
{
    struct Case {
        std::string Text;
        std::string Error; // "" for a file that is read
    };
    const std::string file = "\"Vector_x.dat\" ";
    std::string tenNuls;
    for (int i = 0; i < 10; ++i)
        tenNuls += "\\x00";
    const Case cases[] = {
        {"nan nan\nnan nan\n", file + "value 1 (line 1): the real part \"nan\" is not a finite number"},
        {"1 2\n3 -inf\n", file + "value 2 (line 2): the imaginary part \"-inf\" is not a finite number"},
        {"1 2\n1e999 0\n", file + "value 2 (line 2): the real part \"1e999\" is beyond the range of a double"},
        {"1 2\n3 4abc\n", file + "line 2: \"4abc\" is not a number"},
        // Control bytes are shown escaped: a NUL would end the message where it stands.
        {std::string("1 2\n\0\0" "3\x7f\\ 4\n", 12), file + "line 2: \"\\x00\\x003\\x7f\\\\\" is not a number"},
        // A long word is cut short after about 40 characters, escapes counted as they are shown.
        {"1 2\n3 " + std::string(50, '\0') + "\n", file + "line 2: \"" + tenNuls + "...\" is not a number"},
        {"1 2\n3 4\n5 6\n7 8\n", file + "holds 4 complex values, 2 needed"},
        {"1 2\n", file + "holds 1 complex values, 2 needed"},
        {"1 2\n3 4\n5\n",
         file + "holds 5 numbers, an odd count (each complex value is a real and an imaginary part); 2 complex "
                "values needed"},
        {"1 2\r\n3e-320 -0x1p-2", ""}, // a subnormal value is a value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteFile("Vector_x.dat", c.Text);
        std::vector<cd> x(2, cd(9.0, 9.0));
        CoutCapture capture;
        EXPECT_EQ(c.Error, ErrorOf([&] { ReadVectorFromFile(x); }));
        if (c.Error.empty())
            EXPECT_EQ(x, (std::vector<cd>{cd(1.0, 2.0), cd(3e-320, -0.25)}));
        else
            EXPECT_EQ(x, std::vector<cd>(2, cd(9.0, 9.0)));
    }
}

TEST_F(ExternalAnswer, StatusCountsOnlyWhenItIsExactlyOne)
{
    struct Case {
        std::string Text;
        int Flag;
        const char* Shown;
    };
    const Case cases[] = {
        {"\n 1 \n", 1, "1"}, {"1abc", 0, "1abc"}, {"+1", 0, "+1"}, {"01\n", 0, "01"},
        {"1 1\n", 0, "1 1"}, {"0\n", 0, "0"},     {"-3", -3, "-3"}, {"99999999999999999999", 0, "99999999999999999999"},
        {std::string("1\0\n", 3), 0, "1\\x00"}, // shown escaped: a NUL would end the message where it stands
    };
    for (const Case& c : cases) {
        WriteFile("IsSolved.dat", c.Text);
        std::string shown;
        EXPECT_EQ(c.Flag, ReadInSolvedFile(&shown)) << c.Text;
        EXPECT_EQ(c.Shown, shown) << c.Text;
    }
}

// A directory where the external solver's status or solution should be is an error that names the
// file (the stream's own read error names none).
TEST_F(ExternalAnswer, DirectoryInPlaceOfAFileIsNamed)
{
    for (const char* name : {"IsSolved.dat", "Vector_x.dat"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::create_directory(name));
        std::vector<cd> x(2, cd(9.0, 9.0));
        CoutCapture capture;
        const std::string error = ErrorOf([&] {
            if (std::string(name) == "IsSolved.dat")
                ReadInSolvedFile();
            else
                ReadVectorFromFile(x);
        });
        EXPECT_EQ(std::string("\"") + name + "\" is a directory, not a file: it can't be read", error);
        EXPECT_EQ(x, std::vector<cd>(2, cd(9.0, 9.0)));
        std::filesystem::remove(name);
    }
}

// The residual of the stored upper triangle, mirrored, read back from the files as written; files
// changed after they were written are refused rather than used.
TEST_F(ExternalAnswer, ResidualIsThatOfTheMatrixFilesAsWritten)
{
    const cd a(2.0, 1.0), b(0.5, -1.0), c(0.0, 3.0);
    // A = [a b; b c], stored as its upper triangle with the off-diagonal entry last in row 0.
    Matrix A = MakeMatrix({{{0, a}, {1, b}}, {{1, c}}});
    const std::vector<cd> x = {cd(1.0, -1.0), cd(2.0, 0.5)};
    const std::vector<cd> rhs = {cd(4.0, 0.0), cd(-1.0, 2.0)};
    const cd r0 = rhs[0] - a * x[0] - b * x[1], r1 = rhs[1] - b * x[0] - c * x[1];
    CoutCapture capture;
    const MatrixFilesRecord written = WriteMatrixInFile(A);
    EXPECT_EQ(3u, written.entries);

    ResidualNorms norms = ResidualOfMatrixFiles(written, rhs, x);
    EXPECT_NEAR(std::sqrt(std::norm(r0) + std::norm(r1)), norms.residual, 1e-14);
    EXPECT_NEAR(std::sqrt(21.0), norms.rhs, 1e-14);

    // Values near the top of the doubles: their squares overflow, the norms do not.
    const std::vector<cd> huge = {cd(3e200, 0.0), cd(0.0, 4e200)};
    norms = ResidualOfMatrixFiles(written, huge, std::vector<cd>(2));
    EXPECT_DOUBLE_EQ(5e200, norms.rhs);
    EXPECT_DOUBLE_EQ(5e200, norms.residual);

    const std::string values = ReadFile("Matrix_A_cmplx.bin"), indices = ReadFile("Matrix_A_int.bin");
    struct Change {
        const char* Name;
        std::string File, Bytes;
    };
    std::string changedValue = values, swappedColumns = indices;
    changedValue[8 * 2 + 7] ^= 0x01; // the real part of b
    swappedColumns.replace(4, 4, indices.substr(12, 4));
    swappedColumns.replace(12, 4, indices.substr(4, 4));
    const Change changes[] = {
        {"a value changed", "Matrix_A_cmplx.bin", changedValue},
        {"two entries' columns swapped", "Matrix_A_int.bin", swappedColumns},
        {"an entry more", "Matrix_A_int.bin", indices + indices.substr(0, 8)},
        {"an entry less", "Matrix_A_int.bin", indices.substr(0, 16)},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        WriteFile(change.File, change.Bytes);
        EXPECT_NE(std::string::npos, ErrorOf([&] { ResidualOfMatrixFiles(written, rhs, x); })
                                         .find("no longer hold the matrix written for the external solver"));
        WriteFile("Matrix_A_cmplx.bin", values);
        WriteFile("Matrix_A_int.bin", indices);
    }
    EXPECT_NEAR(std::sqrt(std::norm(r0) + std::norm(r1)), ResidualOfMatrixFiles(written, rhs, x).residual, 1e-14);
}
