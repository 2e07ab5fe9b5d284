// "PrintHOMesh" inside a running build writes the result mesh and hands the build back: the volume
// statements after it are assembled as if it were not there, at every frequency of a sweep.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

namespace
{

std::string Reports(const e2e::Scratch& dir)
{
    return e2e::ReadFile(dir.Path("S11.dat")) + e2e::ReadFile(dir.Path("S12.dat"));
}

TEST(ResultMeshInABuild, VolumeStatementsAfterItAreAssembled)
{
    e2e::Scratch plain;
    tirvo_tools::WriteWaveguideCase(plain.Path("guide"), e2e::SmallGuide(1, true));
    const e2e::RunResult reference = e2e::RunTirvo(plain, "guide");
    ASSERT_EQ(0, reference.Status) << reference.Err;
    ASSERT_NE(std::string::npos, Reports(plain).find("1.000000e+10")) << Reports(plain);

    // The last two volume statements move to the start of the port script, behind the stage: the
    // elements are assembled in the same order as before.
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1, true));
    std::string volumes = e2e::ReadFile(dir.Path("guide-1.dat"));
    const std::size_t last = volumes.rfind("VE(", volumes.rfind("VE(") - 1);
    ASSERT_NE(std::string::npos, last);
    const std::string moved = volumes.substr(last);
    volumes.erase(last);
    dir.Write("guide-1.dat", volumes);
    dir.Write("guide-2.dat", "ProblemType = PrintHOMesh;\n" + moved + e2e::ReadFile(dir.Path("guide-2.dat")));

    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Out << r.Err;
    EXPECT_EQ("", r.Err);
    EXPECT_NE(std::string::npos, r.Out.find("Result mesh printed.")) << r.Out;
    EXPECT_EQ(Reports(plain), Reports(dir));
}

} // namespace
