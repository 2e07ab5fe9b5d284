#include "core/stop_request.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

#include <signal.h>

namespace Oxlume
{

namespace
{

// A lock-free atomic may be written by a signal handler, and read by any thread.
std::atomic<int> gStopSignal(0);
static_assert(std::atomic<int>::is_always_lock_free, "the stop request must be lock-free");

// Async-signal-safe: one lock-free store.
extern "C" void RecordStopSignal(int signal)
{
    gStopSignal.store(signal);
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
