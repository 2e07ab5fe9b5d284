// The initial-guess and restart file "vector_Xo.dat": the solution of a solve written for the next
// run, and read as the start of an iterative solve.

#include "solvers/MatrixFileWritting.h"

#include <iostream>
#include <string>
#include <vector>

#include "solvers/solver_file_io.h"

namespace Oxlume {

using namespace SolverFiles;

namespace {

typedef std::complex<double> ComplexType;

// The initial-guess and restart file.
char const* const RestartFileName = "vector_Xo.dat";

// A count and its noun, one or many.
std::string Counted(unsigned long long count, char const* one, char const* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Writes "vector_Xo.dat"; anything but a regular file in its place, or a file that cannot be created
// or written, is an error naming it.
void WriteRestartFile(std::vector<ComplexType> const& x, bool report)
{
    char const* const name = RestartFileName;
    FileDescriptor file(OpenRegularFile(name, true));
    if (report)
        std::cout << "Writing results vector in file..." << std::endl;
    std::string buffer;
    buffer.reserve(16 * x.size());
    for (ComplexType const& value : x) {
        PutDouble(buffer, value.real());
        PutDouble(buffer, value.imag());
    }
    bool const written = WriteFully(file.Get(), buffer.data(), buffer.size());
    if (!file.Close() || !written)
        ThrowFileError("cannot write", name);
    if (report)
        std::cout << "Done." << std::endl << std::endl;
}

} // namespace

bool ReadInitialGuess(std::vector<std::complex<double> >& x, bool warnOfCount)
{
    char const* const name = RestartFileName;
    FileDescriptor file(OpenRegularFile(name, false));
    if (file.Get() < 0)
        return false;
    std::cout << "Reading initial guess from file..." << std::endl;
    // The values for the unknowns, then the rest of the file, counted only.
    std::vector<unsigned char> bytes(16 * x.size());
    long long got = ReadFully(file.Get(), bytes.data(), bytes.size());
    unsigned long long total = got < 0 ? 0 : static_cast<unsigned long long>(got);
    if (got == static_cast<long long>(bytes.size())) {
        unsigned char rest[1 << 16];
        do {
            got = ReadFully(file.Get(), rest, sizeof rest);
            total += got < 0 ? 0 : static_cast<unsigned long long>(got);
        } while (got == static_cast<long long>(sizeof rest));
    }
    if (got < 0)
        ThrowFileError("cannot read", name);
    unsigned long long const values = total / 16;
    for (std::size_t i = 0; i < values && i < x.size(); ++i)
        x[i] = ComplexType(GetDouble(&bytes[16 * i]), GetDouble(&bytes[16 * i + 8]));
    bool const differs = total != 16 * static_cast<unsigned long long>(x.size());
    if (differs && warnOfCount) {
        std::cerr << "Warning! \"" << name << "\" holds " << Counted(values, "value", "values");
        if (total % 16 != 0)
            std::cerr << " and " << Counted(total % 16, "byte", "bytes") << " more";
        std::cerr << ", and the system has " << Counted(x.size(), "unknown", "unknowns") << ": ";
        if (values >= x.size())
            std::cerr << "its first " << Counted(x.size(), "value starts", "values start") << " the solve";
        else
            std::cerr << "its " << Counted(values, "value starts", "values start") << " the solve of the first "
                      << Counted(values, "unknown", "unknowns") << ", the others start as without the file";
        std::cerr << " (a restart file of another mesh or order is a poor start; the solution does not depend on it)."
                  << std::endl;
    }
    std::cout << "Done." << std::endl << std::endl;
    return differs;
}

void WriteResultsInFile(std::vector<std::complex<double> > const& x)
{
    WriteRestartFile(x, true);
}

void WriteStepResultsInFile(std::vector<std::complex<double> > const& x)
{
    WriteRestartFile(x, false);
}

} // namespace Oxlume
