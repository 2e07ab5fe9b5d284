#ifndef OXLUME_THREAD_TEAM_H
#define OXLUME_THREAD_TEAM_H

// The threads of the solver kernels.
//
// A solve runs inside one team (SolveTeam::Run): the calling thread runs the solve itself as the
// team's master, and the other members wait for the kernels' jobs. A job is a number of parts,
// fixed by the kernel from its length and the thread count alone; the members, the master
// included, claim the parts one at a time, so a member that the system has put aside leaves its
// unclaimed parts to whoever runs, and the result never depends on which member ran a part. Idle
// members spin for a few microseconds and then sleep until the next job, so that on a busy
// machine they give their time slices away; the master waits for a job's last part likewise.
//
// Outside a team (a kernel called on its own) a job opens a parallel region for itself.

#include <cstddef>
#include <functional>

namespace Oxlume {

// The number of processors this process may run on (at least one).
int AvailableProcessors();

// The thread count to use for a request of `requested` threads: at most the available
// processors, at least one.
int UsableThreadCount(int requested);

class SolveTeam {
public:
    // Runs master() on the calling thread with a team of `threads` members (the caller counted)
    // when `threads` is above one, else just calls it. An exception from master() stops the team
    // and is raised again on the calling thread once the team has ended.
    static void Run(int threads, std::function<void()> const& master);

    // Runs part(p) for every p in [0, parts): on the team when the calling thread leads one,
    // else on `threads` threads of a parallel region of its own (the parts one after another
    // when `threads` is one). part must not throw.
    template <class Part>
    static void ForEach(int parts, int threads, Part const& part)
    {
        Dispatch(parts, threads, &Call<Part>, const_cast<void*>(static_cast<void const*>(&part)));
    }

private:
    typedef void (*Body)(void*, int);
    template <class Part>
    static void Call(void* context, int p)
    {
        (*static_cast<Part const*>(context))(p);
    }
    static void Dispatch(int parts, int threads, Body body, void* context);
};

} // namespace Oxlume

#endif
