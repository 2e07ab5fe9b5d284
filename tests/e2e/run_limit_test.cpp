// A run of the program that does not end is stopped at its time limit, and the test that started it
// fails and names the run, instead of waiting until the test runner gives up on the whole test. A
// test program killed in the middle (a time-out, a fail-fast run) takes its runs with it.
#include <chrono>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/killed_test_program.h"

namespace
{

const char* const kEndless = "for (TIME = 0; TIME < 1; TIME = TIME + 0) {\n  PHASE = PHASE + 1;\n}\n";

TEST(RunLimit, AHungRunIsStoppedAndFailsTheTest)
{
    e2e::Scratch dir;
    dir.Write("endless.dat", kEndless);
    const auto start = std::chrono::steady_clock::now();
    e2e::RunResult r;
    EXPECT_NONFATAL_FAILURE(r = e2e::RunTirvo(dir, "endless", std::chrono::seconds(1)),
                            "stopped after 1 s, the time limit of a run (did it hang?): ");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(-1, r.Status);
}

// The shell of the run ends with the test program, and so do the run in its foreground and one the
// command left in the background.
TEST(RunLimit, RunsEndWithTheirKilledTestProgram)
{
    e2e::Scratch dir;
    dir.Write("endless.dat", kEndless);
    dir.Write("background.dat", kEndless);
    e2e::ExpectNothingOutlivesKilledTestProgram(
        [&dir] {
            e2e::RunInScratch(dir, "'" TIRVO_BINARY "' background > background.out & '" TIRVO_BINARY "' endless; wait",
                              "tirvo.out", "tirvo.err");
        },
        2);
}

} // namespace
