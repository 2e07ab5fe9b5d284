#include "solvers/thread_team.h"

#include <omp.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Oxlume {

int AvailableProcessors()
{
    // The runtime counts the processors this process may use: the calling thread's mask while it
    // binds no thread, else the processors of its places. The calling thread's own mask alone would
    // say 1 once the runtime has bound it to one processor (OMP_PROC_BIND, OMP_PLACES).
    int const count = omp_get_num_procs();
    return count > 0 ? count : 1;
}

int UsableThreadCount(int requested)
{
    if (requested <= 1)
        return 1;
    int const available = AvailableProcessors();
    return requested < available ? requested : available;
}

namespace {

// How long an idle member spins before it sleeps: long enough to catch the next job of a running
// iteration (the master's work between two jobs takes well under this), short enough that the
// members cost a busy machine next to nothing between solves or while the master prints.
std::chrono::nanoseconds const kSpinTime(20000);
// How long the master spins for the last parts of a job before it sleeps: about the time of one
// part of a large job. Once asleep, the master may have to wait for its turn on a busy processor
// before the next job can start, which costs far more than this spin.
std::chrono::nanoseconds const kMasterSpinTime(1000000);

inline void Pause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Sleeping on a 32-bit word until it no longer holds `expected`, and waking its sleepers.
#if defined(__linux__)
void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void WakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
#else
std::mutex gSleepMutex;
std::condition_variable gSleepCondition;

void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    std::unique_lock<std::mutex> lock(gSleepMutex);
    gSleepCondition.wait(lock, [&] { return word.load() != expected; });
}

void WakeAll(std::atomic<std::uint32_t>&)
{
    std::lock_guard<std::mutex> lock(gSleepMutex);
    gSleepCondition.notify_all();
}
#endif

// Spins until word differs from `expected` or the spin time is over; returns the word's value.
std::uint32_t SpinWhile(std::atomic<std::uint32_t> const& word, std::uint32_t expected)
{
    typedef std::chrono::steady_clock Clock;
    Clock::time_point const end = Clock::now() + kSpinTime;
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            std::uint32_t const value = word.load(std::memory_order_acquire);
            if (value != expected)
                return value;
            Pause();
        }
        if (Clock::now() >= end)
            return word.load(std::memory_order_acquire);
    }
}

// The shared state of a running team. The claim word holds the job's generation (upper 32
// bits), its part count (16 bits) and the next unclaimed part (lower 16 bits): a member claims a
// part by raising it with a compare-and-swap, which fails once the job is another one, so a
// late member never touches a finished job.
struct Team {
    std::atomic<std::uint32_t> generation{0};   // raised for every job and at the end
    std::atomic<std::uint32_t> sleepers{0};     // members asleep or about to be
    std::atomic<std::uint64_t> claim{0};
    std::atomic<std::uint32_t> remaining{0};    // parts of the job not finished yet
    std::atomic<std::uint32_t> masterAsleep{0};
    std::atomic<bool> stop{false};
    bool masterInJob = false;                   // the master runs a part (read by the master only)
    void (*body)(void*, int) = nullptr;
    void* context = nullptr;

    static std::uint64_t Claim(std::uint32_t generation, std::uint32_t parts, std::uint32_t next)
    {
        return (std::uint64_t(generation) << 32) | (std::uint64_t(parts) << 16) | next;
    }

    // Runs parts of job `job` until none is left unclaimed.
    void Work(std::uint32_t job)
    {
        std::uint64_t current = claim.load(std::memory_order_acquire);
        for (;;) {
            if (std::uint32_t(current >> 32) != job)
                return;
            std::uint32_t const parts = std::uint32_t(current >> 16) & 0xffffu;
            std::uint32_t const next = std::uint32_t(current) & 0xffffu;
            if (next >= parts)
                return;
            if (!claim.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
                continue;
            // The job cannot end before this part is done, so its body is still the one posted.
            body(context, static_cast<int>(next));
            if (remaining.fetch_sub(1, std::memory_order_seq_cst) == 1) {
                if (masterAsleep.load(std::memory_order_seq_cst) != 0)
                    WakeAll(remaining);
            }
            current = claim.load(std::memory_order_acquire);
        }
    }

    void MemberLoop()
    {
        std::uint32_t seen = 0;
        for (;;) {
            std::uint32_t job = SpinWhile(generation, seen);
            while (job == seen) {
                sleepers.fetch_add(1, std::memory_order_seq_cst);
                job = generation.load(std::memory_order_seq_cst);
                if (job == seen) {
                    SleepWhile(generation, seen);
                    job = generation.load(std::memory_order_acquire);
                }
                sleepers.fetch_sub(1, std::memory_order_relaxed);
            }
            seen = job;
            if (stop.load(std::memory_order_acquire))
                return;
            Work(job);
        }
    }

    void WakeMembers()
    {
        if (sleepers.load(std::memory_order_seq_cst) != 0)
            WakeAll(generation);
    }

    // Posts a job, takes part in it and returns when every part is done.
    void RunJob(int parts, void (*jobBody)(void*, int), void* jobContext)
    {
        masterInJob = true;
        body = jobBody;
        context = jobContext;
        remaining.store(static_cast<std::uint32_t>(parts), std::memory_order_relaxed);
        std::uint32_t const job = generation.load(std::memory_order_relaxed) + 1;
        claim.store(Claim(job, static_cast<std::uint32_t>(parts), 0), std::memory_order_release);
        generation.store(job, std::memory_order_seq_cst);
        WakeMembers();
        Work(job);
        masterInJob = false;
        std::uint32_t left = remaining.load(std::memory_order_acquire);
        if (left == 0)
            return;
        typedef std::chrono::steady_clock Clock;
        Clock::time_point const end = Clock::now() + kMasterSpinTime;
        for (;;) {
            for (int k = 0; k < 64 && left != 0; ++k) {
                Pause();
                left = remaining.load(std::memory_order_acquire);
            }
            if (left == 0 || Clock::now() >= end)
                break;
        }
        while (left != 0) {
            masterAsleep.store(1, std::memory_order_seq_cst);
            left = remaining.load(std::memory_order_seq_cst);
            if (left != 0)
                SleepWhile(remaining, left);
            masterAsleep.store(0, std::memory_order_relaxed);
            left = remaining.load(std::memory_order_acquire);
        }
    }

    void Stop()
    {
        stop.store(true, std::memory_order_release);
        generation.fetch_add(1, std::memory_order_seq_cst);
        WakeMembers();
    }
};

// The team led by this thread, while it leads one.
thread_local Team* tLedTeam = nullptr;

std::uint32_t const kMaxParts = 0xffffu;

} // namespace

void SolveTeam::Run(int threads, std::function<void()> const& master)
{
    if (threads <= 1 || tLedTeam != nullptr || omp_in_parallel()) {
        master();
        return;
    }
    Team team;
    std::exception_ptr failure;
#pragma omp parallel num_threads(threads)
    {
        if (omp_get_thread_num() == 0) {
            tLedTeam = &team;
            try {
                master();
            } catch (...) {
                failure = std::current_exception();
            }
            tLedTeam = nullptr;
            team.Stop();
        } else {
            team.MemberLoop();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void SolveTeam::Dispatch(int parts, int threads, Body body, void* context)
{
    if (parts <= 0)
        return;
    // A job asked for from inside a part runs on the thread that runs the part.
    Team* team = tLedTeam;
    if (team != nullptr && !team->masterInJob && parts > 1 && static_cast<std::uint32_t>(parts) <= kMaxParts) {
        team->RunJob(parts, body, context);
        return;
    }
    if (team != nullptr || threads <= 1 || parts == 1 || omp_in_parallel()) {
        for (int p = 0; p < parts; ++p)
            body(context, p);
        return;
    }
#pragma omp parallel num_threads(threads)
    {
        // A runtime that gives fewer threads than asked for still runs every part.
        int const count = omp_get_num_threads();
        for (int p = omp_get_thread_num(); p < parts; p += count)
            body(context, p);
    }
}

} // namespace Oxlume
