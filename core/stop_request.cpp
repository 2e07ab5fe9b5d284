#include "core/stop_request.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include <fcntl.h>
#include <signal.h>

namespace Oxlume
{

namespace
{

// A lock-free atomic may be written by a signal handler, and read by any thread.
std::atomic<int> gStopSignal(0);
static_assert(std::atomic<int>::is_always_lock_free, "the stop request must be lock-free");

// The name that OpenUnlessStopped hands to open(2), kept where the handler can blank it. A name of
// PATH_MAX bytes or more is refused by every open, so none is longer than this.
char gOpeningName[PATH_MAX];
// One open at a time uses the name.
std::mutex gOpeningMutex;

// Async-signal-safe: one lock-free store, then one byte written. Blanking the name of the open under
// way, if there is one, makes it fail at once should it not have started yet (the handler runs
// between two instructions of the thread it interrupts); every open after a stop is refused anyway,
// so the name is blanked whether an open is under way or not.
extern "C" void RecordStopSignal(int signal)
{
    gStopSignal.store(signal);
    *static_cast<volatile char*>(gOpeningName) = '\0';
}

} // namespace

void InstallStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that waits (the open of a named pipe that no one reads, a write to a full
    // one) is interrupted, fails, and the failure is taken as the stop. The default action comes
    // back after the first signal.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal the run was started with ignored stays ignored: a shell starts the background
        // jobs of a script with SIGINT ignored, so that a Ctrl-C meant for the foreground leaves
        // them running.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal()
{
    return gStopSignal.load();
}

void SetStopSignal(int signal)
{
    gStopSignal.store(signal);
}

int OpenUnlessStopped(char const* name, int flags, mode_t mode)
{
    std::size_t const length = std::strlen(name);
    if (length >= sizeof gOpeningName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::lock_guard<std::mutex> lock(gOpeningMutex);
    std::memcpy(gOpeningName, name, length + 1);
    // The name is in place before the request is looked at. A stop that comes before the look is
    // seen there; one that comes after it, before open(2) has read the name, has blanked the name,
    // and the open of "" fails at once; one that comes while the open waits interrupts it, as the
    // handler does not restart calls. No stop is lost between the look and the wait.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (gStopSignal.load()) {
        errno = EINTR;
        return -1;
    }
    int const descriptor = open(gOpeningName, flags, mode);
    if (descriptor < 0 && gStopSignal.load())
        errno = EINTR;
    return descriptor;
}

std::string StopSignalName(int signal)
{
    if (signal == SIGINT)
        return "SIGINT";
    if (signal == SIGTERM)
        return "SIGTERM";
    return "signal " + std::to_string(signal);
}

StopRequest::StopRequest(int signal, std::string const& where)
    : std::runtime_error("stopped by " + StopSignalName(signal) + " " + where), mSignal(signal)
{
}

} // namespace Oxlume
