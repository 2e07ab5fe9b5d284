#include "core/stop_request.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Async-signal-safe: lock-free stores and loads, one byte written and fcntl calls, errno kept.
// Blanking the name of the open under way, if there is one, makes it fail at once should it not
// have started yet (the handler runs between two instructions of the thread it interrupts); every
// open after a stop is refused anyway, so the name is blanked whether an open is under way or not.
// The watched descriptors are made nonblocking after the request is recorded: a call that sees one
// of them nonblocking finds the request.
extern "C" void RecordStopSignal(int signal)
{
    int const savedErrno = errno;
    gStopSignal.store(signal);
    *static_cast<volatile char*>(gOpeningName) = '\0';
    EndWaitsOnWatched();
    errno = savedErrno;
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
    return "signal " + std::to_string(signal);
}

StopRequest::StopRequest(int signal, std::string const& where)
    : std::runtime_error("stopped by " + StopSignalName(signal) + " " + where), mSignal(signal)
{
}

} // namespace Oxlume
