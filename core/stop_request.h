#ifndef OXLUME_STOP_REQUEST_H
#define OXLUME_STOP_REQUEST_H

// A request to stop the run, made by SIGINT or SIGTERM. The signal handler only records the
// signal. The run looks at the record at its safe points (before every statement, at every
// iteration of an iterative solve) and stops there by raising StopRequest, which unwinds like an
// error: the results file is closed and complete, and the entry ends with status 128 + signal.

#include <stdexcept>
#include <string>

#include <sys/types.h>

namespace Oxlume
{

// Installs the handler for SIGINT and SIGTERM, except for a signal that the process was started
// with ignored, which stays ignored. The handler records the signal and restores the default
// action, so that a second signal ends the process at once.
void InstallStopHandlers();

// The signal that asked the run to stop, or 0.
int StopSignal();

// Records a stop request as the handler does, or clears it with 0.
void SetStopSignal(int signal);

// open(2) of `name` with `flags` and `mode` that a stop request ends: it does not start once a stop
// is requested, and a stop requested while it waits (a named pipe with no one at its other end)
// ends the wait. Returns the descriptor, or -1 with errno set; errno is EINTR when a stop came
// first, and StopSignal() then names it. An open that has already succeeded when the stop comes
// keeps its descriptor; the run stops at its next safe point.
int OpenUnlessStopped(char const* name, int flags, mode_t mode = 0666);

// Name of a stop signal ("SIGINT", "SIGTERM"; "signal N" for another).
std::string StopSignalName(int signal);

class StopRequest : public std::runtime_error
{
public:
    // `where` names the safe point at which the run stopped.
    StopRequest(int signal, std::string const& where);
    int Signal() const { return mSignal; }

private:
    int mSignal;
};

// Raises StopRequest at a safe point when a stop has been requested.
inline void StopIfRequested(char const* where)
{
    if (int const signal = StopSignal())
        throw StopRequest(signal, where);
}

} // namespace Oxlume

#endif
