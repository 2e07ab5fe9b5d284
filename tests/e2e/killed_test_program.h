#ifndef TIRVO_TESTS_E2E_KILLED_TEST_PROGRAM_H
#define TIRVO_TESTS_E2E_KILLED_TEST_PROGRAM_H

// A test program killed in the middle of a run (a time-out, a fail-fast run) must leave no process
// behind: ExpectNothingOutlivesKilledTestProgram stands a copy of the test program in for it and
// kills it while its runs go on.

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace e2e
{

// A process as /proc shows it; its start time tells it from a later process given the same id.
struct ProcessEntry {
    pid_t Pid = 0, Parent = 0;
    char State = '?';
    unsigned long long Start = 0;
    std::string Name;
};

// The process `pid`; Pid 0 when there is none.
inline ProcessEntry ReadProcess(pid_t pid)
{
    ProcessEntry p;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) state parent ...", the start time the 22nd field; the name may hold spaces.
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return p;
    std::istringstream fields(stat.substr(close + 2));
    fields >> p.State >> p.Parent;
    std::string skip;
    for (int field = 5; field < 22; ++field)
        fields >> skip;
    fields >> p.Start;
    if (!fields)
        return p;
    p.Pid = pid;
    p.Name = stat.substr(open + 1, close - open - 1);
    return p;
}

// The processes below `root`: its children, theirs, and so on.
inline std::vector<ProcessEntry> Descendants(pid_t root)
{
    std::multimap<pid_t, ProcessEntry> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            const ProcessEntry p = pid > 0 ? ReadProcess(pid) : ProcessEntry();
            if (p.Pid != 0)
                children.emplace(p.Parent, p);
        }
        closedir(proc);
    }
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto range = children.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it) {
            found.push_back(it->second);
            parents.push_back(it->second.Pid);
        }
    }
    return found;
}

// Whether the process still runs: the same process (by its start time), not yet ended.
inline bool StillRuns(const ProcessEntry& p)
{
    const ProcessEntry now = ReadProcess(p.Pid);
    return now.Pid != 0 && now.Start == p.Start && now.State != 'Z' && now.State != 'X';
}

// Runs `testProgram` in a forked copy of this test program, which stands for a test program
// killed in the middle: once `runs` processes named "tirvo" run below it, it is killed. Every
// process it started must then end within 10 s; survivors fail the test and are killed.
inline void ExpectNothingOutlivesKilledTestProgram(const std::function<void()>& testProgram, std::size_t runs)
{
    const pid_t copy = fork();
    ASSERT_LE(0, copy);
    if (copy == 0) {
        testProgram();
        _exit(0);
    }
    std::vector<ProcessEntry> started;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        started = Descendants(copy);
        std::size_t running = 0;
        for (const ProcessEntry& p : started)
            running += p.Name == "tirvo" ? 1 : 0;
        if (running == runs)
            break;
    }
    kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
    std::size_t tirvos = 0;
    for (const ProcessEntry& p : started)
        tirvos += p.Name == "tirvo" ? 1 : 0;
    EXPECT_EQ(runs, tirvos) << "the runs did not start";

    std::vector<ProcessEntry> survivors = started;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !survivors.empty() && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        std::vector<ProcessEntry> still;
        for (const ProcessEntry& p : survivors)
            if (StillRuns(p))
                still.push_back(p);
        survivors.swap(still);
    }
    for (const ProcessEntry& p : survivors) {
        ADD_FAILURE() << "process " << p.Pid << " (" << p.Name << ") outlived its killed test program";
        kill(p.Pid, SIGKILL);
    }
}

} // namespace e2e

#endif
