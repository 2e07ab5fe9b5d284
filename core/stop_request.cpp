#include "core/stop_request.h"

#include <csignal>

#include <signal.h>

namespace Oxlume
{

namespace
{

volatile std::sig_atomic_t gStopSignal = 0;

// Async-signal-safe: one store.
extern "C" void RecordStopSignal(int signal)
{
    gStopSignal = signal;
}

} // namespace

void InstallStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes carry on; the default action comes back after the first signal.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal()
{
    return gStopSignal;
}

void SetStopSignal(int signal)
{
    gStopSignal = signal;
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
