// SIGINT and SIGTERM sent to a real run, and a standard output whose reader has gone (SIGPIPE): it
// stops at its next safe point (a statement, an iteration of the iterative solve), closes the results
// file as a complete compressed stream, says so on standard error and ends with status 128 + signal.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/killed_test_program.h"
#include "e2e/stop_signal_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

using stop_signal::ExitStatus;
using stop_signal::kHung;
using stop_signal::kHungMessage;
using stop_signal::ReadToTheEnd;
using stop_signal::Start;
using stop_signal::WaitForEnd;
using stop_signal::WaitForOutput;
using stop_signal::WaitUntil;

// A pipe for the standard output of a run, filled before the run starts and read by nobody until
// Drain: the run's first output line then waits in its write.
class FullPipe
{
public:
    FullPipe()
    {
        if (pipe2(mEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        // Filled without waiting; the run's own writes wait, as the flag is cleared again.
        fcntl(mEnds[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, '.');
        ssize_t put;
        while ((put = write(mEnds[1], block.data(), block.size())) > 0)
            mFilled += static_cast<std::size_t>(put);
        while (write(mEnds[1], ".", 1) > 0)
            ++mFilled;
        fcntl(mEnds[1], F_SETFL, 0);
    }
    ~FullPipe()
    {
        CloseWriteEnd();
        if (mDrain.joinable())
            mDrain.join();
        close(mEnds[0]);
    }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    int WriteEnd() const { return mEnds[1]; }
    // Once the run holds the write end: the end of the run is then the end of the pipe.
    void CloseWriteEnd()
    {
        if (mEnds[1] >= 0)
            close(mEnds[1]);
        mEnds[1] = -1;
    }
    // Reads the pipe, from now until its end, so that the run's writes go on.
    void Drain()
    {
        mDrain = std::thread([this] {
            char block[4096];
            ssize_t got;
            while ((got = read(mEnds[0], block, sizeof block)) > 0 || (got < 0 && errno == EINTR))
                mRead.append(block, static_cast<std::size_t>(got > 0 ? got : 0));
        });
    }
    // What the run wrote, once it has ended.
    std::string Read()
    {
        if (mDrain.joinable())
            mDrain.join();
        return mRead.size() > mFilled ? mRead.substr(mFilled) : std::string();
    }

private:
    int mEnds[2];
    std::size_t mFilled = 0;
    std::thread mDrain;
    std::string mRead;
};

// Whether the run (the program itself, past its start) has set its handler of `signal` and sleeps:
// in the write of its first line to a full pipe, as nothing else waits before it opens a file.
// False when it has not within 60 s (the run is then killed).
bool SleepsWithItsHandler(pid_t pid, int signal)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        std::istringstream status(e2e::ReadFile("/proc/" + std::to_string(pid) + "/status"));
        bool started = false, sleeping = false, caught = false;
        for (std::string line; std::getline(status, line);) {
            std::istringstream fields(line);
            std::string key, value;
            fields >> key >> value;
            if (key == "Name:")
                started = value == "tirvo";
            if (key == "State:")
                sleeping = value == "S";
            if (key == "SigCgt:")
                caught = (std::stoull(value, nullptr, 16) >> (signal - 1)) & 1u;
        }
        if (started && sleeping && caught)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// The results file is a complete compressed stream, readable to its end.
vyx_reader::ResultsFile ExpectCompleteResultsFile(const e2e::Scratch& dir)
{
    const std::string raw = e2e::ReadFile(dir.Path("guide.kempet.res"));
    EXPECT_GE(raw.size(), 2u);
    EXPECT_EQ(std::string("\x1f\x8b"), raw.substr(0, 2));
    vyx_reader::ResultsFile results;
    EXPECT_NO_THROW(results = vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")));
    return results;
}

TEST(StopSignal, InterruptInALoopStopsBeforeTheNextStatementWithTheResultsWritten)
{
    // The build, its results, then a loop that never ends.
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    const std::string script = e2e::ReadFile(dir.Path("guide.dat")) +
                               "// Endless.\nfor (TIME = 0; TIME < 1; TIME = TIME + 0) {\n  PHASE = PHASE + 1;\n}\n";
    dir.Write("guide.dat", script);
    // The loop is named by the line of its "for".
    int line = 1;
    for (std::size_t i = 0; i < script.find("for ("); ++i)
        line += script[i] == '\n';

    const pid_t pid = Start(dir, "guide");
    ASSERT_TRUE(WaitForOutput(dir, pid, "Reflection")) << e2e::ReadFile(dir.Path("tirvo.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(0, kill(pid, SIGINT));
    const int status = WaitForEnd(pid);
    ASSERT_NE(kHung, status) << kHungMessage;
    EXPECT_EQ(128 + SIGINT, ExitStatus(status));

    const std::string out = e2e::ReadFile(dir.Path("tirvo.out"));
    const std::string err = e2e::ReadFile(dir.Path("tirvo.err"));
    EXPECT_EQ("TIRVO stopped by SIGINT inside the block or loop of the statement in line " + std::to_string(line) +
                  " of guide.dat; the results file is closed and holds what was written before.\n",
              err);
    EXPECT_NE(std::string::npos, out.find("\nTIRVO analysis stopped.\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("Check materials")) << out;
    EXPECT_EQ(std::string::npos, out.find("TIRVO analysis finished.")) << out;
    const vyx_reader::ResultsFile results = ExpectCompleteResultsFile(dir);
    EXPECT_EQ(3u, results.results.size());
}

// A named pipe that no one reads in the place of a report file, of the results file or of the script
// held the run in its open for good: the handler restarted the call, and only SIGKILL ended the run.
// SIGTERM and SIGINT end it as they end any other run, within the time limit of the wait. The line
// names the file as the run was given it, and says when the results file was never opened.
// A signal that came before the open started to wait was only recorded, and the open waited for
// good all the same: the signal is sent while the run's first output line waits on a full pipe,
// before any file is opened, so that the open of the named pipe comes after it. The pipe is read
// only once the run has ended: the stop ends the write, the line names standard output, and what
// standard output could not take is given up.
TEST(StopSignal, ASignalEndsARunBlockedOnANamedPipe)
{
    struct Case {
        const char* Name; // the case, as the run is given it
        const char* File; // the named pipe
        int Signal;
        // On standard output once the run waits on the pipe; null: the signal goes before any file
        // is opened, while the first output line waits on a full pipe.
        const char* Reached;
        const char* Err;
    } const cases[] = {
        {"guide", "S11.dat", SIGTERM, "Energy:",
         "TIRVO stopped by SIGTERM while writing the report file \"S11.dat\"; the results file is closed and holds "
         "what was written before.\n"},
        {"guide", "guide.kempet.res", SIGINT, "TIRVO analysis started...",
         "TIRVO stopped by SIGINT while opening the results file \"guide.kempet.res\"; the results file was not "
         "opened, and nothing was written to it.\n"},
        {"runs/guide", "runs/guide.kempet.res", SIGTERM, "TIRVO analysis started...",
         "TIRVO stopped by SIGTERM while opening the results file \"runs/guide.kempet.res\"; the results file was "
         "not opened, and nothing was written to it.\n"},
        // The script is opened before the results file.
        {"guide", "guide.dat", SIGTERM, "TIRVO analysis started...",
         "TIRVO stopped by SIGTERM while opening the script \"guide.dat\"; the results file was not opened, and "
         "nothing was written to it.\n"},
        {"guide", "guide.dat", SIGTERM, nullptr,
         "TIRVO stopped by SIGTERM while writing to standard output; the results file was not opened, and nothing "
         "was written to it.\n"},
        // No open starts once the stop is requested, that of a plain script either: the named pipe
        // of the results file is never reached.
        {"guide", "guide.kempet.res", SIGINT, nullptr,
         "TIRVO stopped by SIGINT while writing to standard output; the results file was not opened, and nothing "
         "was written to it.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.Reached ? "" : ", signal before the open"));
        e2e::Scratch dir;
        ASSERT_EQ(0, mkdir(dir.Path("runs").c_str(), 0755));
        tirvo_tools::WriteWaveguideCase(dir.Path(c.Name), e2e::SmallGuide(1, true));
        std::remove(dir.Path(c.File).c_str());
        ASSERT_EQ(0, mkfifo(dir.Path(c.File).c_str(), 0644));
        std::optional<FullPipe> output;
        if (!c.Reached)
            output.emplace();
        const pid_t pid = Start(dir, c.Name, {}, output ? output->WriteEnd() : -1);
        if (output)
            output->CloseWriteEnd();
        if (c.Reached) {
            ASSERT_TRUE(WaitForOutput(dir, pid, c.Reached)) << e2e::ReadFile(dir.Path("tirvo.out"));
            // Time to reach the open, where the run waits for a reader.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            ASSERT_TRUE(SleepsWithItsHandler(pid, c.Signal));
        }
        int status = 0;
        ASSERT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the run ended before the signal";
        ASSERT_EQ(0, kill(pid, c.Signal));
        const int ended = WaitForEnd(pid);
        ASSERT_NE(kHung, ended) << kHungMessage;
        EXPECT_EQ(128 + c.Signal, ExitStatus(ended));
        EXPECT_EQ(c.Err, e2e::ReadFile(dir.Path("tirvo.err")));
        if (output) {
            output->Drain();
            EXPECT_EQ("", output->Read());
        } else {
            const std::string out = e2e::ReadFile(dir.Path("tirvo.out"));
            EXPECT_NE(std::string::npos, out.find("\nTIRVO analysis stopped.\n")) << out;
        }
    }
}

// Whether the run waits in the system call `call` (SYS_read, SYS_write) on the file `path`: its main
// thread is blocked in that call on a descriptor of that file, as /proc shows it. False when the run
// ended first, or has not waited so within 60 s (the run is then killed).
bool WaitsIn(pid_t pid, long call, const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    return WaitUntil(pid, [&] {
        // "NUMBER ARG1 ..." while the thread is blocked in a call, "running" otherwise.
        std::istringstream fields(e2e::ReadFile(proc + "/syscall"));
        long number = -1;
        std::string descriptor;
        if (!(fields >> number >> descriptor) || number != call)
            return false;
        char target[PATH_MAX];
        const std::string link = proc + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16));
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        return length > 0 && std::string(target, static_cast<std::size_t>(length)) == resolved;
    });
}

// A run that waited in a read or a write on a named pipe went on waiting after SIGTERM or SIGINT: the
// read of a script whose writer holds it open was retried after the interruption, and the results
// file's writes into a pipe that its reader does not empty waited again (the stream's own retry of
// a write that had done part, and the end written at the close). One signal ends the run in each
// case, with the line of the stop, which says whether the results file could be finished. Each
// signal goes once the run is seen blocked in the call.
TEST(StopSignal, ASignalEndsARunWaitingInAReadOrWriteOnANamedPipe)
{
    if (!e2e::Exists("/proc/self/syscall"))
        GTEST_SKIP() << "/proc/PID/syscall is not available to see the run blocked";
    const std::string holds = "; the results file is closed and holds what was written before.\n";
    const std::string notOpened = "; the results file was not opened, and nothing was written to it.\n";
    enum Role { Script, UnwrittenScript, Results, Report };
    struct Case {
        const char* File; // the named pipe
        Role What;
        int Signal;
        std::string Err;
    } const cases[] = {
        // The writer has written half of the script and holds the pipe open.
        {"guide.dat", Script, SIGTERM, "TIRVO stopped by SIGTERM while reading the script \"guide.dat\"" + holds},
        {"guide-1.dat", Script, SIGINT, "TIRVO stopped by SIGINT while reading the script \"guide-1.dat\"" + holds},
        // The writer holds the pipe open and has written nothing: the stop ends the first read of the
        // script, made as it is opened, before the results file is opened for the main script.
        {"guide.dat", UnwrittenScript, SIGINT,
         "TIRVO stopped by SIGINT while reading the script \"guide.dat\"" + notOpened},
        {"guide-1.dat", UnwrittenScript, SIGTERM,
         "TIRVO stopped by SIGTERM while reading the script \"guide-1.dat\"" + holds},
        // The reader opened the pipe and never reads; the result mesh is more than the pipe holds.
        {"guide.kempet.res", Results, SIGTERM,
         "TIRVO stopped by SIGTERM while writing the results file \"guide.kempet.res\"; the results file is closed "
         "but could not be finished.\n"},
        {"guide.kempet.res", Results, SIGINT,
         "TIRVO stopped by SIGINT while writing the results file \"guide.kempet.res\"; the results file is closed "
         "but could not be finished.\n"},
        // The reader opened the pipe, which is full, and never reads.
        {"S11.dat", Report, SIGINT, "TIRVO stopped by SIGINT while writing the report file \"S11.dat\"" + holds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ", " + (c.Signal == SIGINT ? "SIGINT" : "SIGTERM"));
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1, c.What == Report);
        if (c.What == Results) {
            // The result mesh of an order-3 guide, written before the build: some 90 kB compressed.
            guide = e2e::SmallGuide(3);
            guide.nx = 4;
            guide.ny = 2;
            guide.nz = 8;
        }
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        if (c.What == Results) {
            const std::string script = e2e::ReadFile(dir.Path("guide.dat"));
            const std::string stage = "ProblemType = CreateHONodes;\n";
            ASSERT_NE(std::string::npos, script.find(stage));
            dir.Write("guide.dat", std::string(script).insert(script.find(stage) + stage.size(),
                                                              "ProblemType = PrintHOMesh;\n"));
        }
        const std::string text = e2e::ReadFile(dir.Path(c.File));
        std::remove(dir.Path(c.File).c_str());
        ASSERT_EQ(0, mkfifo(dir.Path(c.File).c_str(), 0644));
        // The test's end of the pipe: a writer (and reader) for a script, a reader for the others.
        const bool script = c.What == Script || c.What == UnwrittenScript;
        const int end = open(dir.Path(c.File).c_str(), (c.What == Results ? O_RDONLY : O_RDWR) | O_NONBLOCK);
        ASSERT_LE(0, end);
        if (c.What == Script) {
            ASSERT_EQ(static_cast<ssize_t>(text.size() / 2), write(end, text.data(), text.size() / 2));
        } else if (c.What == Report) {
            const std::string block(4096, '#');
            while (write(end, block.data(), block.size()) > 0) {
            }
            while (write(end, "#", 1) > 0) {
            }
        }

        const pid_t pid = Start(dir, "guide");
        const bool waits = WaitsIn(pid, script ? SYS_read : SYS_write, dir.Path(c.File));
        if (!waits)
            close(end);
        ASSERT_TRUE(waits) << e2e::ReadFile(dir.Path("tirvo.out")) << e2e::ReadFile(dir.Path("tirvo.err"));
        ASSERT_EQ(0, kill(pid, c.Signal));
        const int status = WaitForEnd(pid);
        close(end);
        ASSERT_NE(kHung, status) << kHungMessage;
        EXPECT_EQ(128 + c.Signal, ExitStatus(status));

        const std::string err = e2e::ReadFile(dir.Path("tirvo.err"));
        EXPECT_EQ(c.Err, err);
        const std::string out = e2e::ReadFile(dir.Path("tirvo.out"));
        EXPECT_NE(std::string::npos, out.find("\nTIRVO analysis stopped.\n")) << out;
        if (c.What != Results && c.Err.find(notOpened) == std::string::npos)
            ExpectCompleteResultsFile(dir);
    }
}

// Writes all of `text` into the pipe `descriptor` (opened without blocking) as the run `pid` reads
// it; false when the run ended first, or has not taken it within 60 s.
bool FeedPipe(int descriptor, const std::string& text, pid_t pid)
{
    std::size_t done = 0;
    return WaitUntil(pid, [&] {
        while (done < text.size()) {
            const ssize_t put = write(descriptor, text.data() + done, text.size() - done);
            if (put <= 0)
                return false;
            done += static_cast<std::size_t>(put);
        }
        return true;
    });
}

// A stop that came while the run was inside a token longer than the reader's buffer (a long comment,
// number or name, a line of a script arriving through a named pipe whose writer then waits) crashed
// the run (SIGSEGV, the results file left empty): the buffer had grown as the token was read, and
// the end of the parse named the token from where the buffer had been. One signal ends such a run
// as it ends any read of a script: the line of the stop, status 128 + signal, the results file
// closed and complete, in the main script and in a companion script. The writer sends the start of
// one line of 300 000 characters and holds the pipe open: once it has all been taken, the run is
// inside the token, waiting for more.
TEST(StopSignal, ASignalInsideALongTokenEndsTheRead)
{
    if (!e2e::Exists("/proc/self/syscall"))
        GTEST_SKIP() << "/proc/PID/syscall is not available to see the run blocked";
    const struct {
        const char* Script;
        const char* Token;
        const char* Head;
        char Fill;
        int Signal;
    } cases[] = {
        {"guide.dat", "comment", "// ", 'c', SIGTERM},
        {"guide.dat", "number", "PHASE = ", '7', SIGINT},
        {"guide.dat", "name", "ProblemType = ", 'x', SIGTERM},
        {"guide.dat", "block comment", "/* ", '*', SIGINT},
        {"guide-1.dat", "comment", "// ", 'c', SIGINT},
        {"guide-1.dat", "number", "PHASE = ", '7', SIGTERM},
        {"guide-1.dat", "name", "ProblemType = ", 'x', SIGINT},
        {"guide-1.dat", "block comment", "/* ", '*', SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Script) + ", " + c.Token);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
        const std::string path = dir.Path(c.Script);
        std::remove(path.c_str());
        ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
        const int end = open(path.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_LE(0, end);
        const pid_t pid = Start(dir, "guide");
        const bool fed = FeedPipe(end, c.Head + std::string(300000, c.Fill), pid) && WaitsIn(pid, SYS_read, path);
        if (!fed)
            close(end);
        ASSERT_TRUE(fed) << e2e::ReadFile(dir.Path("tirvo.out")) << e2e::ReadFile(dir.Path("tirvo.err"));
        ASSERT_EQ(0, kill(pid, c.Signal));
        const int status = WaitForEnd(pid);
        close(end);
        ASSERT_NE(kHung, status) << kHungMessage;
        EXPECT_EQ(128 + c.Signal, ExitStatus(status)) << "wait status " << status;
        EXPECT_EQ("TIRVO stopped by " + std::string(c.Signal == SIGINT ? "SIGINT" : "SIGTERM") +
                      " while reading the script \"" + c.Script +
                      "\"; the results file is closed and holds what was written before.\n",
                  e2e::ReadFile(dir.Path("tirvo.err")));
        ExpectCompleteResultsFile(dir);
    }
}

// How far the run has read the file `path`: the offset of its descriptor of that file, as /proc
// shows it; -1 while it has none.
long long ReadOffset(pid_t pid, const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return -1;
    const std::string proc = "/proc/" + std::to_string(pid);
    DIR* const descriptors = opendir((proc + "/fd").c_str());
    if (!descriptors)
        return -1;
    long long offset = -1;
    while (const dirent* const entry = readdir(descriptors)) {
        char target[PATH_MAX];
        const std::string link = proc + "/fd/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0 || std::string(target, static_cast<std::size_t>(length)) != resolved)
            continue;
        std::istringstream info(e2e::ReadFile(proc + "/fdinfo/" + entry->d_name));
        std::string key;
        if (info >> key >> offset && key == "pos:")
            break;
        offset = -1;
    }
    closedir(descriptors);
    return offset;
}

// A script that is long to read held a stop off for as long as it was read: the run stopped at its
// next statement, and a script that never ends (a named pipe whose writer never stops) was read for
// good. The read of a script sees the stop where the read is: a SIGTERM while a long stretch of
// blank lines is read ends the run there, naming the script. A NUL byte stands after the blank
// lines: a run that reads on to it, as one that looks for the stop only at the script's end or at
// its next statement does, is refused for it instead of stopping.
TEST(StopSignal, ASignalEndsTheReadOfALongScript)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    // 64 MB of blank lines before a NUL byte and the volume elements: a read of some tenths of a
    // second.
    const std::string elements = e2e::ReadFile(dir.Path("guide-1.dat"));
    const std::size_t size = std::size_t(64) << 20;
    {
        std::ofstream script(dir.Path("guide-1.dat"), std::ios::binary);
        const std::string block = std::string(1023, ' ') + "\n";
        for (std::size_t done = 0; done < size; done += block.size())
            script << block;
        script << std::string(1, '\0') << "\n" << elements;
    }
    const pid_t pid = Start(dir, "guide");
    // The signal goes once the run has read into the first half of the blank lines.
    ASSERT_TRUE(WaitUntil(pid, [&] {
        const long long read = ReadOffset(pid, dir.Path("guide-1.dat"));
        return read > 0 && read < static_cast<long long>(size / 2);
    })) << "the run was not seen reading the script";
    ASSERT_EQ(0, kill(pid, SIGTERM));
    const int status = WaitForEnd(pid);
    ASSERT_NE(kHung, status) << kHungMessage;
    EXPECT_EQ(128 + SIGTERM, ExitStatus(status));
    EXPECT_EQ("TIRVO stopped by SIGTERM while reading the script \"guide-1.dat\"; the results file is closed and "
              "holds what was written before.\n",
              e2e::ReadFile(dir.Path("tirvo.err")));
    const std::string out = e2e::ReadFile(dir.Path("tirvo.out"));
    EXPECT_NE(std::string::npos, out.find("\nTIRVO analysis stopped.\n")) << out;
    ExpectCompleteResultsFile(dir);
}

// Whether the run's main thread waits in a write to its standard output, as /proc shows it. False
// when the run ended first, or has not waited so within 60 s (the run is then killed).
bool WaitsInWriteToStandardOutput(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid) + "/syscall";
    return WaitUntil(pid, [&] {
        std::istringstream fields(e2e::ReadFile(proc));
        long number = -1;
        std::string descriptor;
        return fields >> number >> descriptor && number == SYS_write && std::stol(descriptor, nullptr, 16) == 1;
    });
}


// Writes the case "guide" in `dir`: the small guide swept over 401 frequencies, from 8 to 12 GHz.
void WriteLongSweep(const e2e::Scratch& dir)
{
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1, true);
    guide.fStart = 8e9;
    guide.fEnd = 12e9;
    guide.fStep = 1e7;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
}

// A sweep whose progress lines fill a pipe that no one reads, its standard output (or its standard
// output and error both), waited in its write for good after SIGTERM or SIGINT: the signal
// interrupted the write, but the stop's first line, written to the same pipe, waited again, and
// nothing reached standard error. One signal ends the run: what the pipe can't take is given up,
// the stop line goes to standard error, and the pipe, which the test shares, has its flags back. The
// line names standard output, where the run was when the stop came, rather than the next place
// where it looked for the stop (a report file, a statement).
TEST(StopSignal, ASignalEndsARunWhoseStandardOutputIsAPipeThatNoOneReads)
{
    if (!e2e::Exists("/proc/self/syscall"))
        GTEST_SKIP() << "/proc/PID/syscall is not available to see the run blocked";
    struct Case {
        int Signal;
        bool ErrorsToo; // standard error goes to the same pipe
    } const cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Signal == SIGINT ? "SIGINT" : "SIGTERM") + (c.ErrorsToo ? ", errors too" : ""));
        e2e::Scratch dir;
        // 401 frequencies: some 250 kB of progress lines, several times what a pipe holds.
        WriteLongSweep(dir);
        int ends[2];
        ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
        const pid_t pid = Start(dir, "guide", {}, ends[1], c.ErrorsToo ? ends[1] : -1);
        const bool waits = WaitsInWriteToStandardOutput(pid);
        if (!waits) {
            close(ends[0]);
            close(ends[1]);
        }
        ASSERT_TRUE(waits) << e2e::ReadFile(dir.Path("tirvo.err"));
        ASSERT_EQ(0, kill(pid, c.Signal));
        const int status = WaitForEnd(pid);
        if (status == kHung) {
            close(ends[0]);
            close(ends[1]);
        }
        ASSERT_NE(kHung, status) << kHungMessage;
        EXPECT_EQ(128 + c.Signal, ExitStatus(status));
        // The run's standard output was the test's end of the pipe, flags and all.
        EXPECT_EQ(0, fcntl(ends[1], F_GETFL) & O_NONBLOCK);
        close(ends[1]);
        std::string held;
        EXPECT_TRUE(ReadToTheEnd(ends[0], held));
        close(ends[0]);
        // The pipe holds the progress lines it took, and nothing of the stop.
        EXPECT_NE(std::string::npos, held.find("Reflection"));
        EXPECT_EQ(std::string::npos, held.find("TIRVO analysis stopped.")) << held.substr(held.size() - 200);
        EXPECT_EQ(std::string::npos, held.find("TIRVO stopped by")) << held.substr(held.size() - 200);
        if (!c.ErrorsToo) {
            EXPECT_EQ(std::string("TIRVO stopped by ") + (c.Signal == SIGINT ? "SIGINT" : "SIGTERM") +
                          " while writing to standard output; the results file is closed and holds what was "
                          "written before.\n",
                      e2e::ReadFile(dir.Path("tirvo.err")));
        }
    }
}

// Reads `descriptor` until what was read holds `text`; false when the end of the pipe or `limit`
// came first. What was read goes to `taken`.
bool ReadUntil(int descriptor, const std::string& text, std::string& taken,
               std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (taken.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        struct pollfd ready = {descriptor, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char block[4096];
        const ssize_t got = read(descriptor, block, sizeof block);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (got > 0)
            taken.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

// A standard output whose reader has gone (`tirvo CASE | head -1`, a pager that was quit) ended the
// run by SIGPIPE at its next write: nothing on standard error, and the results file left empty where
// an earlier run's file stood; where SIGPIPE was ignored, the run went on to its end with its output
// lost and status 0. Either way the run now stops as at a SIGINT or SIGTERM: the results file is
// closed, complete and readable, the line on standard error says why, and the status is 141, 128 +
// SIGPIPE. Where standard error is the same pipe, nothing can be said, and the run ends all the same.
TEST(StopSignal, AClosedStandardOutputStopsTheRun)
{
    struct Case {
        const char* Name;
        std::vector<int> Ignored;
        bool ErrorsToo; // standard error goes to the same pipe
    } const cases[] = {
        {"SIGPIPE by default", {}, false},
        {"SIGPIPE ignored", {SIGPIPE}, false},
        {"standard error in the same pipe", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        // 401 frequencies: the run writes to standard output long after the first one.
        WriteLongSweep(dir);
        dir.Write("guide.kempet.res", "the results of an earlier run\n");
        int ends[2];
        ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
        const pid_t pid = Start(dir, "guide", c.Ignored, ends[1], c.ErrorsToo ? ends[1] : -1);
        close(ends[1]);
        // The reader takes the first frequency's lines and goes, as `head` does.
        std::string seen;
        const bool reached = ReadUntil(ends[0], "Reflection", seen);
        close(ends[0]);
        ASSERT_TRUE(reached) << seen;
        const int status = WaitForEnd(pid);
        ASSERT_NE(kHung, status) << kHungMessage;
        EXPECT_EQ(128 + SIGPIPE, ExitStatus(status)) << (WIFSIGNALED(status) ? "ended by signal " : "status ")
                                                      << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        EXPECT_EQ(c.ErrorsToo ? ""
                              : "TIRVO stopped by SIGPIPE while writing to standard output, whose reader has closed "
                                "it; the results file is closed and holds what was written before.\n",
                  e2e::ReadFile(dir.Path("tirvo.err")));
        ExpectCompleteResultsFile(dir);
        EXPECT_LT(e2e::ReportRows(dir.Path("S11.dat")).size(), 401u);
    }
}


// Every watch of a file is handed back once the file is closed: a sweep of 21 frequencies writes two
// report files at each that are no regular files (links to /dev/null), and so watched, more than
// the 16 watched at once.
TEST(StopSignal, EveryReportFileHandsItsWatchBack)
{
    e2e::Scratch dir;
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1, true);
    guide.fStart = 9e9;
    guide.fEnd = 11e9;
    guide.fStep = 1e8;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    for (const char* report : {"S11.dat", "S12.dat"})
        ASSERT_EQ(0, symlink("/dev/null", dir.Path(report).c_str()));
    const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    int frequencies = 0;
    for (std::size_t at = r.Out.find("Reflection"); at != std::string::npos; at = r.Out.find("Reflection", at + 1))
        ++frequencies;
    EXPECT_EQ(21, frequencies);
}

TEST(StopSignal, ARunStartedWithInterruptIgnoredKeepsItIgnored)
{
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), e2e::SmallGuide(1));
    dir.Write("guide.dat", e2e::ReadFile(dir.Path("guide.dat")) +
                               "for (TIME = 0; TIME < 1; TIME = TIME + 0) {\n  PHASE = PHASE + 1;\n}\n");

    const pid_t pid = Start(dir, "guide", {SIGINT});
    ASSERT_TRUE(WaitForOutput(dir, pid, "Reflection")) << e2e::ReadFile(dir.Path("tirvo.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(0, kill(pid, SIGINT));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    ASSERT_EQ(0, waitpid(pid, &status, WNOHANG))
        << "the run ended on the ignored interrupt, status " << WEXITSTATUS(status);
    // It still stops on request.
    kill(pid, SIGTERM);
    const int ended = WaitForEnd(pid);
    ASSERT_NE(kHung, ended) << kHungMessage;
    EXPECT_EQ(128 + SIGTERM, ExitStatus(ended));
    EXPECT_EQ(0u, e2e::ReadFile(dir.Path("tirvo.err")).find("TIRVO stopped by SIGTERM inside the block or loop"))
        << e2e::ReadFile(dir.Path("tirvo.err"));
}

TEST(StopSignal, TerminateDuringTheSolveStopsAtTheNextIteration)
{
    // A guide of about 10 000 unknowns at order 3 whose solve takes some 500 iterations (0.6 s
    // without sanitizers); the signal goes as soon as the solve has started.
    tirvo_tools::WaveguideCase c = e2e::SmallGuide(3);
    c.nx = 4;
    c.ny = 2;
    c.nz = 16;
    c.L = 0.08;
    c.tolerance = 1e-14;
    c.reportInterval = 100000;
    e2e::Scratch dir;
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);

    const pid_t pid = Start(dir, "guide");
    ASSERT_TRUE(WaitForOutput(dir, pid, "Solving linear system...")) << e2e::ReadFile(dir.Path("tirvo.out"));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    const int status = WaitForEnd(pid);
    ASSERT_NE(kHung, status) << kHungMessage;
    EXPECT_EQ(128 + SIGTERM, ExitStatus(status));

    const std::string out = e2e::ReadFile(dir.Path("tirvo.out"));
    const std::string err = e2e::ReadFile(dir.Path("tirvo.err"));
    EXPECT_EQ(0u, err.find("TIRVO stopped by SIGTERM at iteration ")) << err;
    EXPECT_NE(std::string::npos, err.find(" of the iterative solve; the results file is closed and holds what was "
                                          "written before.\n"))
        << err;
    EXPECT_NE(std::string::npos, out.find("\nTIRVO analysis stopped.\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("Solver finished.")) << out;
    EXPECT_EQ(std::string::npos, out.find("Check materials")) << out;
    ExpectCompleteResultsFile(dir);
}

// A run started here ends with its test program, killed in the middle of the run.
TEST(StopSignal, ARunEndsWithItsKilledTestProgram)
{
    e2e::Scratch dir;
    dir.Write("endless.dat", "for (TIME = 0; TIME < 1; TIME = TIME + 0) {\n  PHASE = PHASE + 1;\n}\n");
    e2e::ExpectNothingOutlivesKilledTestProgram(
        [&dir] {
            Start(dir, "endless");
            pause();
        },
        1);
}

} // namespace
