// External linear solver for tirvo's "External_solver" route: a sparse direct LU factorisation.
//
//   direct-solver
//
// Run in the directory where tirvo writes the exchange files (tirvo runs it there itself when the
// case's "-4.dat" command file names this program). It reads
//   "Matrix_A_int.bin"   int32 row + 1, int32 column + 1 per stored entry (little-endian),
//   "Matrix_A_cmplx.bin" float64 real part, float64 imaginary part per stored entry,
//   "Vector_b.bin"       float64 real part, float64 imaginary part per equation,
// where the stored entries are the upper triangle of a complex symmetric matrix (column not below
// row, each off-diagonal entry standing for itself and its mirror). It mirrors them, factorises
// the matrix with UMFPACK, solves, and checks the relative residual |b - A x| / |b|. It writes
//   "Vector_x.dat"    the solution, one "real imaginary" line per equation, 17 significant digits,
//   "info_solver.dat" a short report (size, entries, factorisation time, residual, the BLAS the
//                     factorisation ran on); the word "ENDL" is a line break when tirvo echoes it,
//   "IsSolved.dat"    1 after a solve whose relative residual is below 1e-10, else 0.
// On any failure (a missing, short or inconsistent file, anything but a regular file in the place
// of an exchange file, an index out of range, a system without equations or a matrix without
// entries, a value that is not a finite number, a singular matrix, a solve that overflows, a
// residual too large) it writes 0 into "IsSolved.dat", the reason into "info_solver.dat", leaves no
// "Vector_x.dat" behind and exits with status 1. It removes the report of an earlier run before
// anything else. Its files are opened as tirvo opens them (solvers/solver_file_io.h): a named pipe or
// a device in the place of one is refused at once, as no open, read or write of it may wait or run
// without end.
//
// The dense kernels of the factorisation run on whatever BLAS the system's libblas.so.3 is:
// OpenBLAS where it is installed (tools/install-deps.sh installs it), run on one thread, else the
// reference BLAS, several times slower but giving a solution within the same residual bound.

#include <dlfcn.h>
#include <umfpack.h>

#include "solvers/solver_file_io.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

typedef SuiteSparse_long Index;

char const* const kIndexFile = "Matrix_A_int.bin";
char const* const kValueFile = "Matrix_A_cmplx.bin";
char const* const kRhsFile = "Vector_b.bin";
char const* const kSolutionFile = "Vector_x.dat";
char const* const kStatusFile = "IsSolved.dat";
char const* const kInfoFile = "info_solver.dat";

// A solve is accepted only below this relative residual.
double const kResidualLimit = 1e-10;

// A failure of the solve, with the reason written into the report.
struct Failure : public std::runtime_error
{
    explicit Failure(std::string const& reason) : std::runtime_error(reason) {}
};

std::string Quoted(char const* name)
{
    return std::string("\"") + name + "\"";
}

using Oxlume::SolverFiles::FileDescriptor;
using Oxlume::SolverFiles::OpenRegularFile;

// The whole content of an exchange file. Anything but a regular file in its place is refused naming
// it (a named pipe, or a link to a device such as /dev/zero, would hold the solver or fill its memory).
std::vector<unsigned char> ReadBytes(char const* name)
{
    FileDescriptor file(OpenRegularFile(name, false));
    if (file.Get() < 0)
        throw Failure("cannot open " + Quoted(name));
    std::vector<unsigned char> bytes;
    unsigned char block[1 << 16];
    long long got;
    while ((got = Oxlume::SolverFiles::ReadFully(file.Get(), block, sizeof block)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    if (got < 0)
        throw Failure("cannot read " + Quoted(name));
    return bytes;
}

// Little-endian decoding, whatever the host's byte order.
std::int32_t Int32At(unsigned char const* p)
{
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = (bits << 8) | p[k];
    return static_cast<std::int32_t>(bits);
}

double DoubleAt(unsigned char const* p)
{
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | p[k];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Number(double value, int digits)
{
    if (std::isnan(value))
        return "nan";
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Text written to the file, replacing it; the reason when it could not be written completely (as
// anything but a regular file in its place could not), else nothing.
std::string WriteText(char const* name, std::string const& text)
{
    try {
        FileDescriptor file(OpenRegularFile(name, true));
        bool const written = Oxlume::SolverFiles::WriteFully(file.Get(), text.data(), text.size());
        if (!file.Close() || !written)
            return "cannot write " + Quoted(name);
    } catch (std::exception const& e) {
        return e.what();
    }
    return std::string();
}

// Keeps OpenBLAS, where it is loaded, to one thread and returns the report line that names the
// BLAS the factorisation runs on. OpenBLAS starts with a thread per processor the run may use; on
// these matrices' fronts more threads gained at most a tenth of the one-thread factorisation time
// and, beside other work, cost up to six times as much, so it runs on one. No BLAS is linked here
// (the program builds and runs on any): OpenBLAS is found by its own entry points, and named only
// when the library that answers UMFPACK's complex matrix product is, or brings, it.
std::string UseOneBlasThread()
{
    typedef void (*SetThreads)(int);
    typedef int (*GetThreads)();
    typedef char* (*Text)();
    // Any OpenBLAS loaded (its LAPACK may come without its BLAS) would start its threads.
    if (void* const set = dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))
        reinterpret_cast<SetThreads>(set)(1);
    void* blas = nullptr;
    Dl_info product;
    if (void* const zgemm = dlsym(RTLD_DEFAULT, "zgemm_"))
        if (dladdr(zgemm, &product) != 0 && product.dli_fname)
            blas = dlopen(product.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    void* const get = blas ? dlsym(blas, "openblas_get_num_threads") : nullptr;
    std::string line;
    if (!get) {
        line = "BLAS: not OpenBLAS (the reference BLAS factorises several times slower) ENDL\n";
    } else {
        line = "BLAS: OpenBLAS";
        void* const config = dlsym(blas, "openblas_get_config");
        if (char const* const text = config ? reinterpret_cast<Text>(config)() : nullptr) {
            // "OpenBLAS 0.3.21 DYNAMIC_ARCH ...": its version is the second word.
            std::istringstream words(text);
            std::string name, version;
            if (words >> name >> version)
                line += " " + version;
        }
        void* const core = dlsym(blas, "openblas_get_corename");
        if (char const* const text = core ? reinterpret_cast<Text>(core)() : nullptr)
            line += std::string(", ") + text + " kernels";
        int const threads = reinterpret_cast<GetThreads>(get)();
        line += ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") + " ENDL\n";
    }
    if (blas)
        dlclose(blas);
    return line;
}

// The system as the exchange files hold it, with its upper triangle mirrored, in compressed
// columns (packed complex values: real and imaginary part side by side).
struct System
{
    Index n = 0;
    Index stored = 0; // entries in the files
    // The stored entry and the right-hand side value of the largest component, named when the
    // solve overflows: their text and size.
    std::string largestEntry, largestRhs;
    double largestEntrySize = 0.0, largestRhsSize = 0.0;
    std::vector<Index> ap, ai;
    std::vector<double> ax;
    std::vector<double> b; // packed complex
};

System ReadSystem()
{
    System s;
    std::vector<unsigned char> const rhs = ReadBytes(kRhsFile);
    if (rhs.size() % 16 != 0)
        throw Failure(Quoted(kRhsFile) + " holds " + std::to_string(rhs.size()) +
                      " bytes, not a whole number of 16-byte complex values");
    s.n = static_cast<Index>(rhs.size() / 16);
    s.b.resize(2 * static_cast<std::size_t>(s.n));
    for (std::size_t k = 0; k < s.b.size(); k += 2) {
        s.b[k] = DoubleAt(&rhs[8 * k]);
        s.b[k + 1] = DoubleAt(&rhs[8 * k + 8]);
        if (!std::isfinite(s.b[k]) || !std::isfinite(s.b[k + 1]))
            throw Failure(Quoted(kRhsFile) + " value " + std::to_string(k / 2 + 1) + " is (" + Number(s.b[k], 17) +
                          ", " + Number(s.b[k + 1], 17) + "), not a finite number");
        double const size = std::max(std::fabs(s.b[k]), std::fabs(s.b[k + 1]));
        if (size > s.largestRhsSize) {
            s.largestRhsSize = size;
            s.largestRhs = Quoted(kRhsFile) + " value " + std::to_string(k / 2 + 1) + ", (" + Number(s.b[k], 17) +
                           ", " + Number(s.b[k + 1], 17) + ")";
        }
    }
    if (s.n == 0)
        throw Failure("the system is empty: " + Quoted(kRhsFile) + " holds no equations");

    std::vector<unsigned char> const indices = ReadBytes(kIndexFile);
    std::vector<unsigned char> const values = ReadBytes(kValueFile);
    if (indices.size() % 8 != 0)
        throw Failure(Quoted(kIndexFile) + " holds " + std::to_string(indices.size()) +
                      " bytes, not a whole number of 8-byte index pairs");
    std::size_t const entries = indices.size() / 8;
    if (values.size() != 16 * entries)
        throw Failure(Quoted(kValueFile) + " holds " + std::to_string(values.size()) + " bytes, but " +
                      Quoted(kIndexFile) + " has " + std::to_string(entries) + " entries, which need " +
                      std::to_string(16 * entries));
    s.stored = static_cast<Index>(entries);
    if (entries == 0 && s.n > 0)
        throw Failure("the matrix has no entries (" + Quoted(kIndexFile) + " is empty), but " + Quoted(kRhsFile) +
                      " holds " + std::to_string(s.n) + " equations");

    // Triplets of the full matrix: every off-diagonal entry also at its mirrored place.
    std::vector<Index> ti, tj;
    std::vector<double> tx;
    ti.reserve(2 * entries);
    tj.reserve(2 * entries);
    tx.reserve(4 * entries);
    for (std::size_t e = 0; e < entries; ++e) {
        std::int32_t const row = Int32At(&indices[8 * e]);
        std::int32_t const column = Int32At(&indices[8 * e + 4]);
        if (row < 1 || row > s.n || column < 1 || column > s.n)
            throw Failure(Quoted(kIndexFile) + " entry " + std::to_string(e + 1) + " has row " + std::to_string(row) +
                          " and column " + std::to_string(column) + ", outside 1.." + std::to_string(s.n) +
                          " (the size of " + Quoted(kRhsFile) + ")");
        if (column < row)
            throw Failure(Quoted(kIndexFile) + " entry " + std::to_string(e + 1) + " has row " + std::to_string(row) +
                          " and column " + std::to_string(column) +
                          ", below the diagonal: only the upper triangle may be stored");
        double const re = DoubleAt(&values[16 * e]);
        double const im = DoubleAt(&values[16 * e + 8]);
        if (!std::isfinite(re) || !std::isfinite(im))
            throw Failure(Quoted(kValueFile) + " entry " + std::to_string(e + 1) + " (row " + std::to_string(row) +
                          ", column " + std::to_string(column) + ") is (" + Number(re, 17) + ", " + Number(im, 17) +
                          "), not a finite number");
        double const size = std::max(std::fabs(re), std::fabs(im));
        if (size > s.largestEntrySize) {
            s.largestEntrySize = size;
            s.largestEntry = Quoted(kValueFile) + " entry " + std::to_string(e + 1) + " (row " + std::to_string(row) +
                             ", column " + std::to_string(column) + "), (" + Number(re, 17) + ", " + Number(im, 17) +
                             ")";
        }
        ti.push_back(row - 1);
        tj.push_back(column - 1);
        tx.push_back(re);
        tx.push_back(im);
        if (row != column) {
            ti.push_back(column - 1);
            tj.push_back(row - 1);
            tx.push_back(re);
            tx.push_back(im);
        }
    }

    // Duplicated entries are summed.
    Index const nz = static_cast<Index>(ti.size());
    s.ap.assign(static_cast<std::size_t>(s.n) + 1, 0);
    s.ai.assign(static_cast<std::size_t>(nz > 0 ? nz : 1), 0);
    s.ax.assign(2 * static_cast<std::size_t>(nz > 0 ? nz : 1), 0.0);
    if (s.n > 0) {
        Index const status = umfpack_zl_triplet_to_col(s.n, s.n, nz, ti.data(), tj.data(), tx.data(), nullptr,
                                                       s.ap.data(), s.ai.data(), s.ax.data(), nullptr, nullptr);
        if (status != UMFPACK_OK)
            throw Failure("cannot assemble the matrix (UMFPACK status " + std::to_string(status) + ")");
    }
    return s;
}

// Reason text of an UMFPACK status that ends the solve.
std::string StatusText(Index status)
{
    switch (status) {
    case UMFPACK_WARNING_singular_matrix:
        return "the matrix is singular";
    case UMFPACK_ERROR_out_of_memory:
        return "out of memory";
    case UMFPACK_ERROR_invalid_matrix:
        return "the matrix is not valid";
    default:
        return "UMFPACK status " + std::to_string(status);
    }
}

// Symbolic and numeric factorisations, released when the object goes.
class Factors
{
public:
    ~Factors()
    {
        if (mNumeric)
            umfpack_zl_free_numeric(&mNumeric);
        if (mSymbolic)
            umfpack_zl_free_symbolic(&mSymbolic);
    }

    void Factorise(System const& s, double const* control, double* info)
    {
        Index status = umfpack_zl_symbolic(s.n, s.n, s.ap.data(), s.ai.data(), s.ax.data(), nullptr, &mSymbolic,
                                           control, info);
        if (status != UMFPACK_OK)
            throw Failure("analysis failed: " + StatusText(status));
        status = umfpack_zl_numeric(s.ap.data(), s.ai.data(), s.ax.data(), nullptr, mSymbolic, &mNumeric, control,
                                    info);
        if (status != UMFPACK_OK)
            throw Failure("factorisation failed: " + StatusText(status));
    }

    void Solve(System const& s, std::vector<double>& x, double const* control, double* info)
    {
        x.assign(s.b.size(), 0.0);
        Index const status = umfpack_zl_solve(UMFPACK_A, s.ap.data(), s.ai.data(), s.ax.data(), nullptr, x.data(),
                                              nullptr, s.b.data(), nullptr, mNumeric, control, info);
        if (status != UMFPACK_OK)
            throw Failure("solve failed: " + StatusText(status));
    }

private:
    void* mSymbolic = nullptr;
    void* mNumeric = nullptr;
};

// The 2-norm of packed complex values, scaled by the largest component so that the sum of squares
// neither overflows nor underflows; not a number when a component is not.
double TwoNorm(std::vector<double> const& packed)
{
    double scale = 0.0;
    for (double v : packed) {
        if (std::isnan(v))
            return v;
        scale = std::max(scale, std::fabs(v));
    }
    if (scale == 0.0 || std::isinf(scale))
        return scale;
    double sum = 0.0;
    for (double v : packed)
        sum += (v / scale) * (v / scale);
    return scale * std::sqrt(sum);
}

// |b - A x| / |b| in the 2-norm (|b - A x| itself when b is zero).
double RelativeResidual(System const& s, std::vector<double> const& x)
{
    std::vector<double> r(s.b);
    for (Index j = 0; j < s.n; ++j) {
        double const xr = x[2 * j], xi = x[2 * j + 1];
        for (Index p = s.ap[j]; p < s.ap[j + 1]; ++p) {
            double const ar = s.ax[2 * p], ai = s.ax[2 * p + 1];
            r[2 * s.ai[p]] -= ar * xr - ai * xi;
            r[2 * s.ai[p] + 1] -= ar * xi + ai * xr;
        }
    }
    double const rNorm = TwoNorm(r), bNorm = TwoNorm(s.b);
    return bNorm > 0.0 ? rNorm / bNorm : rNorm;
}

// The values that a solve which overflowed started from.
std::string LargestValues(System const& s)
{
    return "the largest matrix entry is " + s.largestEntry + ", the largest right-hand side value " + s.largestRhs +
           ": the system holds values far out of scale";
}

// Solves the system of the exchange files and writes the solution and the report; returns the
// report's text. Failures raise Failure.
std::string Run()
{
    std::string const blas = UseOneBlasThread();
    System const s = ReadSystem();
    std::vector<double> x;
    double factorSeconds = 0.0, solveSeconds = 0.0, entriesInFactors = 0.0, rcond = 1.0;
    if (s.n > 0) {
        double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
        umfpack_zl_defaults(control);
        // The pattern is symmetric by construction; a nested-dissection ordering of A + A' keeps the
        // fill of 3-D finite element matrices well below that of the default minimum degree.
        control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
        control[UMFPACK_ORDERING] = UMFPACK_ORDERING_METIS;
        Factors factors;
        auto const start = std::chrono::steady_clock::now();
        factors.Factorise(s, control, info);
        auto const factored = std::chrono::steady_clock::now();
        entriesInFactors = info[UMFPACK_LNZ] + info[UMFPACK_UNZ];
        rcond = info[UMFPACK_RCOND];
        factors.Solve(s, x, control, info);
        auto const solved = std::chrono::steady_clock::now();
        factorSeconds = std::chrono::duration<double>(factored - start).count();
        solveSeconds = std::chrono::duration<double>(solved - factored).count();
    }
    for (std::size_t k = 0; k < x.size(); k += 2)
        if (!std::isfinite(x[k]) || !std::isfinite(x[k + 1]))
            throw Failure("the solve overflowed: solution value " + std::to_string(k / 2 + 1) + " is (" +
                          Number(x[k], 17) + ", " + Number(x[k + 1], 17) + "), not a finite number; " +
                          LargestValues(s));
    double const residual = RelativeResidual(s, x);
    if (!std::isfinite(residual))
        throw Failure("the residual b - A x overflowed (" + Number(residual, 3) + "); " + LargestValues(s));
    if (!(residual < kResidualLimit))
        throw Failure("relative residual " + Number(residual, 3) + " is not below " + Number(kResidualLimit, 3) +
                      " (reciprocal condition estimate " + Number(rcond, 3) + ")");

    std::string solution;
    solution.reserve(50 * static_cast<std::size_t>(s.n));
    for (Index i = 0; i < s.n; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%.17g %.17g\n", x[2 * i], x[2 * i + 1]);
        solution += line;
    }
    std::string const unwritten = WriteText(kSolutionFile, solution);
    if (!unwritten.empty())
        throw Failure(unwritten);

    std::ostringstream report;
    report << "Direct solver: sparse LU factorisation (UMFPACK) ENDL\n"
           << "Equations: " << s.n << " ENDL\n"
           << "Matrix entries: " << s.stored << " stored, " << (s.n > 0 ? s.ap[s.n] : 0) << " after mirroring ENDL\n"
           << "Entries in the factors: " << Number(entriesInFactors, 12) << " ENDL\n"
           << "Factorisation time: " << Number(factorSeconds, 3) << " s ENDL\n"
           << "Solve time: " << Number(solveSeconds, 3) << " s ENDL\n"
           << "Reciprocal condition estimate: " << Number(rcond, 3) << " ENDL\n"
           << "Relative residual: " << Number(residual, 3) << " ENDL\n"
           << blas;
    return report.str();
}

} // namespace

int main(int argc, char** argv)
{
    (void)argv;
    // Whatever happens below, nothing of an earlier solve may pass for this one's result: neither
    // its solution nor, should this run be killed before it writes its own, its report.
    std::remove(kSolutionFile);
    std::remove(kInfoFile);
    std::string const noStatus = WriteText(kStatusFile, "0\n");
    if (!noStatus.empty()) {
        WriteText(kInfoFile, "Direct solver failed: " + noStatus + " ENDL\n");
        std::fprintf(stderr, "direct-solver: %s\n", noStatus.c_str());
        return 1;
    }
    std::string reason;
    try {
        if (argc > 1)
            throw Failure("takes no arguments; run it in the directory of the exchange files");
        std::string const report = Run();
        std::string unwritten = WriteText(kInfoFile, report);
        if (!unwritten.empty())
            throw Failure(unwritten);
        unwritten = WriteText(kStatusFile, "1\n");
        if (!unwritten.empty()) {
            std::remove(kSolutionFile);
            WriteText(kStatusFile, "0\n");
            throw Failure(unwritten);
        }
        return 0;
    } catch (Failure const& e) {
        reason = e.what();
    } catch (std::bad_alloc const&) {
        reason = "out of memory";
    } catch (std::exception const& e) {
        reason = e.what();
    }
    std::remove(kSolutionFile);
    WriteText(kInfoFile, "Direct solver failed: " + reason + " ENDL\n");
    std::fprintf(stderr, "direct-solver: %s\n", reason.c_str());
    return 1;
}
