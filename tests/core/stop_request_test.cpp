// An open through OpenUnlessStopped does not start once a stop is requested: the file is neither
// created, nor truncated, nor opened. A read or write on a watched descriptor that would wait ends
// with the stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/stop_request.h"

namespace {

std::string Content(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StopRequest, NoOpenStartsOnceAStopIsRequested)
{
    char pattern[] = "/tmp/tirvo-stop-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    struct Case {
        const char* Name;
        int Flags;
        bool Existing;
    } const cases[] = {
        {"script.dat", O_RDONLY, true},
        {"S11.dat", O_WRONLY | O_CREAT | O_TRUNC, true}, // a report file written anew
        {"S12.dat", O_WRONLY | O_CREAT | O_APPEND, true}, // a report file added to
        {"case.kempet.res", O_WRONLY | O_CREAT | O_TRUNC, false}, // a results file not there yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "/" + c.Name;
        const bool existing = c.Existing;
        if (existing)
            std::ofstream(path.c_str()) << "earlier\n";
        for (const int signal : {SIGINT, SIGTERM}) {
            Oxlume::SetStopSignal(signal);
            errno = 0;
            EXPECT_EQ(-1, Oxlume::OpenUnlessStopped(path.c_str(), c.Flags));
            EXPECT_EQ(EINTR, errno);
            Oxlume::SetStopSignal(0);
            struct stat status;
            EXPECT_EQ(existing, stat(path.c_str(), &status) == 0);
            if (existing) {
                EXPECT_EQ("earlier\n", Content(path));
            }
        }
        // Without a request the same open succeeds.
        const int descriptor = Oxlume::OpenUnlessStopped(path.c_str(), c.Flags);
        EXPECT_LE(0, descriptor);
        close(descriptor);
    }
    // A name that no open takes fails as open(2) fails it.
    errno = 0;
    EXPECT_EQ(-1, Oxlume::OpenUnlessStopped(std::string(PATH_MAX, 'a').c_str(), O_RDONLY));
    EXPECT_EQ(ENAMETOOLONG, errno);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// A pipe whose other end the test holds without reading or writing.
struct HeldPipe {
    int Read = -1, Write = -1;
    HeldPipe()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            Read = ends[0];
            Write = ends[1];
        }
    }
    ~HeldPipe()
    {
        close(Read);
        close(Write);
    }
    // Fills the pipe without waiting; its write end stays blocking.
    void Fill()
    {
        const int flags = fcntl(Write, F_GETFL);
        fcntl(Write, F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, '.');
        while (write(Write, block.data(), block.size()) > 0) {
        }
        while (write(Write, ".", 1) > 0) {
        }
        fcntl(Write, F_SETFL, flags);
    }
};

// Runs `call` in a child process, where a call that waits for good can't hold up the test: the
// child's exit status, or -1 when it has not ended within 10 s (it is then killed).
int InChild(const std::function<int()>& call)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(call());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A read of an empty pipe whose writer holds it open, and a write to a full pipe whose reader does
// not read, would wait for good. On a watched descriptor they fail with EINTR once a stop is
// requested: one that came before the call (between a safe point and the call) and one that came
// before the descriptor was watched (between its open and its watch). Without a stop the same
// calls do their work, and the descriptor stays blocking.
TEST(StopRequest, AReadOrWriteThatWouldWaitEndsWithTheStop)
{
    struct Case {
        const char* Name;
        bool Write;
        bool StopBeforeWatch;
    } const cases[] = {
        {"read, stop after the watch", false, false},
        {"read, stop before the watch", false, true},
        {"write, stop after the watch", true, false},
        {"write, stop before the watch", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HeldPipe pipe;
        ASSERT_LE(0, pipe.Read);
        if (c.Write)
            pipe.Fill();
        const int descriptor = c.Write ? pipe.Write : pipe.Read;
        const int status = InChild([&] {
            if (c.StopBeforeWatch)
                Oxlume::SetStopSignal(SIGTERM);
            Oxlume::StopEndsWaitsOn watch(descriptor);
            if (!c.StopBeforeWatch)
                Oxlume::SetStopSignal(SIGTERM);
            char data[16] = {};
            errno = 0;
            const bool failed = c.Write ? !Oxlume::WriteUnlessStopped(descriptor, data, sizeof data)
                                        : Oxlume::ReadUnlessStopped(descriptor, data, sizeof data) == -1;
            return failed && errno == EINTR ? 0 : 1;
        });
        EXPECT_EQ(0, status) << (status < 0 ? "the call waited" : "the call did not fail with EINTR");
    }

    // Without a stop: the data goes through, and the watched pipe stays blocking.
    HeldPipe pipe;
    ASSERT_LE(0, pipe.Read);
    Oxlume::StopEndsWaitsOn watchRead(pipe.Read), watchWrite(pipe.Write);
    const std::string text = "No[1] = P(0, 0, 0);\n";
    EXPECT_TRUE(Oxlume::WriteUnlessStopped(pipe.Write, text.data(), text.size()));
    char got[64] = {};
    EXPECT_EQ(static_cast<ssize_t>(text.size()), Oxlume::ReadUnlessStopped(pipe.Read, got, sizeof got));
    EXPECT_EQ(text, std::string(got));
    EXPECT_EQ(0, fcntl(pipe.Read, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(0, fcntl(pipe.Write, F_GETFL) & O_NONBLOCK);
}

// An external command runs as std::system runs it, its status given back, but in a process group
// that it leads, so that the group can be ended whole; it does not start once a stop is requested.
TEST(StopRequest, AnExternalCommandRunsInAGroupOfItsOwnUnlessAStopCameFirst)
{
    char pattern[] = "/tmp/tirvo-command-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    // The shell's process id and its group's, fields 1 and 5 of its /proc stat line.
    const int status = Oxlume::RunUnlessStopped("read p n s pp g rest < /proc/$$/stat; echo $p $g > '" + dir +
                                                "/group'; exit 3");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(3, WEXITSTATUS(status));
    std::istringstream ids(Content(dir + "/group"));
    long shell = 0, group = 0;
    ASSERT_TRUE(ids >> shell >> group);
    EXPECT_EQ(shell, group);
    EXPECT_NE(static_cast<long>(getpgrp()), group);

    Oxlume::SetStopSignal(SIGTERM);
    errno = 0;
    EXPECT_EQ(-1, Oxlume::RunUnlessStopped("touch '" + dir + "/started'"));
    EXPECT_EQ(EINTR, errno);
    Oxlume::SetStopSignal(0);
    struct stat started;
    EXPECT_NE(0, stat((dir + "/started").c_str(), &started));
    std::system(("rm -rf '" + dir + "'").c_str());
}

// What the command leaves in its group when it ends, a member started in the background, ended with
// the program, or outlived it for as long as it ran: it is ended as the command returns.
TEST(StopRequest, NothingOfAnExternalCommandOutlivesIt)
{
    char pattern[] = "/tmp/tirvo-command-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    const auto start = std::chrono::steady_clock::now();
    const int status = Oxlume::RunUnlessStopped("sleep 30 & echo $! > '" + dir + "/left'");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the command was waited for";
    const pid_t left = static_cast<pid_t>(std::atol(Content(dir + "/left").c_str()));
    std::system(("rm -rf '" + dir + "'").c_str());
    ASSERT_LT(0, left);
    // Ended, it is gone once its new parent has collected it, or waits for that as a zombie.
    const auto ended = [left] {
        std::istringstream stat(Content("/proc/" + std::to_string(left) + "/stat"));
        std::string id, name, state;
        return !(stat >> id >> name >> state) || state == "Z" || state == "X";
    };
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !ended() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended()) << "the member that the command left in its group still runs";
    if (!ended())
        kill(left, SIGKILL);
}

} // namespace
