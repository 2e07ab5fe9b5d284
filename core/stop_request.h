#ifndef OXLUME_STOP_REQUEST_H
#define OXLUME_STOP_REQUEST_H

// A request to stop the run, made by SIGINT or SIGTERM, or by a pipe that the run writes to and whose
// reader has gone (SIGPIPE: a standard output read by a program that has ended, a pager that was
// quit). The signal handler records the signal and ends the waits of the run on its files (an open,
// a read or a write on a named pipe). The run looks at the record at its safe points (before every
// statement, at every iteration of an iterative solve) and where a wait ended, and stops there by
// raising StopRequest, which unwinds like an error: the results file is closed (complete, unless its
// end could not be written), and the entry ends with status 128 + signal.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>

#include <sys/types.h>

namespace Oxlume
{

// Installs the handlers of SIGINT, SIGTERM, SIGPIPE, SIGHUP and SIGQUIT, except for a signal that
// the process was started with ignored, which stays ignored. The handler of SIGINT and SIGTERM
// records the first signal; a second signal, of either kind, ends the external command that
// RunUnlessStopped runs (its whole process group) and then the process at once, by that signal's
// default action. A SIGPIPE is recorded as a stop when it is the first; after a stop it changes
// nothing (the write that raised it fails with EPIPE). A hangup or a quit ends the process by its
// default action. Wherever the process ends by a signal, standard output and standard error first
// get back the blocking that a stop took from them. SIGCHLD gets its default action, also where the
// process was started with it ignored: RunUnlessStopped waits for its command's end.
void InstallStopHandlers();

// The signal that asked the run to stop, or 0.
int StopSignal();

// Records a stop request as the handler does (the watched descriptors become nonblocking), or
// clears it with 0 (they stay as they are).
void SetStopSignal(int signal);

// open(2) of `name` with `flags` and `mode` that a stop request ends: it does not start once a stop
// is requested, and a stop requested while it waits (a named pipe with no one at its other end)
// ends the wait. Returns the descriptor, or -1 with errno set; errno is EINTR when a stop came
// first, and StopSignal() then names it. An open that has already succeeded when the stop comes
// keeps its descriptor; the run stops at its next safe point.
int OpenUnlessStopped(char const* name, int flags, mode_t mode = 0666);

// While an object of this class lives, a stop request ends every wait of a read or write on
// `descriptor`: the handler makes the descriptor nonblocking, so that a call waiting on the other
// end of a named pipe (a writer that holds it open and writes nothing, a reader that never reads)
// is interrupted or returns what it has done, and every later call that would wait fails at once
// with EAGAIN. This holds for the calls of a library as well (the results file's compressed
// stream). A stop requested before the object was made reaches the descriptor as it is made. A
// regular file never waits, and its descriptor is left alone. The object is made once the
// descriptor is open and ended after it is closed, so that the handler never meets the number of
// a descriptor opened since. At most 16 descriptors are watched at once: standard output and
// standard error, the scripts being read, the results file and a report file.
class StopEndsWaitsOn
{
public:
    explicit StopEndsWaitsOn(int descriptor);
    ~StopEndsWaitsOn();
    StopEndsWaitsOn(const StopEndsWaitsOn&) = delete;
    StopEndsWaitsOn& operator=(const StopEndsWaitsOn&) = delete;

private:
    int mSlot;
};

// While an object of this class lives, a stop request ends every wait of a write to standard output
// and standard error where they are pipes or sockets (a full pipe that no one reads): they are watched
// as StopEndsWaitsOn watches a descriptor. A terminal or a file is left alone. Where standard output
// is such a pipe, std::cout writes to it by a buffer of its own, which knows why a write failed: a
// write that a stop ended, or one into a pipe whose reader has gone (which asks for a stop as SIGPIPE
// does, also where SIGPIPE is ignored), makes every later StopRequest say that the run stopped while
// writing to standard output. Its end writes what standard output buffers, or gives it up where it
// would wait, and gives both streams their flags back, for whoever shares them after the program.
class StopEndsWaitsOnStandardStreams
{
public:
    StopEndsWaitsOnStandardStreams();
    ~StopEndsWaitsOnStandardStreams();
    StopEndsWaitsOnStandardStreams(const StopEndsWaitsOnStandardStreams&) = delete;
    StopEndsWaitsOnStandardStreams& operator=(const StopEndsWaitsOnStandardStreams&) = delete;

private:
    std::unique_ptr<StopEndsWaitsOn> mWatches[2];
    std::unique_ptr<std::streambuf> mOutputBuffer;
    std::streambuf* mEarlierOutputBuffer = nullptr;
};

// write(2) of all of `text`, which a descriptor made nonblocking by a stop gives up once it has
// waited `milliseconds` in all for room; a descriptor that blocks is written as usual. Whether all
// was written.
bool WriteWithin(int descriptor, std::string const& text, int milliseconds);

// Runs `command` as std::system does (/bin/sh -c), in a process group of its own that the command
// leads, and waits for it. While it runs, a SIGINT that asks the run to stop is passed on to the
// group; a second stop signal ends the group with SIGKILL before it ends the program, and so does a
// hangup (SIGHUP); a quit (SIGQUIT) is passed on to the group. Once the command has ended, what is
// left running in its group (a member started in the background, one that ignored the SIGINT) gets
// a second to end on its own, and is then ended with SIGKILL. Returns the wait status, or -1 with
// errno set: EINTR when a stop was requested before the command started, which then never starts.
int RunUnlessStopped(std::string const& command);

// The members of process group `group` that still run, read from /proc; -1 where /proc can't be
// read. A member runs while one of its threads runs: one whose main thread has ended reads as a
// zombie in its own status while its other threads run on. A member that has ended and waits to be
// collected does not run.
int LiveMembersOfGroup(pid_t group);

// read(2) of at most `size` bytes, retried when a signal interrupted it; a call that waits (or
// would wait) once a stop is requested fails with errno EINTR, and StopSignal() then names the
// stop. A read that finds data still returns it after a stop: the run stops at its next safe point.
// Returns what read(2) returns.
ssize_t ReadUnlessStopped(int descriptor, void* data, std::size_t size);

// write(2) of all `size` bytes, retried when a signal interrupted it; false with errno set when a
// call failed, errno EINTR when a stop ended a wait (watch the descriptor with StopEndsWaitsOn,
// so that the stop reaches a write that waits).
bool WriteUnlessStopped(int descriptor, const void* data, std::size_t size);

// Name of a stop signal ("SIGINT", "SIGTERM", "SIGPIPE"; "signal N" for another).
std::string StopSignalName(int signal);

class StopRequest : public std::runtime_error
{
public:
    // `where` names the safe point at which the run stopped; a write to standard output that a stop
    // ended, or that found its reader gone, before the safe point is named in its place: the run was
    // there when it stopped.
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
