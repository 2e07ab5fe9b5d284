// The case writer refuses a case the program could only refuse after reading all of it.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "e2e_support.h"

TEST(WaveguideCaseTool, RefusesFrequenciesNotAboveZero)
{
    struct Bad {
        const char* Name;
        bool Sweep;
        double Frequency, Start, End, Step;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Bad cases[] = {
        {"zero frequency", false, 0.0, 8e9, 12e9, 1e9},
        {"negative frequency", false, -10e9, 8e9, 12e9, 1e9},
        {"frequency not a number", false, nan, 8e9, 12e9, 1e9},
        {"sweep from zero", true, 10e9, 0.0, 12e9, 1e9},
        {"sweep with zero step", true, 10e9, 8e9, 12e9, 0.0},
        {"sweep ending below its start", true, 10e9, 12e9, 8e9, 1e9},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.Name);
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase c;
        c.sweep = bad.Sweep;
        c.frequency = bad.Frequency;
        c.fStart = bad.Start;
        c.fEnd = bad.End;
        c.fStep = bad.Step;
        EXPECT_THROW(tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c), std::invalid_argument);
        EXPECT_FALSE(e2e::Exists(dir.Path("guide.dat")));
    }
    // The defaults and a sweep above zero are written.
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase c;
    EXPECT_NO_THROW(tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c));
    c.sweep = true;
    EXPECT_NO_THROW(tirvo_tools::WriteWaveguideCase(dir.Path("sweep"), c));
}

// On the command line, "inf" and "nan" read as numbers; no size, count or frequency can be one, and a
// count beyond an int can't be held.
TEST(WaveguideCaseTool, CommandLineRefusesNumbersThatCannotBeMeant)
{
    struct Bad {
        const char* Args;
        const char* Cause;
    };
    const Bad cases[] = {
        {"frequency=inf", "frequency is not a finite number: inf"},
        {"frequency=nan", "frequency is not a finite number: nan"},
        {"sweep=8e9:inf:1e9", "sweep is not a finite number: inf"},
        {"a=inf", "a is not a finite number: inf"},
        {"nx=1e12", "nx is not a whole number of a sensible size: 1e12"},
        {"order=2.5", "order is not a whole number of a sensible size: 2.5"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.Args);
        e2e::Scratch dir;
        const e2e::RunResult r =
            e2e::RunInScratch(dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' guide ") + bad.Args, "out", "err");
        EXPECT_EQ(1, r.Status);
        EXPECT_NE(std::string::npos, r.Err.find(bad.Cause)) << r.Err;
        EXPECT_FALSE(e2e::Exists(dir.Path("guide.dat")));
    }
    e2e::Scratch dir;
    const e2e::RunResult r = e2e::RunInScratch(dir, "'" TIRVO_WAVEGUIDE_CASE "' guide nx=2 frequency=1e10", "out", "err");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_TRUE(e2e::Exists(dir.Path("guide.dat")));
}

// The program refuses an iterative solver's tolerance below 0 or at 1 and above; the case writer
// refuses it too, as it would write it (16 nines round to 1 in the script's digits), and writes
// the tolerances the program takes.
TEST(WaveguideCaseTool, RefusesTolerancesTheProgramRefuses)
{
    struct Tolerance {
        const char* Value;
        const char* Cause; // empty: written
    };
    const Tolerance cases[] = {
        {"-1", "waveguide case: the tolerance -1.0 must be at least 0 and below 1: it is the relative residual "
               "||Ax-b||/||b|| at which the iteration stops"},
        {"-1e-20", "the tolerance -0.00000000000000000001 must"},
        {"1", "the tolerance 1.0 must be at least 0 and below 1"},
        {"0.9999999999999999", "the tolerance 1.0 must be at least 0 and below 1"},
        {"0", ""},
        {"0.999999999999999", ""},
    };
    for (const Tolerance& t : cases) {
        SCOPED_TRACE(t.Value);
        e2e::Scratch dir;
        const e2e::RunResult r = e2e::RunInScratch(
            dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' guide nx=2 ny=1 nz=2 tolerance=") + t.Value, "out", "err");
        if (*t.Cause) {
            EXPECT_EQ(1, r.Status);
            EXPECT_NE(std::string::npos, r.Err.find(t.Cause)) << r.Err;
            EXPECT_FALSE(e2e::Exists(dir.Path("guide.dat")));
        } else {
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_NE(std::string::npos, e2e::ReadFile(dir.Path("guide-5.dat")).find(", 1000, 0.")) << r.Err;
        }
    }
}

// "--help" and "-h" print the usage on standard output and write no case; any other argument that
// begins with '-' is refused, and no case is written under its name.
TEST(WaveguideCaseTool, HelpPrintsUsageAndOtherDashArgumentsAreRefused)
{
    struct Call {
        const char* Args;
        int Status;
        const char* Out;
        const char* Err;
    };
    const Call calls[] = {
        {"--help", 0, "usage: waveguide-case PREFIX", ""},
        {"-h", 0, "usage: waveguide-case PREFIX", ""},
        {"guide nx=2 --help", 0, "usage: waveguide-case PREFIX", ""},
        {"--frequency=1e10", 1, "", "waveguide-case: unknown option --frequency=1e10"},
        {"-x", 1, "", "waveguide-case: unknown option -x"},
        {"guide -nx=2", 1, "", "waveguide-case: unknown option -nx=2"},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.Args);
        e2e::Scratch dir;
        const e2e::RunResult r =
            e2e::RunInScratch(dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' ") + call.Args, "out", "err");
        EXPECT_EQ(call.Status, r.Status);
        EXPECT_EQ(0u, r.Out.find(call.Out)) << r.Out;
        EXPECT_NE(std::string::npos, r.Err.find(call.Err)) << r.Err;
        if (call.Status == 0) {
            EXPECT_EQ("", r.Err);
        }
        // Only the run's own two files stand in the directory.
        const e2e::RunResult listing = e2e::RunInScratch(dir, "ls -A", "ls.out", "ls.err");
        EXPECT_EQ("err\nls.err\nls.out\nout\n", listing.Out);
    }
}

// A prefix must end in the case's name: an empty one, or one that ends in '/', "." or "..", wrote
// hidden files (".dat", "-1.dat", ...). It is refused, and nothing is written.
TEST(WaveguideCaseTool, RefusesAPrefixWithoutACaseName)
{
    struct Prefix {
        const char* Arg; // as the shell passes it
        const char* Shown;
    } const prefixes[] = {
        {"''", ""},
        {"runs/", "runs/"},
        {"runs//", "runs//"},
        {".", "."},
        {"runs/..", "runs/.."},
    };
    for (const Prefix& p : prefixes) {
        SCOPED_TRACE(p.Arg);
        e2e::Scratch dir;
        ASSERT_EQ(0, e2e::RunInScratch(dir, "mkdir runs", "mkdir.out", "mkdir.err").Status);
        const e2e::RunResult r = e2e::RunInScratch(
            dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' ") + p.Arg + " nx=2 ny=1 nz=2", "out", "err");
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ(std::string("waveguide case: the prefix \"") + p.Shown +
                      "\" names no case: it must end in the case's name (runs/guide, not runs/), which begins the "
                      "files PREFIX.dat, PREFIX-1.dat, PREFIX-2.dat and PREFIX-5.dat\n",
                  r.Err);
        EXPECT_EQ("", r.Out);
        // Only the run's own files stand in the directory, and runs/ is empty.
        const e2e::RunResult listing = e2e::RunInScratch(dir, "find . | sort", "find.out", "find.err");
        EXPECT_EQ(".\n./err\n./find.err\n./find.out\n./mkdir.err\n./mkdir.out\n./out\n./runs\n", listing.Out);
    }
    // A case name after the directory is written there.
    e2e::Scratch dir;
    ASSERT_EQ(0, e2e::RunInScratch(dir, "mkdir runs", "mkdir.out", "mkdir.err").Status);
    const e2e::RunResult r =
        e2e::RunInScratch(dir, "'" TIRVO_WAVEGUIDE_CASE "' runs/guide nx=2 ny=1 nz=2", "out", "err");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_TRUE(e2e::Exists(dir.Path("runs/guide.dat")));
}
