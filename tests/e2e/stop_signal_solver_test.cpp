// The external solver, run in a process group of its own, and the signals that stop a run while it
// runs: nothing of the solver outlives the program, however the program ends.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/stop_signal_support.h"
#include "tools/waveguide_case.h"

namespace
{

using stop_signal::ExitStatus;
using stop_signal::kHung;
using stop_signal::kHungMessage;
using stop_signal::kStopLimit;
using stop_signal::ReadToTheEnd;
using stop_signal::Start;
using stop_signal::WaitForEnd;
using stop_signal::WaitUntil;

// The process group of the external solver that the run `run` started, once the solver sleeps: a
// process named sleep, in the process group of a child of the run, waits in its sleep, as /proc shows
// it; 0 until then.
pid_t SleepingSolverGroup(pid_t run)
{
    struct Process {
        pid_t Pid, Parent, Group;
        std::string Name;
    };
    std::vector<Process> all;
    if (DIR* const proc = opendir("/proc")) {
        while (const dirent* const entry = readdir(proc)) {
            if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
                continue;
            // "PID (NAME) STATE PARENT GROUP ...", where the name may hold blanks and parentheses.
            const std::string stat = e2e::ReadFile(std::string("/proc/") + entry->d_name + "/stat");
            const std::size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open)
                continue;
            std::istringstream rest(stat.substr(close + 1));
            std::string state;
            Process p{static_cast<pid_t>(std::atol(entry->d_name)), 0, 0, stat.substr(open + 1, close - open - 1)};
            if (rest >> state >> p.Parent >> p.Group)
                all.push_back(p);
        }
        closedir(proc);
    }
    for (const Process& child : all) {
        if (child.Parent != run)
            continue;
        for (const Process& p : all) {
            if (p.Group != child.Group || p.Name != "sleep")
                continue;
            std::istringstream fields(e2e::ReadFile("/proc/" + std::to_string(p.Pid) + "/syscall"));
            long number = -1;
            if (fields >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep))
                return child.Group;
        }
    }
    return 0;
}

// The small guide of the case "guide", solved by the external solver whose shell script is `solver`.
void WriteSolverCase(const e2e::Scratch& dir, const std::string& solver)
{
    tirvo_tools::WaveguideCase guide = e2e::SmallGuide(1);
    guide.solver = "External_solver";
    tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
    dir.Write("guide-4.dat", "sh solve.sh\n");
    dir.Write("solve.sh", solver);
}

// A second signal while the external solver ran ended the program, but the solver's shell and the
// solver went on under init and wrote their solution later; a SIGINT after a SIGTERM was taken for a
// first stop. The solver runs in a process group of its own, which a second signal of either kind
// ends with the program; a first SIGINT is passed on to the solver, as a Ctrl-C in a terminal
// reaches it, and a solver that it ends stops the run. A hangup ends the solver's group and the
// program, also a solver that ignores hangups; a quit is passed on to the solver, and the program
// waits for it (here the solver's shell takes it, ends its sleep and reports no solution). The
// solver here is a shell script whose sleep, like the shell and the run, holds the life line: the
// line's end shows that nothing of the run is left; a member of the solver's group that ignored the
// SIGINT (started in the background) outlived the run that the SIGINT stopped, and is now ended as
// the solver's shell ends. Standard output and standard error are pipes that the test shares: the
// first stop makes them nonblocking, and they have their blocking back however the program ends.
TEST(StopSignal, ASecondSignalEndsTheExternalSolverWithTheProgram)
{
    if (!e2e::Exists("/proc/self/syscall"))
        GTEST_SKIP() << "/proc/PID/syscall is not available to see the solver sleep";
    const std::string noSolution = "the external solver did not report a solution (\"IsSolved.dat\" held 0 instead of 1)";
    struct Case {
        int First, Second;  // no second signal: 0
        const char* Solver; // the solver's script
        int EndSignal;      // the signal that ends the program, or 0 when it exits
        int Exit;           // the exit status, when it exits
        std::string Err;    // what standard error holds, when it exits
    } const cases[] = {
        {SIGTERM, SIGTERM, "sleep 90\necho 1 > IsSolved.dat\n", SIGTERM, 0, ""},
        {SIGTERM, SIGINT, "sleep 90\necho 1 > IsSolved.dat\n", SIGINT, 0, ""},
        {SIGINT, SIGTERM, "trap '' INT\nsleep 90\necho 1 > IsSolved.dat\n", SIGTERM, 0, ""},
        {SIGINT, 0, "sleep 90\necho 1 > IsSolved.dat\n", 0, 128 + SIGINT,
         "TIRVO stopped by SIGINT (Solve: " + noSolution +
             "); the results file is closed and holds what was written before.\n"},
        {SIGINT, 0, "(trap '' INT; exec sleep 60) &\nsleep 90\necho 1 > IsSolved.dat\n", 0, 128 + SIGINT,
         "TIRVO stopped by SIGINT (Solve: " + noSolution +
             "); the results file is closed and holds what was written before.\n"},
        {SIGHUP, 0, "trap '' HUP\nsleep 90\necho 1 > IsSolved.dat\n", SIGHUP, 0, ""},
        {SIGINT, SIGHUP, "trap '' INT HUP\nsleep 90\necho 1 > IsSolved.dat\n", SIGHUP, 0, ""},
        // The shell takes the quit in its wait (its sleep, started in the background, ignores it).
        {SIGQUIT, 0,
         "trap 'echo quit > quit.dat; kill $sleeper' QUIT\nsleep 90 & sleeper=$!\nwait $sleeper\n"
         "wait $sleeper\n",
         0, 1, noSolution},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + " then " + std::to_string(c.Second) + ", solver: " + c.Solver);
        e2e::Scratch dir;
        WriteSolverCase(dir, c.Solver);
        int life[2], output[2], errors[2];
        ASSERT_EQ(0, pipe(life));
        fcntl(life[0], F_SETFD, FD_CLOEXEC);
        ASSERT_EQ(0, pipe2(output, O_CLOEXEC));
        ASSERT_EQ(0, pipe2(errors, O_CLOEXEC));
        const pid_t pid = Start(dir, "guide", {}, output[1], errors[1], life[1]);
        close(life[1]);
        const auto closeAll = [&] {
            for (const int descriptor : {life[0], output[0], output[1], errors[0], errors[1]})
                close(descriptor);
        };
        // The signals go once the solver sleeps, its trap set: a signal that comes while its shell
        // starts the sleep waits in the shell until the sleep has ended.
        pid_t group = 0;
        const bool sleeps = WaitUntil(pid, [&] { return (group = SleepingSolverGroup(pid)) != 0; });
        if (!sleeps)
            closeAll();
        ASSERT_TRUE(sleeps) << "the solver did not start";

        const auto nonblocking = [](int descriptor) { return (fcntl(descriptor, F_GETFL) & O_NONBLOCK) != 0; };
        ASSERT_FALSE(nonblocking(output[1]) || nonblocking(errors[1])) << "a stream nonblocking before the stop";
        ASSERT_EQ(0, kill(pid, c.First));
        if (c.Second) {
            // The second goes once the run has recorded the first as its stop, which then makes the
            // shared standard output and error nonblocking. Its being no longer pending is not
            // enough: a second signal that comes while the first one's handler has not yet recorded
            // it would be recorded as the stop itself.
            ASSERT_TRUE(WaitUntil(pid, [&] { return nonblocking(output[1]) && nonblocking(errors[1]); }));
            ASSERT_EQ(0, kill(pid, c.Second));
        }
        const int status = WaitForEnd(pid);
        if (status == kHung)
            closeAll();
        ASSERT_NE(kHung, status) << kHungMessage;
        std::string rest;
        const bool solverEnded = ReadToTheEnd(life[0], rest, kStopLimit);
        // What is left of the solver is ended here, as it holds standard error open too.
        if (!solverEnded)
            kill(-group, SIGKILL);
        const bool outputBlocks = !nonblocking(output[1]), errorsBlock = !nonblocking(errors[1]);
        close(errors[1]);
        std::string err;
        ReadToTheEnd(errors[0], err, kStopLimit);
        closeAll();
        if (c.EndSignal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.EndSignal) << "wait status " << status;
        } else {
            EXPECT_EQ(c.Exit, ExitStatus(status));
            EXPECT_NE(std::string::npos, err.find(c.Err)) << err;
        }
        EXPECT_TRUE(outputBlocks) << "the run left its standard output nonblocking";
        EXPECT_TRUE(errorsBlock) << "the run left its standard error nonblocking";
        EXPECT_EQ(c.First == SIGQUIT ? "quit\n" : "", e2e::ReadFile(dir.Path("quit.dat")));
        EXPECT_EQ(std::string::npos, e2e::ReadFile(dir.Path("IsSolved.dat")).find('1'));
        EXPECT_FALSE(e2e::Exists(dir.Path("Vector_x.dat")));
        EXPECT_TRUE(solverEnded) << "the solver outlived the run";
    }
}

// A solver that ends and leaves a member of its group running (started in the background) left it
// running after the program, holding what it shared with the program (here the life line; a pipe
// that the program's output goes to would not end either): it is ended as the solver ends, whether
// the solve gave a solution or not, also in a run started with SIGCHLD ignored (where the system
// would collect the solver as it ends, and the wait for its end would fail).
TEST(StopSignal, NothingOfTheExternalSolverOutlivesARunThatEnds)
{
    struct Case {
        const char* Name;
        std::string Solver; // the solver's script
        int Exit;
        std::vector<int> Ignored; // the signals the run is started with ignored
    } const cases[] = {
        {"a solution", "sleep 60 & echo $! > left.dat\n'" TIRVO_DIRECT_SOLVER "'\n", 0, {}},
        {"no solution", "sleep 60 & echo $! > left.dat\necho 0 > IsSolved.dat\n", 1, {}},
        {"a solution, SIGCHLD ignored", "sleep 60 & echo $! > left.dat\n'" TIRVO_DIRECT_SOLVER "'\n", 0, {SIGCHLD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        WriteSolverCase(dir, c.Solver);
        int life[2];
        ASSERT_EQ(0, pipe(life));
        fcntl(life[0], F_SETFD, FD_CLOEXEC);
        const pid_t pid = Start(dir, "guide", c.Ignored, -1, -1, life[1]);
        close(life[1]);
        const int status = WaitForEnd(pid);
        if (status == kHung)
            close(life[0]);
        ASSERT_NE(kHung, status) << kHungMessage;
        EXPECT_EQ(c.Exit, ExitStatus(status)) << e2e::ReadFile(dir.Path("tirvo.err"));
        std::string rest;
        const bool solverEnded = ReadToTheEnd(life[0], rest, kStopLimit);
        close(life[0]);
        EXPECT_TRUE(solverEnded) << "the solver's background member outlived the run";
        // A survivor holds the life line, and so its process id.
        const pid_t left = static_cast<pid_t>(std::atol(e2e::ReadFile(dir.Path("left.dat")).c_str()));
        if (!solverEnded && left > 0)
            kill(left, SIGKILL);
    }
}

} // namespace
