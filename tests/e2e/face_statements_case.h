#ifndef TIRVO_TESTS_E2E_FACE_STATEMENTS_CASE_H
#define TIRVO_TESTS_E2E_FACE_STATEMENTS_CASE_H

// Helpers of the end-to-end tests of face statements: a small WR-90 case, the scattering-parameter
// blocks of a run, and lines or face statements added to the scripts of a case.

#include <cstddef>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace face_statements
{

using e2e::Lines;

inline std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The scattering-parameter blocks of a run ("Reflection" to "Energy"), one per projection.
inline std::vector<std::string> SBlocks(const std::string& out)
{
    std::vector<std::string> blocks;
    for (std::size_t s = out.find("Reflection"); s != std::string::npos; s = out.find("Reflection", s + 1))
        blocks.push_back(out.substr(s, out.find('\n', out.find("Energy", s)) - s));
    return blocks;
}

// A small WR-90 piece: 2 x 1 x 2 cells, 20 mm, order 2, at 10 GHz.
inline tirvo_tools::WaveguideCase Wr90(int nz = 2, int order = 2)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 1;
    c.nz = nz;
    c.L = 0.01 * nz;
    c.order = order;
    c.sweep = false;
    c.frequency = 10e9;
    return c;
}

// Appends a line to a script; returns its line number.
inline int Append(const e2e::Scratch& dir, const std::string& script, const std::string& line)
{
    std::vector<std::string> lines = Lines(e2e::ReadFile(dir.Path(script)));
    lines.push_back(line);
    dir.Write(script, Join(lines));
    return static_cast<int>(lines.size());
}

// Adds a face statement to the case: into the main script before its build start, else at the end
// of a companion script.
inline void AddFaceStatement(const e2e::Scratch& dir, const std::string& script, const std::string& statement)
{
    if (script == "guide.dat") {
        const std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        const std::size_t at = main.find("ElementsGroup");
        dir.Write("guide.dat", main.substr(0, at) + statement + "\n" + main.substr(at));
    } else {
        Append(dir, script, statement);
    }
}

} // namespace face_statements

#endif // TIRVO_TESTS_E2E_FACE_STATEMENTS_CASE_H
