#ifndef OXLUME_MATRIX_FILE_WRITTING_H
#define OXLUME_MATRIX_FILE_WRITTING_H

// Files of the linear solvers and the frequency-sweep reports, all in the working directory:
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
// exchange file, "IsSolved.dat" or a report file, or reading fewer values than needed from
// "Vector_x.dat", raises std::runtime_error naming the file.

#include <complex>
#include <map>
#include <vector>

#include "core/csr_matrix.h"
#include "core/oxlume_string.h"
#include "core/vector.h"

namespace Oxlume {

// External-solver exchange.
void WriteMatrixInFile(CSRMatrix<std::complex<double> > const& A);
void WriteVectorInFile(std::vector<std::complex<double> > const& b);
// Reads x.size() complex values (pairs of real and imaginary part) from "Vector_x.dat"; x is
// changed only when all of them could be read.
void ReadVectorFromFile(std::vector<std::complex<double> >& x);
void WriteInSolvedFile(int flag);
// The flag of "IsSolved.dat"; 0 when the file is missing or does not begin with an integer.
int ReadInSolvedFile();
// Echoes the words of "info_solver.dat" on standard output, "ENDL" as a line break.
void ReadInfoSolverFromFile();
// Appends each word of the file caseName + "-4.dat", followed by one blank, to command.
void ReadExternalPathFromFile(String caseName, String& command);

// Initial guess and restart file "vector_Xo.dat".
// Reads up to x.size() values when the file exists (entries past a shorter file keep theirs).
void ReadInitialGuess(std::vector<std::complex<double> >& x);
// Write x; a file that cannot be created is skipped without a message.
void WriteResultsInFile(std::vector<std::complex<double> > const& x);
void WriteStepResultsInFile(std::vector<std::complex<double> > const& x);

// Scattering-parameter and field-integral reports. w is the angular frequency; everything shows
// the frequency in Hz. A region missing from the H or J map, or from the measure map, counts as
// zero. The maps are not changed.
typedef std::map<double, std::complex<double> > ScatteringMapType;
typedef std::map<double, Vector<std::complex<double> > > IntegralMapType;
typedef std::map<double, double> MeasureMapType;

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
