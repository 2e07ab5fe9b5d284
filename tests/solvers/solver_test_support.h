#ifndef TIRVO_TESTS_SOLVER_TEST_SUPPORT_H
#define TIRVO_TESTS_SOLVER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/csr_matrix.h"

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

} // namespace solvers_test

#endif
