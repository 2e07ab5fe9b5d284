#ifndef TIRVO_TESTS_SOLVER_TEST_SUPPORT_H
#define TIRVO_TESTS_SOLVER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/csr_matrix.h"
#include "core/oxlume_string.h"
#include "solvers/bicg_complex_solver.h"
#include "solvers/cg_complex_solver.h"
#include "solvers/qmr_complex_solver.h"

namespace solvers_test {

typedef std::complex<double> cd;
typedef Oxlume::CSRMatrix<cd> Matrix;

// Collects what is written to standard output while it lives.
class CoutCapture {
public:
    CoutCapture() : mOld(std::cout.rdbuf(mBuffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(mOld); }
    std::string Text() const { return mBuffer.str(); }

private:
    std::ostringstream mBuffer;
    std::streambuf* mOld;
};

// Runs each test in a fresh empty working directory (tests of one program may run in parallel
// processes, and the solver files have fixed names).
class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOld = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "tirvo-solvers-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        mDir = pattern;
        std::filesystem::current_path(mDir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(mOld);
        std::error_code ignored;
        std::filesystem::remove_all(mDir, ignored);
    }

    static std::string ReadFile(std::string const& name)
    {
        std::ifstream file(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    static void WriteFile(std::string const& name, std::string const& text)
    {
        std::ofstream file(name, std::ios::binary);
        file << text;
    }

    std::filesystem::path mOld;
    std::filesystem::path mDir;
};

// Matrix from rows of (column, value) entries, kept in the given order.
inline Matrix MakeMatrix(std::vector<std::vector<std::pair<unsigned int, cd> > > const& rows)
{
    Matrix A;
    A.Rows().resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (auto const& entry : rows[i])
            A.Rows()[i].push_back(entry);
    return A;
}

// The three iterative solvers, by kind.
enum Kind { BiCG, QMR, CG };

inline const char* KindName(Kind kind)
{
    return kind == BiCG ? "Bi-Conjugate Gradient" : kind == QMR ? "Quasi-Minimal Residual" : "Conjugate Gradient";
}

inline boost::shared_ptr<Oxlume::ComplexSolver> MakeSolver(Kind kind, unsigned int maxIterations,
                                                           unsigned int printInterval, double tolerance,
                                                           const char* preconditioner, unsigned int threads = 1)
{
    Oxlume::String name(preconditioner);
    switch (kind) {
    case BiCG:
        return boost::shared_ptr<Oxlume::BiCGComplexSolver>(
            new Oxlume::BiCGComplexSolver(threads, maxIterations, printInterval, tolerance, name));
    case QMR:
        return boost::shared_ptr<Oxlume::QMRComplexSolver>(
            new Oxlume::QMRComplexSolver(threads, maxIterations, printInterval, tolerance, name));
    default:
        return boost::shared_ptr<Oxlume::CGComplexSolver>(
            new Oxlume::CGComplexSolver(threads, maxIterations, printInterval, tolerance, name));
    }
}

// scale * S^(1/2) T S^(1/2), T = tridiag(-1, diagonal, -1), S varying from 1 to 10 along the
// diagonal (badly row-scaled), stored as the upper triangle; each row's diagonal entry comes before
// or after its coupling.
inline Matrix ScaledTridiagonal(unsigned int n, double scale, cd diagonal, bool diagonalFirst)
{
    std::vector<double> s(n);
    for (unsigned int i = 0; i < n; ++i)
        s[i] = 1.0 + 9.0 * ((i * 7) % n) / n;
    Matrix A;
    A.Rows().resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        if (diagonalFirst)
            A.Rows()[i].push_back(std::make_pair(i, scale * s[i] * diagonal));
        if (i + 1 < n)
            A.Rows()[i].push_back(std::make_pair(i + 1, cd(-scale * std::sqrt(s[i] * s[i + 1]), 0.0)));
        if (!diagonalFirst)
            A.Rows()[i].push_back(std::make_pair(i, scale * s[i] * diagonal));
    }
    return A;
}

// A lossy complex symmetric Helmholtz-like system: T's diagonal 2 - 0.3 + 0.05i makes it
// indefinite, so that the solvers need many iterations.
inline Matrix Helmholtz(unsigned int n, double scale)
{
    return ScaledTridiagonal(n, scale, cd(1.7, 0.05), true);
}

inline Oxlume::Vector<cd> Exact(unsigned int n)
{
    Oxlume::Vector<cd> x(n);
    for (unsigned int i = 0; i < n; ++i)
        x[i] = cd(std::cos(0.3 * i), std::sin(0.1 * i) - 0.5);
    return x;
}

// The message of the std::runtime_error f raises (empty when it raises none).
template <class F>
std::string ErrorOf(F f)
{
    try {
        f();
    } catch (std::runtime_error const& e) {
        return e.what();
    }
    return "";
}

} // namespace solvers_test

#endif
