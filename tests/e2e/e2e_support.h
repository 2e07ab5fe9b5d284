#ifndef TIRVO_TESTS_E2E_SUPPORT_H
#define TIRVO_TESTS_E2E_SUPPORT_H

// Runs the real tirvo binary in a scratch directory and collects what it printed.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/waveguide_case.h"

namespace e2e
{

// A scratch directory, removed with everything in it when the object goes.
class Scratch
{
public:
    Scratch()
    {
        char pattern[] = "/tmp/tirvo-e2e-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            throw std::runtime_error("cannot create a scratch directory");
        mDir = dir;
    }
    ~Scratch() { std::system(("rm -rf '" + mDir + "'").c_str()); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Dir() const { return mDir; }
    std::string Path(const std::string& name) const { return mDir + "/" + name; }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

private:
    std::string mDir;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path)
{
    return std::ifstream(path.c_str()).good();
}

struct RunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs `tirvo ARGS` with the scratch directory as working directory.
inline RunResult RunTirvo(const Scratch& dir, const std::string& args)
{
    const std::string command = "cd '" + dir.Dir() + "' && '" TIRVO_BINARY "' " + args + " > tirvo.out 2> tirvo.err";
    const int raw = std::system(command.c_str());
    RunResult r;
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.Out = ReadFile(dir.Path("tirvo.out"));
    r.Err = ReadFile(dir.Path("tirvo.err"));
    return r;
}

// Position of each text in `out`, searched one after the other; npos for the first missing one.
inline std::string MissingInSequence(const std::string& out, const std::vector<std::string>& texts)
{
    std::size_t at = 0;
    for (const std::string& t : texts) {
        const std::size_t found = out.find(t, at);
        if (found == std::string::npos)
            return t;
        at = found + t.size();
    }
    return "";
}

// What a refused run prints on standard output after its own lines.
const char* const kErrorBlock =
    "\n!!!!!!!!!!!! Check materials !!!!!!!!!!!!!\n\nTIRVO will not continue building.\n"
    "Please, check materials and start again...\n\n";

// The small guide of 2 x 1 x 2 cells, 10 mm long (24 tetrahedra: node i, j, k, i = 0..2, j = 0..1,
// k = 0..2, is 1 + i + 3j + 6k), at one frequency or swept over 9 and 10 GHz.
inline tirvo_tools::WaveguideCase SmallGuide(int order, bool sweep = false)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 1;
    c.nz = 2;
    c.L = 0.01;
    c.order = order;
    c.sweep = sweep;
    c.fStart = 9e9;
    c.fEnd = 10e9;
    c.fStep = 1e9;
    return c;
}

// A refused run: status 1, the cause on standard error, the error block and no end banner.
inline void ExpectRefused(const RunResult& r, const std::string& cause)
{
    EXPECT_EQ(1, r.Status);
    EXPECT_NE(std::string::npos, r.Err.find(cause)) << "standard error: " << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find(kErrorBlock)) << "standard output: " << r.Out;
    EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
}

} // namespace e2e

#endif
