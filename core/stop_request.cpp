#include "core/stop_request.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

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

// The descriptors watched by StopEndsWaitsOn, each as its number + 1; 0 marks a free slot.
constexpr int kWatchSlots = 16;
std::atomic<int> gWatched[kWatchSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the watched descriptors must be lock-free");

// The file status flags of standard output and standard error when they began to be watched, -1
// while they are not.
std::atomic<int> gStreamFlags[2] = {{-1}, {-1}};

// Why a write to standard output failed, if one did: a stop ended it, or its reader has gone. The
// first reason stays.
enum StandardOutputCut : int { kNotCut = 0, kCutByStop = 1, kReaderGone = 2 };
std::atomic<int> gStandardOutputCut(kNotCut);

// Async-signal-safe: fcntl only. After a stop, gives standard output and standard error back the
// blocking that the stop took from them; they share it with the processes that share the streams (a
// shell's next command writes into the same pipe).
void GiveStandardStreamsTheirBlocking()
{
    for (int i = 0; i < 2; ++i) {
        int const earlier = gStreamFlags[i].load();
        if (earlier < 0 || (earlier & O_NONBLOCK))
            continue;
        int const flags = fcntl(STDOUT_FILENO + i, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK))
            fcntl(STDOUT_FILENO + i, F_SETFL, flags & ~O_NONBLOCK);
    }
}

// Async-signal-safe: fcntl only.
void MakeNonblocking(int descriptor)
{
    int const flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

void EndWaitsOnWatched()
{
    for (std::atomic<int>& slot : gWatched)
        if (int const watched = slot.load())
            MakeNonblocking(watched - 1);
}

// The process group of the external command that RunUnlessStopped runs, while it runs; 0 otherwise.
std::atomic<pid_t> gCommandGroup(0);
// Whether RunUnlessStopped is starting its command: the group is not known yet.
std::atomic<bool> gStartingCommand(false);
// A second signal that came while the command was being started: the signal ends the program once
// the command's group is known.
std::atomic<int> gEndSignal(0);
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the external command's group must be lock-free");

// Async-signal-safe: kill, fcntl, sigaction and raise. Ends the external command's process group, then
// the program by `signal`, with the signal's default action, once the standard streams have their
// blocking back. Called in the handler, where the signal is blocked, it ends the program as the
// handler returns.
void EndProgramNow(int signal, pid_t group)
{
    if (group > 0)
        kill(-group, SIGKILL);
    if (gStopSignal.load())
        GiveStandardStreamsTheirBlocking();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// Async-signal-safe: lock-free stores and loads, one byte written, fcntl calls. Records `signal` as
// the stop when no stop was recorded before; whether it did. Blanking the name of the open under way,
// if there is one, makes it fail at once should it not have started yet (the handler runs between two
// instructions of the thread it interrupts); every open after a stop is refused anyway, so the name
// is blanked whether an open is under way or not. The watched descriptors are made nonblocking after
// the request is recorded: a call that sees one of them nonblocking finds the request.
bool RecordFirstStop(int signal)
{
    int first = 0;
    if (!gStopSignal.compare_exchange_strong(first, signal))
        return false;
    *static_cast<volatile char*>(gOpeningName) = '\0';
    EndWaitsOnWatched();
    return true;
}

// Async-signal-safe: lock-free stores and loads, one byte written, fcntl, kill, sigaction and raise
// calls, errno kept. The first signal is recorded as the stop. A SIGINT is passed on to the external
// command: a Ctrl-C in a terminal reaches the terminal's foreground group, the program's, and not
// the command's own group. Any signal after the first, of either kind, ends the external command
// and the program at once; so does a SIGINT or SIGTERM after a stop that a closed pipe asked for.
extern "C" void RecordStopSignal(int signal)
{
    int const savedErrno = errno;
    if (!RecordFirstStop(signal)) {
        // The command is ended either here or, while it is being started, by RunUnlessStopped once
        // its group is known: the end is recorded before the start is looked at, and the start
        // ends before the end is looked at, so at least one of the two sees the other.
        gEndSignal.store(signal);
        if (!gStartingCommand.load())
            EndProgramNow(signal, gCommandGroup.load());
        errno = savedErrno;
        return;
    }
    if (signal == SIGINT)
        if (pid_t const group = gCommandGroup.load())
            kill(-group, SIGINT);
    errno = savedErrno;
}

// Async-signal-safe: lock-free stores and loads, one byte written, fcntl calls, errno kept. A write
// into a pipe whose reader has gone, standard output read by a program that has ended above all:
// the write fails with EPIPE, and the run stops as at a first SIGINT or SIGTERM, with the status of
// SIGPIPE. The external command is left alone; writing to the same pipe, it meets the same end.
// After a stop it changes nothing: the stop's own lines may meet the closed pipe again.
extern "C" void RecordClosedPipe(int)
{
    int const savedErrno = errno;
    RecordFirstStop(SIGPIPE);
    errno = savedErrno;
}

// Async-signal-safe: fcntl, sigaction and raise calls. A hangup or a quit outside the external
// command ends the program by its default action, as it would without a handler, once the standard
// streams have their blocking back.
extern "C" void EndByTerminalSignal(int signal)
{
    EndProgramNow(signal, 0);
}

// Whether a call that failed with errno `error` waited, or would have waited, for the other end.
bool Waited(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

// After a call that would have waited on a descriptor that was nonblocking without a stop (one the
// run did not open itself): waits until it is ready for `events`, for a tenth of a second at most,
// so that a stop requested meanwhile is seen soon.
void AwaitReady(int descriptor, short events)
{
    struct pollfd ready = {descriptor, events, 0};
    poll(&ready, 1, 100);
}

// Async-signal-safe: lock-free stores and loads, kill, sigaction and raise calls, errno kept. The
// handler, while the external command runs, of the signals that a terminal sends to its foreground
// group, which the command does not belong to: a hangup ends the command and the program at once,
// as it ends a program and the commands of its own group; a quit is passed on to the command, which
// the program waits for.
extern "C" void PassOnToCommand(int signal)
{
    int const savedErrno = errno;
    if (signal == SIGHUP) {
        gEndSignal.store(signal);
        if (!gStartingCommand.load())
            EndProgramNow(signal, gCommandGroup.load());
    } else if (pid_t const group = gCommandGroup.load()) {
        kill(-group, signal);
    }
    errno = savedErrno;
}

} // namespace

void InstallStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that waits (the open of a named pipe that no one reads, a write to a full
    // one) is interrupted, fails, and the failure is taken as the stop. The handler itself ends the
    // program at a second signal, of either kind.
    action.sa_flags = 0;
    struct sigaction closedPipe = action;
    closedPipe.sa_handler = RecordClosedPipe;
    struct sigaction terminal = action;
    terminal.sa_handler = EndByTerminalSignal;
    struct Handler {
        int Signal;
        struct sigaction const* Action;
    } const handlers[] = {{SIGINT, &action}, {SIGTERM, &action}, {SIGPIPE, &closedPipe}, {SIGHUP, &terminal},
                          {SIGQUIT, &terminal}};
    // The end of the external command is waited for (RunUnlessStopped). A program started with
    // SIGCHLD ignored, which a parent passes on through exec, would have its children collected by
    // the system as they end: the wait would fail, and what the command left running in its group
    // would outlive it. SIGCHLD takes its default action: the signal is discarded as before, and a
    // child that has ended waits to be collected.
    struct sigaction childEnded = {};
    childEnded.sa_handler = SIG_DFL;
    sigemptyset(&childEnded.sa_mask);
    sigaction(SIGCHLD, &childEnded, nullptr);
    for (Handler const& handler : handlers) {
        // A signal the run was started with ignored stays ignored: a shell starts the background
        // jobs of a script with SIGINT ignored, so that a Ctrl-C meant for the foreground leaves
        // them running.
        struct sigaction current = {};
        if (sigaction(handler.Signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(handler.Signal, handler.Action, nullptr);
    }
}

int StopSignal()
{
    return gStopSignal.load();
}

void SetStopSignal(int signal)
{
    int const savedErrno = errno;
    gStopSignal.store(signal);
    if (signal)
        EndWaitsOnWatched();
    errno = savedErrno;
}

StopEndsWaitsOn::StopEndsWaitsOn(int descriptor) : mSlot(-1)
{
    struct stat status;
    if (descriptor < 0 || (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)))
        return;
    for (int i = 0; i < kWatchSlots && mSlot < 0; ++i) {
        int expected = 0;
        if (gWatched[i].compare_exchange_strong(expected, descriptor + 1))
            mSlot = i;
    }
    if (mSlot < 0)
        throw std::logic_error("more than " + std::to_string(kWatchSlots) + " descriptors watched for a stop at once");
    // The slot is filled before the request is looked at, and the handler records the request before
    // it looks at the slots: a stop that the handler could not pass on to this descriptor is seen here.
    if (gStopSignal.load())
        MakeNonblocking(descriptor);
}

StopEndsWaitsOn::~StopEndsWaitsOn()
{
    if (mSlot >= 0)
        gWatched[mSlot].store(0);
}

namespace
{

// Whether `descriptor` is a pipe or a socket: a write to one waits for as long as no one reads it.
bool IsPipeOrSocket(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

void RecordStandardOutputCut(StandardOutputCut cut)
{
    int none = kNotCut;
    gStandardOutputCut.compare_exchange_strong(none, cut);
}

// write(2) of all `size` bytes to standard output: false when they could not all be written, a
// stop having ended the write, or the reader having gone (a stop as SIGPIPE, also where SIGPIPE is
// ignored), or another failure. A standard output that was nonblocking without a stop is waited for,
// as a blocking one would be.
bool WriteStandardOutput(char const* data, std::size_t size)
{
    if (WriteUnlessStopped(STDOUT_FILENO, data, size))
        return true;
    if (errno == EPIPE) {
        RecordFirstStop(SIGPIPE);
        RecordStandardOutputCut(kReaderGone);
    } else if (errno == EINTR) {
        // WriteUnlessStopped fails so only where a stop ended its wait.
        RecordStandardOutputCut(kCutByStop);
    }
    return false;
}

// The buffer of std::cout while standard output is a pipe or a socket: the lines go out as the
// stream is flushed, or as the buffer fills, as they would through the C library's buffer. What a
// failed write could not write is given up, and the stream takes the failure (its bad state).
class StandardOutputBuffer : public std::streambuf
{
public:
    StandardOutputBuffer() { setp(mBlock, mBlock + sizeof mBlock); }
    StandardOutputBuffer(const StandardOutputBuffer&) = delete;
    StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!WriteOut())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return WriteOut() ? 0 : -1; }

private:
    bool WriteOut()
    {
        char const* const data = pbase();
        std::size_t const size = static_cast<std::size_t>(pptr() - pbase());
        // Written or given up, the block is free again.
        setp(mBlock, mBlock + sizeof mBlock);
        return WriteStandardOutput(data, size);
    }

    char mBlock[4096];
};

} // namespace

StopEndsWaitsOnStandardStreams::StopEndsWaitsOnStandardStreams()
{
    for (int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
        if (!IsPipeOrSocket(descriptor))
            continue;
        gStreamFlags[descriptor - STDOUT_FILENO].store(fcntl(descriptor, F_GETFL));
        mWatches[descriptor - STDOUT_FILENO].reset(new StopEndsWaitsOn(descriptor));
    }
    if (mWatches[0]) {
        std::cout.flush();
        std::fflush(stdout);
        mOutputBuffer.reset(new StandardOutputBuffer());
        mEarlierOutputBuffer = std::cout.rdbuf(mOutputBuffer.get());
    }
}

StopEndsWaitsOnStandardStreams::~StopEndsWaitsOnStandardStreams()
{
    // What standard output still buffers is written, or given up where it would wait; then nothing
    // is left that a blocking write could wait on at the exit.
    if (mOutputBuffer) {
        std::cout.flush();
        std::cout.rdbuf(mEarlierOutputBuffer);
    }
    std::fflush(stdout);
    for (int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
        int const flags = gStreamFlags[descriptor - STDOUT_FILENO].load();
        mWatches[descriptor - STDOUT_FILENO].reset();
        if (flags >= 0 && fcntl(descriptor, F_GETFL) != flags)
            fcntl(descriptor, F_SETFL, flags);
        gStreamFlags[descriptor - STDOUT_FILENO].store(-1);
    }
}

bool WriteWithin(int descriptor, std::string const& text, int milliseconds)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (std::size_t done = 0; done < text.size();) {
        ssize_t const put = write(descriptor, text.data() + done, text.size() - done);
        if (put >= 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        struct pollfd ready = {descriptor, POLLOUT, 0};
        poll(&ready, 1, static_cast<int>(left));
    }
    return true;
}

namespace
{

// How long members left in the command's group after its end may take to end on their own.
int const kLeftoverGraceMs = 1000;

// The state and the process group of the process or thread whose /proc stat file is `path`; false
// where it can't be read (the process has gone).
bool ReadStatus(std::string const& path, char& state, long& group)
{
    FILE* const stat = std::fopen(path.c_str(), "r");
    if (!stat)
        return false;
    char line[512];
    std::size_t const got = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[got] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
    char const* const close = std::strrchr(line, ')');
    long parent = 0;
    return close && std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &group) == 3;
}

bool Ended(char state)
{
    return state == 'Z' || state == 'X';
}

// Whether a thread of process `pid` (its id as text) still runs.
bool AThreadRuns(std::string const& pid)
{
    std::string const tasks = "/proc/" + pid + "/task";
    DIR* const threads = opendir(tasks.c_str());
    if (!threads)
        return false;
    bool runs = false;
    while (dirent const* entry = readdir(threads)) {
        char state = 0;
        long group = 0;
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' &&
            ReadStatus(tasks + "/" + entry->d_name + "/stat", state, group) && !Ended(state)) {
            runs = true;
            break;
        }
    }
    closedir(threads);
    return runs;
}

} // namespace

int LiveMembersOfGroup(pid_t group)
{
    DIR* const processes = opendir("/proc");
    if (!processes)
        return -1;
    int live = 0;
    while (dirent const* entry = readdir(processes)) {
        char const* name = entry->d_name;
        if (*name < '1' || *name > '9')
            continue;
        char state = 0;
        long processGroup = 0;
        if (!ReadStatus(std::string("/proc/") + name + "/stat", state, processGroup) ||
            processGroup != static_cast<long>(group))
            continue;
        // A process whose main thread has ended reads as a zombie while its other threads run on: it
        // runs as long as one of them does. A zombie without threads that run has ended.
        if (!Ended(state) || (state == 'Z' && AThreadRuns(name)))
            ++live;
    }
    closedir(processes);
    return live;
}

int RunUnlessStopped(std::string const& command)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return -1;
    // The command leads a process group of its own, so that the group can be ended whole: the shell
    // and whatever it starts. The program's handlers are not the command's.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    struct sigaction current = {};
    for (int const signal : {SIGINT, SIGTERM})
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            sigdelset(&defaults, signal); // an ignored signal stays ignored, as for the program
    // The terminal's hangup and quit, unless the program ignores them, are handled while the command
    // runs, and the command starts with their default actions.
    int const terminalSignals[] = {SIGHUP, SIGQUIT};
    struct sigaction earlier[2];
    bool passedOn[2] = {false, false};
    struct sigaction passOn = {};
    passOn.sa_handler = PassOnToCommand;
    sigemptyset(&passOn.sa_mask);
    for (int i = 0; i < 2; ++i) {
        passedOn[i] = sigaction(terminalSignals[i], nullptr, &earlier[i]) == 0 && earlier[i].sa_handler != SIG_IGN;
        if (passedOn[i]) {
            sigaddset(&defaults, terminalSignals[i]);
            sigaction(terminalSignals[i], &passOn, nullptr);
        }
    }
    auto const restore = [&] {
        for (int i = 0; i < 2; ++i)
            if (passedOn[i])
                sigaction(terminalSignals[i], &earlier[i], nullptr);
    };
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    char const* const arguments[] = {"sh", "-c", command.c_str(), nullptr};

    gStartingCommand.store(true);
    pid_t pid = 0;
    int started = -1;
    // A stop requested before the start keeps the command from starting.
    if (!gStopSignal.load())
        started = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(arguments), environ);
    gCommandGroup.store(started == 0 ? pid : 0);
    gStartingCommand.store(false);
    posix_spawnattr_destroy(&attributes);
    if (int const end = gEndSignal.load())
        EndProgramNow(end, gCommandGroup.load());
    if (started != 0) {
        restore();
        errno = started < 0 ? EINTR : started;
        return -1;
    }
    // A SIGINT that came while the command was being started reaches it too.
    if (gStopSignal.load() == SIGINT)
        kill(-pid, SIGINT);

    // The command's end is seen without collecting it, so that its group's id stays taken until the
    // handler can no longer pass a signal on to it, and until what is left of the group is ended.
    siginfo_t ended = {};
    int seen;
    while ((seen = waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
    }
    // Where SIGCHLD is ignored, the system collects the command as it ends and this wait fails,
    // leaving the group unended: InstallStopHandlers gives SIGCHLD its default action.
    // Nothing of the command outlives it: a member of its group still running (one it started in
    // the background, one that ignored the SIGINT that ended the command) is ended with SIGKILL, as
    // a second signal ends the group. A member that is still finishing on its own gets a short
    // while to end first: a process that the command started itself cleaning up after the
    // passed-on SIGINT (a shell's background job never sees it: it runs with SIGINT and SIGQUIT
    // ignored), a background job writing its last lines or running its trap on a signal that its
    // script sent it. A command that leaves nothing behind, or only members that have ended and
    // wait to be collected, costs no wait. The command's end is not collected yet, so its group's
    // id is still its own when the SIGKILL goes. Whatever the command started to go on after it
    // leaves the group.
    if (seen == 0) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLeftoverGraceMs);
        int live;
        while ((live = LiveMembersOfGroup(pid)) > 0 && std::chrono::steady_clock::now() < deadline) {
            struct timespec const pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        if (live != 0)
            kill(-pid, SIGKILL);
    }
    gCommandGroup.store(0);
    restore();
    int status = -1;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

ssize_t ReadUnlessStopped(int descriptor, void* data, std::size_t size)
{
    for (;;) {
        ssize_t const got = read(descriptor, data, size);
        if (got >= 0 || !Waited(errno))
            return got;
        if (gStopSignal.load()) {
            errno = EINTR;
            return -1;
        }
        if (errno != EINTR)
            AwaitReady(descriptor, POLLIN);
    }
}

bool WriteUnlessStopped(int descriptor, const void* data, std::size_t size)
{
    const char* const bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        ssize_t const put = write(descriptor, bytes + done, size - done);
        if (put >= 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (!Waited(errno))
            return false;
        if (gStopSignal.load()) {
            errno = EINTR;
            return false;
        }
        if (errno != EINTR)
            AwaitReady(descriptor, POLLOUT);
    }
    return true;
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
    if (signal == SIGPIPE)
        return "SIGPIPE";
    return "signal " + std::to_string(signal);
}

namespace
{

std::string WhereStopped(std::string const& safePoint)
{
    switch (gStandardOutputCut.load()) {
    case kCutByStop:
        return "while writing to standard output";
    case kReaderGone:
        return "while writing to standard output, whose reader has closed it";
    default:
        return safePoint;
    }
}

} // namespace

StopRequest::StopRequest(int signal, std::string const& where)
    : std::runtime_error("stopped by " + StopSignalName(signal) + " " + WhereStopped(where)), mSignal(signal)
{
}

} // namespace Oxlume
