// The restart file "vector_Xo.dat" of "FSWRIF", "ESWRIF" and "RFIG": a write or a read of it that
// fails stops the run with status 1, naming the file, as the other files of the solvers do.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

// A directory in the place of the file (which even root can write into no file), and a file on
// which every write fails (the full device). Before, the run ended with status 0: "ESWRIF" printed
// "<Write result in file done>" at every progress line and "FSWRIF" said nothing, neither having
// written anything, and "RFIG" solved from zero as if there were no file.
TEST(RestartFile, AFailedWriteOrReadStopsTheRunNamingTheFile)
{
    struct Case {
        const char* Option;
        bool FullDevice; // "vector_Xo.dat" a link to /dev/full, else a directory
        const char* Cause;
    };
    const Case cases[] = {
        {"ESWRIF", false, "\"vector_Xo.dat\" is a directory, not a file: it can't be written"},
        {"FSWRIF", false, "\"vector_Xo.dat\" is a directory, not a file: it can't be written"},
        {"RFIG", false, "\"vector_Xo.dat\" is a directory, not a file: it can't be read"},
        {"ESWRIF", true, "cannot write \"vector_Xo.dat\""},
        {"FSWRIF", true, "cannot write \"vector_Xo.dat\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Option) + (c.FullDevice ? " on the full device" : " on a directory"));
        if (c.FullDevice && access("/dev/full", W_OK) != 0) {
            ADD_FAILURE() << "/dev/full is not there to write to";
            continue;
        }
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
        guide.reportInterval = 1; // "ESWRIF" writes at the first iteration
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.find("ElementsGroup"), std::string("ProblemType = ") + c.Option + ";\n");
        dir.Write("guide.dat", main);
        const std::string place = dir.Path("vector_Xo.dat");
        ASSERT_EQ(0, c.FullDevice ? symlink("/dev/full", place.c_str()) : mkdir(place.c_str(), 0755));

        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        e2e::ExpectRefused(r, c.Cause);
        EXPECT_NE(std::string::npos, r.Err.find("The statement that failed is in line 3 of guide-5.dat.")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("<Write result in file done>")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Solver finished.")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Frequency :")) << r.Out;
    }
}
