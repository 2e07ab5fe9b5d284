/*
 * Tests the files through which the linear system goes to an external solver and its solution,
 * status flag, report and command line come back, together with the restart file and the
 * scattering and integral report files. Every fixture runs in a temporary directory, writes inputs
 * with WriteFile, reads outputs with ReadFile and catches console text with CoutCapture. Binary
 * files are compared byte for byte against strings built by Int32 and Double. Failures are caught
 * through ErrorOf, and the message must quote the name of the file that failed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/stop_request.h"
#include "solvers/MatrixFileWritting.h"
#include "tests/solvers/solver_test_support.h"

using namespace Oxlume;
using solvers_test::cd;
using solvers_test::CoutCapture;
using solvers_test::MakeMatrix;
using solvers_test::Matrix;

namespace {

// Emits the four bytes of value, least significant first. Going through uint32_t gives a negative
// value its two's-complement bytes; for example, 3 gives 0x03 followed by three zero bytes.
std::string Int32(std::int32_t value)
{
    std::string bytes;
    for (int k = 0; k < 4; ++k)
        bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * k)) & 0xFF));
    return bytes;
}

// Copies the double's bit pattern into a 64-bit integer with memcpy, then emits its eight bytes
// least significant first. Expected strings are therefore little-endian whatever the host's byte
// order.
std::string Double(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string bytes;
    for (int k = 0; k < 8; ++k)
        bytes.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
    return bytes;
}

using solvers_test::ErrorOf;

// The writers take an angular frequency and print frequency = omega / 2pi, so passing TwoPi * 1e9
// prints 1e+09 and passing TwoPi alone prints 1.
const double TwoPi = 6.283185307179586;

// Both fixtures only inherit the temporary-directory setup; the two names just group the tests.
class ExchangeFiles : public solvers_test::InTempDirectory {};
class ReportFiles : public solvers_test::InTempDirectory {};

} // namespace

// Rows in order, each row's entries in insertion order, 1-based numbers, little-endian.
TEST_F(ExchangeFiles, MatrixAndRightHandSideAreByteExact)
{
    // The imaginary part 1e-300 of d shows that values are stored as raw bits, with no rounding
    // through text.
    cd const a(1.5, -2.0), b(0.25, 8.0), c(-3.0, 0.0), d(0.0, 1e-300);
    Matrix A = MakeMatrix({{{0, a}, {2, b}}, {{2, c}, {1, d}}, {}});
    CoutCapture capture;
    WriteMatrixInFile(A);
    WriteVectorInFile(std::vector<cd>{a, c});
    EXPECT_EQ(capture.Text(), "Writing sparse matrix in file...\nDone.\n\n"
                              "Writing dense vector in file...\nDone.\n\n");
    // Each entry gives a 1-based (row, column) pair. Row 0 gives (1,1) and (1,3). Row 1 keeps
    // insertion order, so column 2 comes before column 1: (2,3), (2,2). The empty row 2 writes
    // nothing.
    EXPECT_EQ(ReadFile("Matrix_A_int.bin"),
              Int32(1) + Int32(1) + Int32(1) + Int32(3) + Int32(2) + Int32(3) + Int32(2) + Int32(2));
    // Real and imaginary parts of each entry, in the same order as the pairs in the integer file.
    EXPECT_EQ(ReadFile("Matrix_A_cmplx.bin"), Double(1.5) + Double(-2.0) + Double(0.25) + Double(8.0) + Double(-3.0) +
                                                  Double(0.0) + Double(0.0) + Double(1e-300));
    // Only the parts of each element are written; no count precedes them.
    EXPECT_EQ(ReadFile("Vector_b.bin"), Double(1.5) + Double(-2.0) + Double(-3.0) + Double(0.0));
}

TEST_F(ExchangeFiles, UnwritableExchangeFilesRaiseErrorsNamingThem)
{
    Matrix A = MakeMatrix({{{0, cd(1.0, 0.0)}}});
    CoutCapture capture;
    // Making the name a directory makes opening it for writing fail. The writers before the
    // blocked one succeed, and the error raised must quote the blocked name.
    for (const char* name : {"Matrix_A_int.bin", "Matrix_A_cmplx.bin", "Vector_b.bin", "IsSolved.dat"}) {
        std::filesystem::create_directory(name);
        std::string const message = ErrorOf([&] {
            WriteMatrixInFile(A);
            WriteVectorInFile(std::vector<cd>(1, cd(1.0, 0.0)));
            WriteInSolvedFile(0);
        });
        EXPECT_NE(message.find(std::string("\"") + name + "\""), std::string::npos) << name << ": " << message;
        // The directory is removed so that the next round blocks only the next name.
        std::filesystem::remove(name);
    }
}

TEST_F(ExchangeFiles, SolutionIsReadInPairs)
{
    struct Case {
        const char* text;
        std::vector<cd> expected;
    };
    Case const cases[] = {
        {"1 2 3 4", {cd(1.0, 2.0), cd(3.0, 4.0)}},                     // no line break after the last number
        {"1.5e0\n-2\n\n  3\t4\n", {cd(1.5, -2.0), cd(3.0, 4.0)}},     // any whitespace between numbers
    };
    for (Case const& c : cases) {
        WriteFile("Vector_x.dat", c.text);
        // Filling x with 9+9i shows any element that the read leaves unset.
        std::vector<cd> x(2, cd(9.0, 9.0));
        CoutCapture capture;
        // Consecutive numbers are taken as the real and imaginary part of one element; each case
        // gives 2 elements from 4 numbers.
        ReadVectorFromFile(x);
        EXPECT_EQ(x, c.expected) << c.text;
        EXPECT_EQ(capture.Text(), "Reading dense vector from file...\nDone.\n\n");
    }
}

// Fewer values than equations, or no file at all, is an error and leaves x as it was.
TEST_F(ExchangeFiles, IncompleteSolutionIsRefused)
{
    // The cases are one number short, a non-numeric token, an empty file and nullptr. For nullptr
    // the file is removed instead of written.
    for (const char* text : std::vector<const char*>{"1 2 3", "1 2 x 4", "", nullptr}) {
        if (text)
            WriteFile("Vector_x.dat", text);
        else
            std::filesystem::remove("Vector_x.dat");
        std::vector<cd> x(2, cd(9.0, 9.0));
        CoutCapture capture;
        std::string const message = ErrorOf([&] { ReadVectorFromFile(x); });
        EXPECT_NE(message.find("\"Vector_x.dat\""), std::string::npos) << (text ? text : "missing file");
        EXPECT_EQ(x, std::vector<cd>(2, cd(9.0, 9.0)));
    }
}

TEST_F(ExchangeFiles, StatusFlag)
{
    // A missing file reads as flag 0.
    EXPECT_EQ(ReadInSolvedFile(), 0) << "missing file";
    WriteInSolvedFile(0);
    EXPECT_EQ(ReadFile("IsSolved.dat"), "0\n");
    WriteInSolvedFile(1);
    EXPECT_EQ(ReadFile("IsSolved.dat"), "1\n");
    EXPECT_EQ(ReadInSolvedFile(), 1);
    struct Case {
        const char* text;
        int flag;
    };
    // A trailing non-digit spoils the whole value, so "  1x" reads 0 rather than 1. A leading
    // minus sign and a trailing newline are accepted, so "-3\n" reads -3.
    for (Case const& c : {Case{"1", 1}, Case{"  1x", 0}, Case{"solved", 0}, Case{"", 0}, Case{"-3\n", -3}}) {
        WriteFile("IsSolved.dat", c.text);
        EXPECT_EQ(ReadInSolvedFile(), c.flag) << c.text;
    }
}

TEST_F(ExchangeFiles, ExternalReportIsEchoed)
{
    {
        CoutCapture capture;
        ReadInfoSolverFromFile();
        // With no report file only the closing newline is printed.
        EXPECT_EQ(capture.Text(), "\n") << "missing file";
    }
    WriteFile("info_solver.dat", "Iter 10 ENDL\n  Res\t1e-9");
    CoutCapture capture;
    ReadInfoSolverFromFile();
    // Each word is echoed followed by one space, the word ENDL becomes a line break, and the
    // file's own whitespace is dropped. A final newline ends the output.
    EXPECT_EQ(capture.Text(), "Iter 10 \nRes 1e-9 \n");
}

TEST_F(ExchangeFiles, CommandLineIsReadFromTheCaseFile)
{
    String command;
    // The case name "case" is read from "case-4.dat"; when that file is missing the command stays
    // empty.
    ReadExternalPathFromFile(String("case"), command);
    EXPECT_EQ(command, "") << "missing file";
    WriteFile("case-4.dat", "solver  -in\n  Matrix_A_int.bin");
    CoutCapture capture;
    ReadExternalPathFromFile(String("case"), command);
    // Words are joined with single spaces, and a space also follows the last word.
    EXPECT_EQ(command, "solver -in Matrix_A_int.bin ");
    ReadExternalPathFromFile(String("case"), command);
    // The command is appended to, not replaced, so a second read doubles it.
    EXPECT_EQ(command, "solver -in Matrix_A_int.bin solver -in Matrix_A_int.bin ");
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(ExchangeFiles, RestartFileRoundTrip)
{
    // -0.0 checks that the sign bit survives the round trip; 1e-20 checks that tiny parts survive.
    std::vector<cd> const x = {cd(1.0, -2.0), cd(3.5, 1e-20), cd(-0.0, 7.0)};
    {
        CoutCapture capture;
        std::vector<cd> untouched(2, cd(4.0, 4.0));
        // A missing restart file returns false, prints nothing and leaves the vector alone.
        EXPECT_FALSE(ReadInitialGuess(untouched, true));
        EXPECT_EQ(capture.Text(), "") << "a missing file is skipped silently";
        EXPECT_EQ(untouched, std::vector<cd>(2, cd(4.0, 4.0)));
    }
    CoutCapture capture;
    WriteResultsInFile(x);
    EXPECT_EQ(ReadFile("vector_Xo.dat"),
              Double(1.0) + Double(-2.0) + Double(3.5) + Double(1e-20) + Double(-0.0) + Double(7.0));
    // A file whose length matches the three unknowns returns false and fills every element.
    std::vector<cd> y(3);
    EXPECT_FALSE(ReadInitialGuess(y, true));
    EXPECT_EQ(y, x);
    EXPECT_EQ(capture.Text(), "Writing results vector in file...\nDone.\n\n"
                              "Reading initial guess from file...\nDone.\n\n");

    // A shorter file fills what it holds; the rest keeps its values. Step results print nothing.
    CoutCapture quiet;
    // The step writer writes the same vector_Xo.dat, now holding one value, without any console
    // text.
    WriteStepResultsInFile(std::vector<cd>{cd(5.0, 6.0)});
    EXPECT_EQ(quiet.Text(), "");
    std::vector<cd> z(2, cd(8.0, 8.0));
    testing::internal::CaptureStderr();
    // The size mismatch is still reported by the return value even though nothing goes to stderr
    // when the second argument is false.
    EXPECT_TRUE(ReadInitialGuess(z, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the count is warned of once in a run";
    EXPECT_EQ(z, (std::vector<cd>{cd(5.0, 6.0), cd(8.0, 8.0)}));

    // The count of another number of values, and of a part of a value, is warned of naming both.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadInitialGuess(z, true));
    // Appending one double makes the file one value plus 8 bytes, half of a complex value.
    WriteFile("vector_Xo.dat", ReadFile("vector_Xo.dat") + Double(9.0));
    std::vector<cd> longer(1);
    // With one unknown only the first value is used, and the extra bytes are ignored.
    EXPECT_TRUE(ReadInitialGuess(longer, true));
    std::vector<cd> shorter(3);
    EXPECT_TRUE(ReadInitialGuess(shorter, true));
    EXPECT_EQ(longer, std::vector<cd>{cd(5.0, 6.0)});
    // One warning is printed for each call with true after the capture starts: the 2-unknown, the
    // 1-unknown and the 3-unknown reads.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning! \"vector_Xo.dat\" holds 1 value, and the system has 2 unknowns: its 1 value starts the "
              "solve of the first 1 unknown, the others start as without the file (a restart file of another mesh or "
              "order is a poor start; the solution does not depend on it).\n"
              "Warning! \"vector_Xo.dat\" holds 1 value and 8 bytes more, and the system has 1 unknown: its first 1 "
              "value starts the solve (a restart file of another mesh or order is a poor start; the solution does "
              "not depend on it).\n"
              "Warning! \"vector_Xo.dat\" holds 1 value and 8 bytes more, and the system has 3 unknowns: its 1 value "
              "starts the solve of the first 1 unknown, the others start as without the file (a restart file of "
              "another mesh or order is a poor start; the solution does not depend on it).\n");
}

TEST_F(ReportFiles, ScatteringParametersOverASweep)
{
    std::string console;
    // The header is written only on the first step; each of the three steps appends one row to
    // every S file.
    for (int step = 0; step < 3; ++step) {
        double const f = 1e9 * (step + 1);
        ScatteringMapType s;
        // Key 0 is printed as the reflection and gives S11. Key 1 is printed as a transmission and
        // gives S12.
        s[0.0] = cd(-1.0, 0.0);
        s[1.0] = cd(0.0, 0.5);
        CoutCapture capture;
        PrintSijParameters(s, TwoPi * f);
        if (step == 0)
            WriteSijHeaderFiles(s);
        WriteSijInFiles(s, TwoPi * f);
        console += capture.Text();
    }
    // Columns are frequency, 20 log10|S|, |S| and phase. For -1 this gives 0 dB, magnitude 1 and
    // phase pi.
    EXPECT_EQ(ReadFile("S11.dat"), "# Graf: \"S11\"\n"
                                   "#\n"
                                   "# X: \"Freq (Hz)\" Y: \"S11(dB)\"   |Sij|   phase(rad)\n"
                                   "1.000000e+09    0.000000e+00    1.000000e+00    3.141593e+00\n"
                                   "2.000000e+09    0.000000e+00    1.000000e+00    3.141593e+00\n"
                                   "3.000000e+09    0.000000e+00    1.000000e+00    3.141593e+00\n");
    // For 0.5i: 20 log10(0.5) = -6.0206 dB, magnitude 0.5 and phase pi/2.
    EXPECT_EQ(ReadFile("S12.dat"), "# Graf: \"S12\"\n"
                                   "#\n"
                                   "# X: \"Freq (Hz)\" Y: \"S12(dB)\"   |Sij|   phase(rad)\n"
                                   "1.000000e+09    -6.020600e+00    5.000000e-01    1.570796e+00\n"
                                   "2.000000e+09    -6.020600e+00    5.000000e-01    1.570796e+00\n"
                                   "3.000000e+09    -6.020600e+00    5.000000e-01    1.570796e+00\n");
    // Energy is the sum of |S|^2, here 1 + 0.25 = 1.25.
    std::string const block = "Reflection  (0): (0 dB) 1  3.14159\n"
                              "Transmision (1): (-6.0206 dB) 0.5  1.5708\n"
                              "Energy: 1.25\n\n"
                              "Writing Sij in files...\nDone.\n\n";
    EXPECT_EQ(console, "Frequency : 1e+09\n" + block + "Frequency : 2e+09\n" + block + "Frequency : 3e+09\n" + block);
}

TEST_F(ReportFiles, ScatteringEdgeCases)
{
    ScatteringMapType s;
    // Energies 0.36 + 0.64 + 0 add up to exactly 1. The zero value gives -inf dB and phase 0.
    s[0.0] = cd(0.6, 0.0);
    s[1.0] = cd(0.0, -0.8);
    s[2.5] = cd(0.0, 0.0);
    CoutCapture capture;
    PrintSijParameters(s, TwoPi * 50.0);
    WriteSijHeaderFiles(s);
    WriteSijInFiles(s, TwoPi * 50.0);
    EXPECT_NE(capture.Text().find("Transmision (2.5): (-inf dB) 0  0\nEnergy: 1\n\n"), std::string::npos)
        << capture.Text();
    // The file name follows the key plus one, so key 2.5 gives "S13.5.dat".
    EXPECT_TRUE(std::filesystem::exists("S13.5.dat"));
    EXPECT_NE(ReadFile("S13.5.dat").find("\n5.000000e+01    -inf    0.000000e+00    0.000000e+00\n"), std::string::npos)
        << ReadFile("S13.5.dat");

    CoutCapture empty;
    // An empty map prints only the frequency and an energy of 0.
    PrintSijParameters(ScatteringMapType(), TwoPi);
    EXPECT_EQ(empty.Text(), "Frequency : 1\nEnergy: 0\n\n");
}

// A report file that cannot be written is an error naming it, once the others are written.
TEST_F(ReportFiles, UnwritableReportFilesRaiseErrors)
{
    ScatteringMapType s;
    s[0.0] = cd(0.5, 0.0);
    s[1.0] = cd(0.5, 0.0);
    std::filesystem::create_directory("S11.dat");
    CoutCapture capture;
    EXPECT_NE(ErrorOf([&] { WriteSijHeaderFiles(s); }).find("\"S11.dat\""), std::string::npos);
    EXPECT_NE(ErrorOf([&] { WriteSijInFiles(s, 1.0); }).find("\"S11.dat\""), std::string::npos);
    std::string const s12 = ReadFile("S12.dat");
    // S12.dat is written despite the failure on S11: 3 header lines plus 1 row.
    EXPECT_EQ(std::count(s12.begin(), s12.end(), '\n'), 4);

    IntegralMapType E;
    // Region 3 names the files V3.dat and Surf3.dat; its five zero values are enough for the
    // writers.
    E[3.0] = Vector<cd>(5);
    std::filesystem::create_directory("V3.dat");
    std::filesystem::create_directory("Surf3.dat");
    EXPECT_NE(ErrorOf([&] { WriteViHeaderFiles(E); }).find("\"V3.dat\""), std::string::npos);
    EXPECT_NE(ErrorOf([&] { WriteViInFiles(E, E, E, 1.0); }).find("\"V3.dat\""), std::string::npos);
    EXPECT_NE(ErrorOf([&] { WriteSurfiHeaderFiles(E); }).find("\"Surf3.dat\""), std::string::npos);
    EXPECT_NE(ErrorOf([&] { WriteSurfiInFiles(E, E, E, 1.0); }).find("\"Surf3.dat\""), std::string::npos);
}

// Once a stop is requested no report file is opened: each call stops at its first file, which is
// left as it was, and creates no other.
TEST_F(ReportFiles, AStopRequestedBeforeTheOpenStopsAndLeavesTheFilesAsTheyWere)
{
    ScatteringMapType s;
    s[0.0] = cd(0.5, 0.0);
    s[1.0] = cd(0.5, 0.0);
    IntegralMapType E;
    E[3.0] = Vector<cd>(5);
    { std::ofstream("S11.dat") << "earlier\n"; }
    CoutCapture capture;
    std::function<void()> const calls[] = {
        [&] { WriteSijHeaderFiles(s); }, [&] { WriteSijInFiles(s, 1.0); }, [&] { WriteViInFiles(E, E, E, 1.0); }};
    // With SIGINT set as the stop signal, each call throws StopRequest before opening its first
    // file.
    SetStopSignal(SIGINT);
    std::string const stops[] = {"stopped by SIGINT while writing the report file \"S11.dat\"",
                                 "stopped by SIGINT while writing the report file \"S11.dat\"",
                                 "stopped by SIGINT while writing the report file \"V3.dat\""};
    for (std::size_t i = 0; i < 3; ++i) {
        try {
            calls[i]();
            // Reaching this line means the call returned without seeing the stop request.
            ADD_FAILURE() << "call " << i << " wrote its files";
        } catch (StopRequest const& e) {
            EXPECT_EQ(stops[i], e.what());
        }
    }
    // The signal is set back to 0 once the three calls have been tried.
    SetStopSignal(0);
    EXPECT_EQ("earlier\n", ReadFile("S11.dat"));
    EXPECT_FALSE(std::filesystem::exists("S12.dat"));
    EXPECT_FALSE(std::filesystem::exists("V3.dat"));
}

TEST_F(ReportFiles, IntegralFilesHeadersAndRows)
{
    IntegralMapType E, H, J;
    // Elements 0 to 2 are the x, y and z components. Element 3 is the |E|^2 integral and element 4
    // the |E| integral. In eRow, 3+4i gives 5 and 0.927295, -2i gives 2 and -pi/2, and -1 gives 1
    // and pi.
    E[2.0] = Vector<cd>{cd(3.0, 4.0), cd(0.0, -2.0), cd(-1.0, 0.0), cd(7.0, 0.0), cd(2.5, 0.0)};
    // Through hRow, i gives magnitude 1 and phase pi/2, and 1+i gives 1.414214 and pi/4.
    H[2.0] = Vector<cd>{cd(1.0, 0.0), cd(0.0, 1.0), cd(1.0, 1.0), cd(2.0, 0.0), cd(1.0, 0.0)};
    E[2.5] = E[2.0];
    // Region 2.5 has no H and no J entry: they count as zero.
    J[2.0] = Vector<cd>{cd(0.0, 0.0), cd(0.0, 0.0), cd(0.0, 0.0), cd(0.0, 0.0), cd(0.0, 0.0), cd(1.0, -1.0)};
    CoutCapture capture;
    WriteViHeaderFiles(E);
    WriteViInFiles(E, H, J, TwoPi * 1e9);
    WriteSurfiHeaderFiles(E);
    WriteSurfiInFiles(E, H, J, TwoPi * 1e9);
    // The header writers print nothing; each row writer prints one "Writing ... Done." block.
    EXPECT_EQ(capture.Text(), "Writing Vi in files...\nDone.\n\nWriting SurfIntegrals in files...\nDone.\n\n");

    std::string const eRow = "1.000000e+09    5.000000e+00    9.272952e-01    2.000000e+00    -1.570796e+00    "
                             "1.000000e+00    3.141593e+00    7.000000e+00    2.500000e+00\n";
    std::string const hRow = "1.000000e+09    1.000000e+00    0.000000e+00    1.000000e+00    1.570796e+00    "
                             "1.414214e+00    7.853982e-01    2.000000e+00    1.000000e+00\n";
    std::string const zeroRow = "1.000000e+09    0.000000e+00    0.000000e+00    0.000000e+00    0.000000e+00    "
                                "0.000000e+00    0.000000e+00    0.000000e+00    0.000000e+00\n";
    EXPECT_EQ(ReadFile("V2.dat"),
              "# Graf: \"V2\"\n"
              "#\n"
              "# Freq(Hz)   |viEx|   phase_viEx(rad)   |viEy|   phase_viEy(rad)   |viEz|   phase_viEz(rad)   "
              "vi(|E|^2)   vi(|E|)\n"
              "# Freq(Hz)   |viHx|   phase_viHx(rad)   |viHy|   phase_viHy(rad)   |viHz|   phase_viHz(rad)   "
              "vi(|H|^2)   vi(|H|)\n"
              "# Freq(Hz)   |viJx|   phase_viJx(rad)   |viJy|   phase_viJy(rad)   |viJz|   phase_viJz(rad)   "
              "vi(|J|^2)   vi(|J|)\n" +
                  eRow + hRow + zeroRow);
    EXPECT_EQ(ReadFile("V2.5.dat").substr(0, 15), "# Graf: \"V2.5\"\n");
    EXPECT_NE(ReadFile("V2.5.dat").find(eRow + zeroRow + zeroRow), std::string::npos);
    EXPECT_EQ(ReadFile("Surf2.dat"),
              "# Graf: \"Surf2\"\n"
              "#\n"
              "# Freq(Hz)   |siEx|   phase_siEx(rad)   |siEy|   phase_siEy(rad)   |siEz|   phase_siEz(rad)   "
              "si(|E|^2)   si(|E|)\n"
              "# Freq(Hz)   |siHx|   phase_siHx(rad)   |siHy|   phase_siHy(rad)   |siHz|   phase_siHz(rad)   "
              "si(|H|^2)   si(|H|)\n"
              "# Freq(Hz)   |siJx|   phase_siJx(rad)   |siJy|   phase_siJy(rad)   |siJz|   phase_siJz(rad)   "
              "si(|J|^2)   si(|J|)\n" +
                  eRow + hRow + zeroRow);

    // A later frequency appends three rows without a header.
    WriteViInFiles(E, H, J, TwoPi * 2e9);
    std::string const v2 = ReadFile("V2.dat");
    // The header has 5 lines and each frequency adds 3 rows: 5 + 3 + 3 = 11.
    EXPECT_EQ(std::count(v2.begin(), v2.end(), '\n'), 11);
    // The last row is J's zero row at 2e9, which is the 1e9 zero row with its leading digit
    // changed.
    EXPECT_EQ(v2.substr(v2.size() - zeroRow.size()), "2" + zeroRow.substr(1));
}

TEST_F(ReportFiles, IntegralConsoleBlocks)
{
    IntegralMapType E, H, J;
    E[1.0] = Vector<cd>{cd(3.0, 4.0), cd(0.0, -2.0), cd(-1.0, 0.0), cd(7.0, 0.0), cd(2.5, 0.0)};
    H[1.0] = Vector<cd>{cd(1.0, 0.0), cd(0.0, 0.0), cd(0.0, 0.0), cd(2.0, 0.0), cd(1.5, 0.0)};
    J[1.0] = Vector<cd>{cd(0.0, 0.0), cd(0.0, 0.0), cd(0.0, 1.0), cd(4.0, 0.0), cd(2.0, 0.0), cd(0.5, -0.25)};
    MeasureMapType measures;
    // The region's measure is printed as the volume in m^3.
    measures[1.0] = 2e-6;
    std::string const hyphens = "------------------------------------------------\n";
    std::string const fields = "intVolEx = 5 * exp( j * 0.927295 )\n"
                               "intVolEy = 2 * exp( j * -1.5708 )\n"
                               "intVolEz = 1 * exp( j * 3.14159 )\n"
                               "\n"
                               "intVolHx = 1 * exp( j * 0 )\n"
                               "intVolHy = 0 * exp( j * 0 )\n"
                               "intVolHz = 0 * exp( j * 0 )\n"
                               "\n"
                               "intVolJx = 0 * exp( j * 0 )\n"
                               "intVolJy = 0 * exp( j * 0 )\n"
                               "intVolJz = 1 * exp( j * 1.5708 )\n"
                               "\n"
                               "intVol(|E|) = 2.5\n"
                               "intVol(|H|) = 1.5\n"
                               "intVol(|J|) = 2\n"
                               "\n"
                               "intVol(|E|^2) = 7\n"
                               "intVol(|H|^2) = 2\n"
                               "intVol(|J|^2) = 4\n";
    {
        CoutCapture capture;
        PrintViParameters(E, H, J, measures, TwoPi * 3e8);
        // The volume block ends with the J*·E value from J's sixth element before the closing
        // hyphens.
        EXPECT_EQ(capture.Text(), hyphens + "Volume [1]: 2e-06 m^3\n\nFrequency : 3e+08 Hz\n\n" + fields +
                                      "\nintVol(J*\xB7"
                                      "E) = 0.5 + j * -0.25\n" +
                                      hyphens + "\n");
    }
    {
        std::string surfaceFields = fields;
        // Searching again from the replaced position is enough because "intSurf" does not contain
        // "intVol".
        for (std::size_t at = surfaceFields.find("intVol"); at != std::string::npos;
             at = surfaceFields.find("intVol", at))
            surfaceFields.replace(at, 6, "intSurf");
        CoutCapture capture;
        // With no measure for region 1 the surface prints as 0 m^2. The surface block has no J*·E
        // line.
        PrintSurfiParameters(E, H, J, MeasureMapType(), TwoPi * 3e8);
        EXPECT_EQ(capture.Text(),
                  hyphens + "Surface [1]: 0 m^2\n\nFrequency : 3e+08 Hz\n\n" + surfaceFields + hyphens + "\n");
    }
    // The prints leave the maps at one entry each.
    EXPECT_EQ(H.size(), 1u);
    EXPECT_EQ(measures.size(), 1u);
}
