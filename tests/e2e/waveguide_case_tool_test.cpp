// The case writer refuses a case the program could only refuse after reading all of it.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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
    // A case name after the directory is written there, and so it is after folders that do not
    // exist yet: they are made.
    e2e::Scratch dir;
    ASSERT_EQ(0, e2e::RunInScratch(dir, "mkdir runs", "mkdir.out", "mkdir.err").Status);
    for (const char* prefix : {"runs/guide", "runs/new//deeper/guide"}) {
        SCOPED_TRACE(prefix);
        const e2e::RunResult r = e2e::RunInScratch(
            dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' ") + prefix + " nx=2 ny=1 nz=2", "out", "err");
        EXPECT_EQ(0, r.Status) << r.Err;
        for (const char* file : {".dat", "-1.dat", "-2.dat", "-5.dat"})
            EXPECT_TRUE(e2e::Exists(dir.Path(std::string(prefix) + file))) << file;
    }
}

// A value the program would refuse, or one from which a number the program refuses follows, is
// refused before anything is written, naming its key and the program's range; the value is shown
// as given, in at most 17 significant digits.
TEST(WaveguideCaseTool, RefusesValuesOutOfTheProgramsRangeNamingTheKey)
{
    const char* const frequencyRange = "must lie between about 1.5e-154 and 1.3e+154 rad/s (its square a normal double), "
                                       "f between about 2.4e-155 and 2.1e+153 Hz\n";
    const char* const faceRange = "have no normal it can compute (a face's edges must lie between about 1e-77 and "
                                  "1e+77 m)\n";
    struct Bad {
        const char* Args;
        std::string Err;
    };
    const Bad cases[] = {
        // a * i overflowed before the division by nx, and the script was cut short.
        {"a=1e308", std::string("waveguide case: a=1e308 over nx=4 gives cells 2.5e307 m wide, out of the program's "
                                "range: the faces of 2.5e307 m by 0.005 m ") + faceRange},
        {"frequency=1e308", std::string("waveguide case: frequency=1e308 is out of the program's range: the angular "
                                        "frequency 2 pi f = inf rad/s ") + frequencyRange},
        {"frequency=1e-320", std::string("waveguide case: frequency=1e-320 is out of the program's range: the angular "
                                         "frequency 2 pi f = 6.28303e-320 rad/s ") + frequencyRange},
        {"nx=1 ny=1 nz=1 frequency=2.37e-155", "frequency=2.37e-155 is out of the program's range"},
        {"nx=1 ny=1 nz=1 frequency=2.134e153", "frequency=2.134e153 is out of the program's range"},
        {"sweep=2e-155:1e9:1e8", std::string("waveguide case: sweep=2e-155:1e9:1e8: its START 2e-155 Hz is out of the "
                                             "program's range: the angular frequency 2 pi f = 1.25664e-154 rad/s ") +
                                     frequencyRange},
        {"sweep=8e9:1e160:1e9", "sweep=8e9:1e160:1e9: its END 1e160 Hz is out of the program's range"},
        {"sweep=8e9:12e9:1e308", "waveguide case: sweep=8e9:1.2e10:1e308: its STEP 1e308 Hz is out of range: the "
                                 "angular step 2 pi STEP, or the end padded by half a step 2 pi (END + STEP/2), is not "
                                 "a finite number\n"},
        {"sweep=1e9:1e12:0.1", "waveguide case: sweep=1e9:1e12:0.1: it would run 9990000000001 frequencies, more than "
                               "the 2147483647 the program counts\n"},
        {"sweep=1e10:1.0000000001e10:1e-7", "waveguide case: sweep=1e10:10000000001:1e-7: its STEP 1e-7 Hz is too "
                                            "small to advance the frequency to the END: the program needs the angular "
                                            "step 6.28319e-7 rad/s above half the spacing of doubles at the end "
                                            "(3.8147e-6 rad/s)\n"},
        // The program refuses these faces as collinear, or as out of range.
        {"L=1e-300", std::string("waveguide case: L=1e-300 over nz=4 gives cells 2.5e-301 m long, out of the "
                                 "program's range: the faces of 0.00508 m by 2.5e-301 m ") + faceRange},
        {"nx=1 ny=1 nz=1 a=1.17e77 b=1.17e77 L=1.17e77", "b=1.17e77 over ny=1 gives cells 1.17e77 m high"},
        // The program refuses these tetrahedra as flat: the side furthest from the others is named.
        {"nx=1 ny=1 nz=1 L=1e5", "waveguide case: L=1e5 over nz=1 gives cells 100000 m long beside 0.02286 m wide and "
                                 "0.01016 m high, out of the program's range: their tetrahedra are flat (volume 3.87096 "
                                 "m^3, longest edge 100000 m; a tetrahedron's volume must be above 1e-12 times the cube "
                                 "of its longest edge)\n"},
        {"nx=1 ny=1 nz=1 b=2e-13", "b=2e-13 over ny=1 gives cells 2e-13 m high beside 0.02286 m wide and 0.02 m long"},
        {"nx=1000000000", "waveguide case: nx=1000000000, ny=2, nz=4: the mesh would have 15000000015 nodes, more than "
                          "the 2147483647 node ids a script can give\n"},
        {"nx=2.50000000000000000001", "waveguide-case: nx is not a whole number of a sensible size: 2.5\n"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.Args);
        e2e::Scratch dir;
        const e2e::RunResult r =
            e2e::RunInScratch(dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' guide ") + bad.Args, "out", "err");
        EXPECT_EQ(1, r.Status);
        if (bad.Err.back() == '\n') {
            EXPECT_EQ(bad.Err, r.Err);
        } else {
            EXPECT_NE(std::string::npos, r.Err.find(bad.Err)) << r.Err;
        }
        // Nothing is written, not even in part.
        const e2e::RunResult listing = e2e::RunInScratch(dir, "ls -A", "ls.out", "ls.err");
        EXPECT_EQ("err\nls.err\nls.out\nout\n", listing.Out);
    }
}

// Just inside the program's range, beside the values refused above: the case is written and the
// program runs it.
TEST(WaveguideCaseTool, WritesValuesAtTheEdgesOfTheProgramsRange)
{
    const char* const cases[] = {
        "frequency=2.38e-155",
        "frequency=2.133e153",
        "a=1.15e77 b=1.15e77 L=1.15e77",
        "b=1e-12",
        "sweep=1e10:1.0000000001e10:0.3",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        e2e::Scratch dir;
        const e2e::RunResult r = e2e::RunInScratch(
            dir, std::string("'" TIRVO_WAVEGUIDE_CASE "' guide nx=1 ny=1 nz=1 ") + args, "out", "err");
        ASSERT_EQ(0, r.Status) << r.Err;
        const e2e::RunResult run = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, run.Status) << run.Err;
    }
}

// The values that only code can give name their key too (a script's "number is not finite" named none).
TEST(WaveguideCaseTool, RefusesValuesGivenInCodeNamingTheKey)
{
    struct Bad {
        const char* Cause;
        void (*Set)(tirvo_tools::WaveguideCase&);
    };
    const Bad cases[] = {
        {"waveguide case: a=nan: the width must be a finite number of metres above zero",
         [](tirvo_tools::WaveguideCase& c) { c.a = std::numeric_limits<double>::quiet_NaN(); }},
        {"waveguide case: L=inf: the length must be a finite number of metres above zero",
         [](tirvo_tools::WaveguideCase& c) { c.L = std::numeric_limits<double>::infinity(); }},
        {"waveguide case: nz=0: the count of cells along the length must be at least 1",
         [](tirvo_tools::WaveguideCase& c) { c.nz = 0; }},
        {"waveguide case: order=5: the element order must be 1, 2, 3 or 4",
         [](tirvo_tools::WaveguideCase& c) { c.order = 5; }},
        {"waveguide case: tolerance=nan: the tolerance must be a finite number",
         [](tirvo_tools::WaveguideCase& c) { c.tolerance = std::numeric_limits<double>::quiet_NaN(); }},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.Cause);
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase c;
        bad.Set(c);
        try {
            tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
            ADD_FAILURE() << "written";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(bad.Cause), e.what());
        }
        EXPECT_FALSE(e2e::Exists(dir.Path("guide.dat")));
    }
}

// A case is written whole or not at all: whatever fails, an earlier case under the same prefix
// stays as it was and no other file is left; a case written over it is the one written afresh.
TEST(WaveguideCaseTool, WritesACaseWholeOrNotAtAll)
{
    const std::string writer = "'" TIRVO_WAVEGUIDE_CASE "' guide ";
    const char* const files[] = {"guide.dat", "guide-1.dat", "guide-2.dat", "guide-5.dat"};
    // The new case's main script fits in the file size limit below, its volume elements do not.
    const char* const larger = "nx=6 ny=6 nz=6";
    e2e::Scratch fresh;
    ASSERT_EQ(0, e2e::RunInScratch(fresh, writer + larger, "out", "err").Status);
    const std::size_t mainSize = e2e::ReadFile(fresh.Path("guide.dat")).size();
    const std::size_t blocks = (mainSize + 511) / 512; // dash's ulimit -f counts blocks of 512 bytes
    ASSERT_LT(blocks * 512, e2e::ReadFile(fresh.Path("guide-1.dat")).size());

    struct Failure {
        const char* Name;
        std::string Command;
        const char* Err;
        int Taken; // the file that the command itself takes away, or -1
    };
    const Failure failures[] = {
        {"a value out of range", writer + larger + " a=1e308", "waveguide case: a=1e308 over nx=6", -1},
        {"a directory in the place of a file", "rm guide-2.dat && mkdir guide-2.dat && " + writer + larger,
         "waveguide case: cannot write guide-2.dat: it is a directory\n", 2},
        {"a file size limit passed by the second file",
         "ulimit -f " + std::to_string(blocks) + " && " + writer + larger, "waveguide case: cannot write guide-1.dat\n",
         -1},
        // The folders that the prefix needs are made, and removed again with the case.
        {"new folders of a case that is not written",
         "ulimit -f " + std::to_string(blocks) + " && '" TIRVO_WAVEGUIDE_CASE "' runs/new/guide " + larger,
         "waveguide case: cannot write runs/new/guide-1.dat\n", -1},
        {"a file in the place of a folder",
         "touch runs && { '" TIRVO_WAVEGUIDE_CASE "' runs/guide " + std::string(larger) + "; s=$?; rm runs; exit $s; }",
         "waveguide case: cannot write runs/guide.dat: Not a directory\n", -1},
    };
    const std::string listing = "err\nguide-1.dat\nguide-2.dat\nguide-5.dat\nguide.dat\nls.err\nls.out\nold.err\nold.out\nout\n";
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.Name);
        e2e::Scratch dir;
        ASSERT_EQ(0, e2e::RunInScratch(dir, writer + "nx=2 ny=1 nz=2 sweep=8e9:9e9:1e9", "old.out", "old.err").Status);
        std::vector<std::string> before;
        for (const char* file : files)
            before.push_back(e2e::ReadFile(dir.Path(file)));

        const e2e::RunResult r = e2e::RunInScratch(dir, f.Command, "out", "err");
        EXPECT_EQ(1, r.Status);
        if (f.Err[std::strlen(f.Err) - 1] == '\n') {
            EXPECT_EQ(f.Err, r.Err);
        } else {
            EXPECT_EQ(0u, r.Err.find(f.Err)) << r.Err;
        }
        for (int n = 0; n < 4; ++n)
            if (n != f.Taken) {
                EXPECT_TRUE(before[n] == e2e::ReadFile(dir.Path(files[n]))) << files[n] << " changed";
            }
        // No temporary is left beside the case.
        EXPECT_EQ(listing, e2e::RunInScratch(dir, "LC_ALL=C ls -A", "ls.out", "ls.err").Out);
    }
    // Written over the earlier case, the new one is the case written afresh, and stands alone.
    e2e::Scratch dir;
    ASSERT_EQ(0, e2e::RunInScratch(dir, writer + "nx=2 ny=1 nz=2 sweep=8e9:9e9:1e9", "old.out", "old.err").Status);
    ASSERT_EQ(0, e2e::RunInScratch(dir, writer + larger, "out", "err").Status);
    for (const char* file : files)
        EXPECT_TRUE(e2e::ReadFile(fresh.Path(file)) == e2e::ReadFile(dir.Path(file))) << file << " differs";
    EXPECT_EQ(listing, e2e::RunInScratch(dir, "LC_ALL=C ls -A", "ls.out", "ls.err").Out);
}

// The bundled example is the case that the command in the README writes, byte for byte.
TEST(WaveguideCaseTool, WritesTheBundledExample)
{
    e2e::Scratch dir;
    const e2e::RunResult r = e2e::RunInScratch(
        dir, "'" TIRVO_WAVEGUIDE_CASE "' wr90 a=0.02286 b=0.01016 L=0.02 nx=4 ny=2 nz=4 order=3 sweep=8e9:12e9:0.5e9",
        "out", "err");
    ASSERT_EQ(0, r.Status) << r.Err;
    for (const char* file : {"wr90.dat", "wr90-1.dat", "wr90-2.dat", "wr90-5.dat"})
        EXPECT_TRUE(e2e::ReadFile(std::string(TIRVO_SOURCE_DIR "/examples/wr90/") + file) ==
                    e2e::ReadFile(dir.Path(file)))
            << file << " differs";
}
