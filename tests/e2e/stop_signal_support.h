#ifndef TIRVO_TESTS_E2E_STOP_SIGNAL_SUPPORT_H
#define TIRVO_TESTS_E2E_STOP_SIGNAL_SUPPORT_H

// Runs of the real program that a test stops by a signal: started in a scratch directory, watched
// until they come where the signal is to go, and waited for within the time a stop takes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace stop_signal
{

// The descriptor that a run started with a life line, and everything it starts, holds open.
constexpr int kLifeLine = 7;

// Starts `tirvo CASE` in the scratch directory, its output going to tirvo.out (or to the descriptor
// `output`) and tirvo.err (or to `errors`); with the signals `ignored` ignored (SIGINT, as a shell
// starts a background job; SIGPIPE, as some services start their programs; SIGCHLD, as a parent that
// ignores it passes it on). The run's dispositions
// are set either way: a test program started itself as a background job, or under nohup, passes its
// ignored signals on. A `lifeLine` descriptor is handed to the run as descriptor 7, which the
// programs it starts inherit.
inline pid_t Start(const e2e::Scratch& dir, const std::string& name, const std::vector<int>& ignored = {},
            int output = -1, int errors = -1, int lifeLine = -1)
{
    const pid_t testProgram = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        e2e::DieWithTestProgram(testProgram);
        for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, SIGCHLD})
            std::signal(signal, std::find(ignored.begin(), ignored.end(), signal) != ignored.end() ? SIG_IGN : SIG_DFL);
        if (chdir(dir.Dir().c_str()) != 0)
            _exit(126);
        const int out = output >= 0 ? output : open("tirvo.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = errors >= 0 ? errors : open("tirvo.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (lifeLine >= 0 && dup2(lifeLine, kLifeLine) < 0)
            _exit(126);
        execl(TIRVO_BINARY, TIRVO_BINARY, name.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Looks every 10 ms whether the run has come where `there` says; false when the run ended first, or
// has not come there within 60 s (the run is then killed).
inline bool WaitUntil(pid_t pid, const std::function<bool()>& there)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (there())
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// Waits until standard output holds `text`; false when the run ended first, or after 60 s (the run
// is then killed).
inline bool WaitForOutput(const e2e::Scratch& dir, pid_t pid, const std::string& text)
{
    return WaitUntil(pid, [&] { return e2e::ReadFile(dir.Path("tirvo.out")).find(text) != std::string::npos; });
}

// How long a run may take to end once it is asked to stop. A stop ends a run within a second, a few
// in the sanitizer build on a busy two-core machine; a run that has not ended by then waits where the
// stop did not reach it, and would wait for minutes or for good.
inline const std::chrono::seconds kStopLimit(20);

// What WaitForEnd gives for a run that did not end in time.
constexpr int kHung = -1;
inline const char* const kHungMessage = "the run did not end within the time a stop takes (it was killed): the "
                                        "stop did not reach it";

// Wait status of the run, or kHung when it did not end on its own within kStopLimit (it is then
// killed). A test whose run hangs ends at once (ASSERT_NE(kHung, ...)): its other cases would hang
// too.
inline int WaitForEnd(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + kStopLimit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return kHung;
}

// Exit status of a wait status, or -1 for a run that ended by a signal.
inline int ExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads `descriptor` until its end (every writer has closed it); false when the end has not come
// within `limit`. What was read goes to `text`.
inline bool ReadToTheEnd(int descriptor, std::string& text, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        struct pollfd ready = {descriptor, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char block[4096];
        const ssize_t got = read(descriptor, block, sizeof block);
        if (got == 0)
            return true;
        if (got > 0)
            text.append(block, static_cast<std::size_t>(got));
        else if (errno != EINTR && errno != EAGAIN)
            return false;
    }
    return false;
}

} // namespace stop_signal

#endif
