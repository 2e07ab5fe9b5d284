#ifndef TIRVO_TESTS_E2E_ORDER_CHANGE_CASE_H
#define TIRVO_TESTS_E2E_ORDER_CHANGE_CASE_H

// The case of the order-change tests: a small guide, swept over two frequencies, that writes its
// final solution as well as its report files, and the comparison of a changed run's last results
// with those of a run alone.

#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace e2e
{

// The WR-90 guide of 1 x 1 x 2 cells, 10 mm long, at `order`.
inline tirvo_tools::WaveguideCase OneCellGuide(int order)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 1;
    c.ny = 1;
    c.nz = 2;
    c.L = 0.01;
    c.order = order;
    return c;
}

// Writes that guide swept at 8 and 10 GHz, with "FSWRIF" before its build start; its walls are of
// the kind `walls` ("PEC", "SPEC", "PMC" or "TEPMC").
inline void WriteSweptGuide(const Scratch& dir, int order, const std::string& walls = "PEC")
{
    tirvo_tools::WaveguideCase c = OneCellGuide(order);
    c.sweep = true;
    c.fStart = 8e9;
    c.fEnd = 10e9;
    c.fStep = 2e9;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
    std::string main = ReadFile(dir.Path("guide.dat"));
    const std::size_t group = main.find("ElementsGroup = Guide;");
    ASSERT_NE(std::string::npos, group);
    main.insert(group, "ProblemType = FSWRIF;\n");
    for (std::size_t at = main.find("PEC = Wall"); at != std::string::npos;
         at = main.find("PEC = Wall", at + walls.size()))
        main.replace(at, 3, walls);
    dir.Write("guide.dat", main);
}

// The result blocks of a results file: what follows its header.
inline std::string ResultBlocks(const std::string& path)
{
    const std::string text = vyx_reader::ReadGzFile(path);
    const std::string header = "VyxPostEx1.1";
    const std::size_t at = text.find(header);
    return at == std::string::npos ? std::string() : text.substr(at + header.size() + 1);
}

// The results of the run alone in `direct` are the last ones of the run in `changed`, node for node.
inline void ExpectLastResultsAre(const Scratch& direct, const Scratch& changed, const std::string& alone)
{
    const std::string want = ResultBlocks(direct.Path("guide.kempet.res"));
    const std::string got = ResultBlocks(changed.Path("guide.kempet.res"));
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(got.size() > want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0)
        << "the results of the last build differ from those of " << alone;
}

} // namespace e2e

#endif
