#ifndef OXLUME_MATRIX_FILE_WRITTING_H
#define OXLUME_MATRIX_FILE_WRITTING_H

// Files of the linear solvers and the frequency-sweep reports, all in the working directory (the
// exchange files in MatrixFileWritting.cpp, the restart file in restart_file.cpp, the reports in
// report_files.cpp, what they share in solver_file_io.cpp):
//
// - the exchange files of an external solver: "Matrix_A_int.bin" and "Matrix_A_cmplx.bin" (the
//   stored upper triangle, rows in order, each row's entries in insertion order, numbers 1-based),
//   "Vector_b.bin" (right-hand side), "Vector_x.dat" (solution, text), "IsSolved.dat" (status
//   flag, 1 = solved), "info_solver.dat" (the external solver's report) and the command file, the
//   case name followed by "-4.dat";
// - the initial-guess and restart file "vector_Xo.dat";
// - the report files "S1<k+1>.dat" (scattering parameter of port k), "V<k>.dat" and
//   "Surf<k>.dat" (volume and surface integrals of E, H and J over region k).
//
// Binary files are little-endian: int32 integers and IEEE binary64 doubles, no header, no padding;
// a complex value is its real part followed by its imaginary part.
//
// A file that a solution or a report depends on is never silently lost: failing to write an
// exchange file, "IsSolved.dat", "vector_Xo.dat" or a report file, failing to read an existing
// "vector_Xo.dat", or reading from "Vector_x.dat" anything but exactly the values needed, raises
// std::runtime_error naming the file.

#include <complex>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/csr_matrix.h"
#include "core/oxlume_string.h"
#include "core/vector.h"

namespace Oxlume {

// External-solver exchange.

// What WriteMatrixInFile wrote: the number of stored entries and a digest of the bytes of the two
// matrix files, by which a later reading knows that the files still hold that matrix.
struct MatrixFilesRecord {
    std::uint64_t entries = 0;
    std::uint64_t digest = 0;
};
MatrixFilesRecord WriteMatrixInFile(CSRMatrix<std::complex<double> > const& A);
void WriteVectorInFile(std::vector<std::complex<double> > const& b);
// Reads exactly x.size() complex values (pairs of real and imaginary part, whitespace-separated
// decimal numbers) from "Vector_x.dat". A word that is not a number, a value that is not a finite
// number (or overflows a double), an odd count of numbers, or more or fewer values than x.size()
// is an error naming the file, and the value and its line where there is one, and so is a file
// that is missing, is a directory or cannot be read; x is changed only when all of them could be
// read.
void ReadVectorFromFile(std::vector<std::complex<double> >& x);
void WriteInSolvedFile(int flag);
// The flag of "IsSolved.dat": the integer the file holds, with nothing but whitespace around it;
// 0 when the file is missing or holds anything else ("1abc" is not solved). When `text` is given,
// it receives the file's content with the surrounding whitespace removed, as a message shows it
// (shortened to about its first 40 characters, a control byte such as a NUL escaped as \x00, a
// backslash as \\), or "" for a missing file. A directory of that name, or a file
// that cannot be read, is an error naming it.
int ReadInSolvedFile(std::string* text = nullptr);
// The norms of the true residual r = b - A*x and of b, for the matrix A that the matrix exchange
// files hold (the stored upper triangle, mirrored). The files are read back in blocks, so the
// matrix is never held in memory; `written` is what WriteMatrixInFile returned for them, and files
// that no longer hold those bytes, or that cannot be read, are an error naming them. b and x must
// be as long as the system. The norms are scaled so that they neither overflow nor underflow where
// the values themselves are doubles; a residual that does is infinite.
struct ResidualNorms {
    double residual = 0.0;
    double rhs = 0.0;
};
ResidualNorms ResidualOfMatrixFiles(MatrixFilesRecord const& written, std::vector<std::complex<double> > const& b,
                                    std::vector<std::complex<double> > const& x);
// Echoes the words of "info_solver.dat" on standard output, "ENDL" as a line break.
void ReadInfoSolverFromFile();
// Appends each word of the file caseName + "-4.dat", followed by one blank, to command.
void ReadExternalPathFromFile(String caseName, String& command);

// Initial guess and restart file "vector_Xo.dat".
// Reads up to x.size() values when the file exists (entries past a shorter file keep theirs).
// Whether the file holds another number of values than x (or a part of one more), which is warned
// of on standard error, naming the file and both counts, when `warnOfCount`. Anything but a regular
// file in its place (a directory, a named pipe, a device), or a file that is there but cannot be
// opened or read, is an error naming it; nothing waits on a pipe or a device.
bool ReadInitialGuess(std::vector<std::complex<double> >& x, bool warnOfCount);
// Write x; anything but a regular file in its place, or a file that cannot be created or written,
// is an error naming it.
void WriteResultsInFile(std::vector<std::complex<double> > const& x);
void WriteStepResultsInFile(std::vector<std::complex<double> > const& x);

// Scattering-parameter and field-integral reports. w is the angular frequency; everything shows
// the frequency in Hz. A region missing from the H or J map, or from the measure map, counts as
// zero. The maps are not changed.
typedef std::map<double, std::complex<double> > ScatteringMapType;
typedef std::map<double, Vector<std::complex<double> > > IntegralMapType;
typedef std::map<double, double> MeasureMapType;

// The texts by which the reports name ports and regions: a port number on its console line
// ("Transmision (k)") in all its digits when it is whole and with six significant digits else (-0
// is 0); the report file of port k, "S1" followed by the text of k + 1 and ".dat"; a region number,
// on its console line ("Volume [k]") and in its report files ("V<k>.dat", "Surf<k>.dat"), with six
// significant digits (1000000 is "1e+06").
std::string PortNumberText(double port);
std::string ScatteringFileName(double port);
std::string RegionNumberText(double region);

void PrintSijParameters(ScatteringMapType const& s, double w);
void WriteSijHeaderFiles(ScatteringMapType const& s);
void WriteSijInFiles(ScatteringMapType const& s, double w);

void PrintViParameters(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J,
                       MeasureMapType const& volumes, double w);
void WriteViHeaderFiles(IntegralMapType const& E);
void WriteViInFiles(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J, double w);

void PrintSurfiParameters(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J,
                          MeasureMapType const& areas, double w);
void WriteSurfiHeaderFiles(IntegralMapType const& E);
void WriteSurfiInFiles(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J, double w);

} // namespace Oxlume

#endif
