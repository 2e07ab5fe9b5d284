// The restart file "vector_Xo.dat" of "FSWRIF", "ESWRIF" and "RFIG": a write or a read of it that
// fails stops the run with status 1, naming the file, as the other files of the solvers do.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "tools/waveguide_case.h"

// What stands in the place of "vector_Xo.dat".
enum class Place {
    Directory,     // which even root can write into no file
    FullDevice,    // a link to /dev/full, a device on which every write fails
    Pipe,          // a named pipe: an open or a read waits for a writer, a write for a reader
    SizeLimit,     // a regular file, written by a run whose file size limit (one block) it exceeds
    Unreadable,    // a regular file of mode 000 (any file opens for root: root runs the program as nobody)
    ThroughFile,   // a link to a path through a file that is not a directory (root-proof)
    FailingRead,   // a link to /proc/self/mem, which opens and whose first read fails
};

// Anything but a regular file in the place of the restart file, or a file whose opening, reading or
// writing fails, stops the run with status 1 naming the file. Before, a directory or the full device
// ended with status 0: "ESWRIF" printed "<Write result in file done>" at every progress line and
// "FSWRIF" said nothing, neither having written anything, and "RFIG" solved from zero as if there
// were no file; a named pipe held every option at "Solving linear system..." for good (a first
// SIGTERM did not end the run), and a link through a file that is not a directory was taken for a
// missing file. Each run is bounded, so that a run that blocks fails its row.
TEST(RestartFile, AFailedWriteOrReadStopsTheRunNamingTheFile)
{
    struct Case {
        const char* Option;
        Place In;
        const char* Cause;
    };
    const char* const written = "\"vector_Xo.dat\" is a named pipe, not a regular file: it can't be written";
    const char* const device = "\"vector_Xo.dat\" is a character device, not a regular file: it can't be written";
    const Case cases[] = {
        {"ESWRIF", Place::Directory, "\"vector_Xo.dat\" is a directory, not a file: it can't be written"},
        {"FSWRIF", Place::Directory, "\"vector_Xo.dat\" is a directory, not a file: it can't be written"},
        {"RFIG", Place::Directory, "\"vector_Xo.dat\" is a directory, not a file: it can't be read"},
        {"ESWRIF", Place::FullDevice, device},
        {"FSWRIF", Place::FullDevice, device},
        {"ESWRIF", Place::Pipe, written},
        {"FSWRIF", Place::Pipe, written},
        {"RFIG", Place::Pipe, "\"vector_Xo.dat\" is a named pipe, not a regular file: it can't be read"},
        {"ESWRIF", Place::SizeLimit, "cannot write \"vector_Xo.dat\""},
        {"FSWRIF", Place::SizeLimit, "cannot write \"vector_Xo.dat\""},
        {"RFIG", Place::Unreadable, "cannot open \"vector_Xo.dat\""},
        {"RFIG", Place::ThroughFile, "cannot open \"vector_Xo.dat\""},
        {"RFIG", Place::FailingRead, "cannot read \"vector_Xo.dat\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Option) + " with place " + std::to_string(static_cast<int>(c.In)));
        if (c.In == Place::FullDevice && access("/dev/full", W_OK) != 0) {
            ADD_FAILURE() << "/dev/full is not there to write to";
            continue;
        }
        // Root opens a file of any mode: it runs the program as another user, nobody, for whom the file of
        // root's of mode 000 is there (its directory open to all) but cannot be opened.
        const bool asNobody = c.In == Place::Unreadable && geteuid() == 0;
        if (asNobody && access("/usr/bin/setpriv", X_OK) != 0) {
            ADD_FAILURE() << "/usr/bin/setpriv is not there to run the program as another user";
            continue;
        }
        e2e::Scratch dir;
        // At order 2 the file (147 values, 2352 bytes) exceeds a block of the file size limit.
        tirvo_tools::WaveguideCase guide = e2e::SmallGuide(c.In == Place::SizeLimit ? 2 : 1);
        guide.reportInterval = 1; // "ESWRIF" writes at the first iteration
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        std::string main = e2e::ReadFile(dir.Path("guide.dat"));
        main.insert(main.find("ElementsGroup"), std::string("ProblemType = ") + c.Option + ";\n");
        dir.Write("guide.dat", main);
        const std::string place = dir.Path("vector_Xo.dat");
        switch (c.In) {
        case Place::Directory:
            ASSERT_EQ(0, mkdir(place.c_str(), 0755));
            break;
        case Place::FullDevice:
            ASSERT_EQ(0, symlink("/dev/full", place.c_str()));
            break;
        case Place::Pipe:
            ASSERT_EQ(0, mkfifo(place.c_str(), 0644));
            break;
        case Place::SizeLimit:
            break;
        case Place::Unreadable:
            dir.Write("vector_Xo.dat", std::string(16, '\0'));
            ASSERT_EQ(0, chmod(place.c_str(), 0));
            break;
        case Place::ThroughFile:
            ASSERT_EQ(0, symlink("guide.dat/vector_Xo.dat", place.c_str()));
            break;
        case Place::FailingRead:
            ASSERT_EQ(0, symlink("/proc/self/mem", place.c_str()));
            break;
        }

        e2e::RunResult r;
        if (c.In == Place::SizeLimit) {
            // The limit holds for the program alone: its standard output goes through a pipe, and its
            // standard error (two short lines) stays below one block.
            r = e2e::RunInScratch(dir,
                                  "(ulimit -f 1; trap '' XFSZ; '" TIRVO_BINARY "' guide; echo $? > status) | cat",
                                  "tirvo.out", "tirvo.err", std::chrono::seconds(60));
            r.Status = std::atoi(e2e::ReadFile(dir.Path("status")).c_str());
        } else if (asNobody) {
            // The program runs from a copy in the scratch directory: the build's own directory may be
            // closed to other users (a checkout under root's home).
            ASSERT_EQ(0, chmod(dir.Dir().c_str(), 0777));
            ASSERT_EQ(0, std::system(("cp '" TIRVO_BINARY "' '" + dir.Path("tirvo") + "'").c_str()));
            r = e2e::RunInScratch(dir, "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ./tirvo guide",
                                  "tirvo.out", "tirvo.err", std::chrono::seconds(60));
        } else {
            r = e2e::RunTirvo(dir, "guide", std::chrono::seconds(60));
        }
        e2e::ExpectRefused(r, c.Cause);
        EXPECT_NE(std::string::npos, r.Err.find("The statement that failed is in line 3 of guide-5.dat.")) << r.Err;
        EXPECT_EQ(std::string::npos, r.Out.find("<Write result in file done>")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Solver finished.")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Frequency :")) << r.Out;
    }
}

namespace
{

// The scattering parameters a run prints (six significant digits).
std::string Scattering(const std::string& out)
{
    std::istringstream lines(out);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Reflection") != std::string::npos || line.find("Transmision") != std::string::npos)
            found += line + "\n";
    return found;
}

} // namespace

// "RFIG" with a restart file of another number of values than the system has unknowns (a file of
// another mesh or order) takes what it can as the start of the solve, and says so once, naming the
// file and both counts; the solution is that of a run without the file. Before, it said nothing.
TEST(RestartFile, AFileOfAnotherCountIsWarnedOf)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    std::string main = e2e::ReadFile(dir.Path("guide.dat"));
    main.insert(main.find("ElementsGroup"), "ProblemType = FSWRIF;\n");
    dir.Write("guide.dat", main);
    const e2e::RunResult alone = e2e::RunTirvo(dir, "guide");
    ASSERT_EQ(0, alone.Status) << alone.Err;
    const std::string solution = e2e::ReadFile(dir.Path("vector_Xo.dat"));
    const std::size_t unknowns = solution.size() / 16;
    ASSERT_GT(unknowns, 0u);
    const std::string answer = Scattering(alone.Out);
    ASSERT_NE("", answer) << alone.Out;

    main.replace(main.find("ProblemType = FSWRIF;"), 21, "ProblemType = RFIG;");
    dir.Write("guide.dat", main);
    struct Case {
        const char* Name;
        std::string File;
        std::string Warning;
    };
    const std::string tail = " (a restart file of another mesh or order is a poor start; the solution does not "
                             "depend on it).\n";
    const Case cases[] = {
        {"six values more", solution + std::string(6 * 16, '\0'),
         "Warning! \"vector_Xo.dat\" holds " + std::to_string(unknowns + 6) + " values, and the system has " +
             std::to_string(unknowns) + " unknowns: its first " + std::to_string(unknowns) +
             " values start the solve" + tail},
        {"six values fewer", solution.substr(0, (unknowns - 6) * 16),
         "Warning! \"vector_Xo.dat\" holds " + std::to_string(unknowns - 6) + " values, and the system has " +
             std::to_string(unknowns) + " unknowns: its " + std::to_string(unknowns - 6) +
             " values start the solve of the first " + std::to_string(unknowns - 6) +
             " unknowns, the others start as without the file" + tail},
        {"the same count", solution, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        dir.Write("vector_Xo.dat", c.File);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(c.Warning, r.Err);
        EXPECT_NE(std::string::npos, r.Out.find("Reading initial guess from file...")) << r.Out;
        EXPECT_EQ(answer, Scattering(r.Out));
    }
}
