// An open through OpenUnlessStopped does not start once a stop is requested: the file is neither
// created, nor truncated, nor opened. A read or write on a watched descriptor that would wait ends
// with the stop.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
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

// Reads `descriptor` until every writer has closed it; false when that has not come within 10 s.
bool ClosedByAll(int descriptor)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        struct pollfd ready = {descriptor, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char block[64];
        const ssize_t got = read(descriptor, block, sizeof block);
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// What the command leaves running in its group when it ends, which outlived the program for as long
// as it ran, is ended as the command returns: a member started in the background, and one whose
// main thread has ended while another of its threads runs on (its own status reads as a zombie).
// Each holds a pipe that the test reads, which ends once nothing holds it. A member that ends on its
// own within the while that the group gets is left to end: what it writes last is written.
TEST(StopRequest, NothingOfAnExternalCommandOutlivesIt)
{
    char pattern[] = "/tmp/tirvo-command-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    struct Case {
        const char* Name;
        std::string Command; // writes the id of what it leaves into "left", if it leaves anything
        const char* Cleaned; // what the member writes into "cleaned" as it ends
    } const cases[] = {
        {"a member started in the background", "sleep 30 & echo $! > left", ""},
        {"a member whose main thread has ended", "'" TIRVO_THREAD_OUTLIVES_MAIN "' 30 > left &", ""},
        {"a member that ends on its own", "(sleep 0.2; echo done > cleaned) &", "done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int line[2];
        ASSERT_EQ(0, pipe(line));
        fcntl(line[0], F_SETFD, FD_CLOEXEC);
        const auto start = std::chrono::steady_clock::now();
        const int status = Oxlume::RunUnlessStopped("cd '" + dir + "'; " + c.Command);
        close(line[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the command was waited for";
        EXPECT_EQ(c.Cleaned, Content(dir + "/cleaned"));
        const bool ended = ClosedByAll(line[0]);
        close(line[0]);
        EXPECT_TRUE(ended) << "what the command left in its group still runs";
        const pid_t left = static_cast<pid_t>(std::atol(Content(dir + "/left").c_str()));
        if (!ended && left > 0)
            kill(left, SIGKILL);
        unlink((dir + "/left").c_str());
        unlink((dir + "/cleaned").c_str());
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The state letter of process or thread `path` in /proc ("/proc/PID" or "/proc/PID/task/TID"), or 0.
char StateOf(const std::string& path)
{
    const std::string stat = Content(path + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// The number of threads of process `pid` that /proc lists.
int ThreadsOf(pid_t pid)
{
    int threads = 0;
    if (DIR* const tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (const dirent* const entry = readdir(tasks))
            threads += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return threads;
}

// Looks every 5 ms whether `there` holds, for 10 s at most.
bool Eventually(const std::function<bool()>& there)
{
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
        if (there())
            return true;
    return there();
}

// The members of a group that run are counted, those that have ended are not: a leader that runs, a
// member whose main thread has ended while another of its threads runs on (its own status reads as
// a zombie), and a member that has ended and waits to be collected. Once everything has ended,
// nothing uncollected counts: a command that leaves only such members costs no wait for them.
TEST(StopRequest, TheMembersOfAGroupThatRunAreCounted)
{
    int ids[2];
    ASSERT_EQ(0, pipe(ids));
    const pid_t leader = fork();
    ASSERT_LE(0, leader);
    if (leader == 0) {
        setpgid(0, 0);
        const pid_t ended = fork();
        if (ended == 0)
            _exit(0);
        const pid_t threaded = fork();
        if (threaded == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            execl(TIRVO_THREAD_OUTLIVES_MAIN, TIRVO_THREAD_OUTLIVES_MAIN, "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        const pid_t members[2] = {ended, threaded};
        if (write(ids[1], members, sizeof members) != static_cast<ssize_t>(sizeof members))
            _exit(1);
        for (;;)
            pause();
    }
    setpgid(leader, leader); // whichever comes first, the leader's or this one
    close(ids[1]);
    pid_t members[2] = {0, 0};
    const bool told = read(ids[0], members, sizeof members) == static_cast<ssize_t>(sizeof members);
    close(ids[0]);
    const auto endAll = [&] {
        kill(-leader, SIGKILL);
        waitpid(leader, nullptr, 0);
    };
    if (!told)
        endAll();
    ASSERT_TRUE(told);
    const std::string ended = "/proc/" + std::to_string(members[0]), threaded = "/proc/" + std::to_string(members[1]);
    const bool settled = Eventually([&] { return StateOf(ended) == 'Z' && StateOf(threaded) == 'Z'; });
    EXPECT_TRUE(settled) << "the member did not end, or the main thread did not";
    EXPECT_EQ(2, ThreadsOf(members[1]));
    EXPECT_EQ(2, Oxlume::LiveMembersOfGroup(leader));

    // Its last thread ended, the member has ended.
    kill(members[1], SIGKILL);
    EXPECT_TRUE(Eventually([&] { return ThreadsOf(members[1]) == 1; }));
    EXPECT_EQ(1, Oxlume::LiveMembersOfGroup(leader));

    // The leader ended too, and not collected yet.
    kill(leader, SIGKILL);
    siginfo_t info = {};
    EXPECT_EQ(0, waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOWAIT));
    EXPECT_EQ(0, Oxlume::LiveMembersOfGroup(leader));
    endAll();
}

} // namespace
