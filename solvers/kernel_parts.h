#ifndef OXLUME_KERNEL_PARTS_H
#define OXLUME_KERNEL_PARTS_H

// How the solver kernels cut their work into parts and run them (used by the kernels' source
// files only).

#include <algorithm>
#include <cstddef>
#include <vector>

#include "solvers/thread_team.h"

namespace Oxlume {
namespace kernel_parts {

// Below these sizes threads cannot pay on this kind of machine: waking the team and waiting for
// its slowest member costs more than the work saves, so the work stays on the calling thread
// (decided by the size alone, never by load, so that the results stay repeatable). Measured with
// bench_thread_crossover on an 8-core machine at a load average of about 10: the fused vector pass
// of an iteration gains from 8 threads from about 8,000 to 16,000 entries on, a product from about
// 55,000 stored entries on (both vary with the load).
std::size_t const kParallelLength = 16384;
std::size_t const kParallelEntries = 65536;

// The thresholds in force: the ones above, unless a benchmark that measures the crossover has set
// others (before any kernel runs).
struct Thresholds {
    std::size_t length = kParallelLength;
    std::size_t entries = kParallelEntries;
};
inline Thresholds& CurrentThresholds()
{
    static Thresholds thresholds;
    return thresholds;
}

// Parts per thread of a kernel on several threads. The members claim parts as they come, so with
// a few parts each, a member that the system puts aside holds up only a small part of the work
// while the others take over the rest.
int const kPartsPerThread = 4;

// The number of parts of a kernel on `threads` threads: one on one thread.
inline int PartCount(int threads)
{
    return threads <= 1 ? 1 : threads * kPartsPerThread;
}

// First index of part p when [0, n) is cut into `parts` contiguous parts whose lengths differ by
// at most one.
inline std::size_t PartBegin(std::size_t n, int parts, int p)
{
    std::size_t const count = static_cast<std::size_t>(parts);
    std::size_t const index = static_cast<std::size_t>(p);
    return n / count * index + std::min(index, n % count);
}

// Runs body(p) for p in [0, parts): on the threads when `threaded`, else one part after the
// other on the calling thread. The body must not throw.
template <class Body>
void RunParts(int parts, int threads, bool threaded, Body const& body)
{
    if (!threaded || parts == 1 || threads <= 1) {
        for (int p = 0; p < parts; ++p)
            body(p);
        return;
    }
    SolveTeam::ForEach(parts, threads, body);
}

// Runs body(begin, end, part) for every part of [0, n), one part per thread; a range shorter than
// kParallelLength stays on the calling thread, which runs the same parts in order.
template <class Body>
void ForEachPart(std::size_t n, int threads, Body const& body)
{
    int const parts = PartCount(threads);
    RunParts(parts, threads, n >= CurrentThresholds().length,
             [&](int p) { body(PartBegin(n, parts, p), PartBegin(n, parts, p + 1), p); });
}

// One slot per part on its own cache line.
template <class T>
struct alignas(64) PartSlot {
    T value;
};

// The sum over [0, n): part(begin, end) sums one part in index order, and the part sums are
// added in part order with add(total, partSum).
template <class T, class Part, class Add>
T SumOfParts(std::size_t n, int threads, Part const& part, Add const& add)
{
    int const parts = PartCount(threads);
    std::vector<PartSlot<T> > partial(static_cast<std::size_t>(parts));
    ForEachPart(n, threads, [&](std::size_t begin, std::size_t end, int p) { partial[p].value = part(begin, end); });
    T total = partial[0].value;
    for (int p = 1; p < parts; ++p)
        add(total, partial[p].value);
    return total;
}

template <class T, class Part>
T SumOfParts(std::size_t n, int threads, Part const& part)
{
    return SumOfParts<T>(n, threads, part, [](T& total, T const& value) { total += value; });
}

} // namespace kernel_parts
} // namespace Oxlume

#endif
