#ifndef TIRVO_TESTS_E2E_SUPPORT_H
#define TIRVO_TESTS_E2E_SUPPORT_H

// Runs the real programs in a scratch directory, each run within a time limit, and collects what
// they printed.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/waveguide_case.h"

namespace e2e
{

// A scratch directory, removed with everything in it when the object goes.
class Scratch
{
public:
    Scratch()
    {
        char pattern[] = "/tmp/tirvo-e2e-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            throw std::runtime_error("cannot create a scratch directory");
        mDir = dir;
    }
    ~Scratch() { std::system(("rm -rf '" + mDir + "'").c_str()); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Dir() const { return mDir; }
    std::string Path(const std::string& name) const { return mDir + "/" + name; }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

private:
    std::string mDir;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path)
{
    return std::ifstream(path.c_str()).good();
}

// In a process that a test program starts, between its fork and its exec: the process gets `signal`
// when the test program ends before it (killed at a time-out, or by a fail-fast run), or at once
// when the test program `testProgram` has ended by now. The signal comes when the thread that forked
// the process ends: start runs from the thread that waits for them.
inline void DieWithTestProgram(pid_t testProgram, int signal = SIGKILL)
{
    if (prctl(PR_SET_PDEATHSIG, signal) != 0 || getppid() != testProgram)
        raise(signal);
}

namespace detail
{

// The guard of a run ends its whole process group, itself included.
inline void KillOwnGroup(int)
{
    kill(0, SIGKILL);
}

} // namespace detail

struct RunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// The longest a run of a program may take before it counts as hung. The longest run of the suite
// takes 3 s, and 35 s in the sanitizer build on a loaded machine; this leaves room for that build on
// a loaded two-core machine and stays below the test runner's own limit of a whole test. A test
// whose run needs longer gives its own limit.
const std::chrono::seconds kRunLimit(300);

// Runs the shell command `command` in the scratch directory, standard input empty and standard output
// and error going to the files `out` and `err` there. A run that has not ended within `limit` is
// killed, with every process it started, and fails the test; so is a run whose test program ends
// before it.
inline RunResult RunInScratch(const Scratch& dir, const std::string& command, const std::string& out,
                              const std::string& err, std::chrono::seconds limit = kRunLimit)
{
    RunResult r;
    const pid_t testProgram = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start: " << command;
        return r;
    }
    if (pid == 0) {
        // The run's guard: the leader of its own process group, so that a stop reaches the shell
        // and whatever the command started. When the test program ends first, the guard ends the
        // whole group; otherwise it ends as the shell did.
        setpgid(0, 0);
        struct sigaction end = {};
        end.sa_handler = detail::KillOwnGroup;
        if (sigaction(SIGTERM, &end, nullptr) != 0)
            _exit(126);
        DieWithTestProgram(testProgram, SIGTERM);
        const pid_t shell = fork();
        if (shell < 0)
            _exit(126);
        if (shell == 0) {
            const int in = open("/dev/null", O_RDONLY);
            if (chdir(dir.Dir().c_str()) != 0 || in < 0 || dup2(in, 0) < 0)
                _exit(126);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
                _exit(126);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int raw = 0;
        while (waitpid(shell, &raw, 0) != shell)
            if (errno != EINTR)
                _exit(126);
        if (WIFEXITED(raw))
            _exit(WEXITSTATUS(raw));
        signal(WTERMSIG(raw), SIG_DFL);
        raise(WTERMSIG(raw));
        _exit(128 + WTERMSIG(raw));
    }
    setpgid(pid, pid); // also here, so that the group exists whichever of the two runs first

    // A watch stops the run's whole group at the limit. The run's end is waited for without
    // collecting it, so that the group's id stays taken until the watch is over.
    std::mutex mutex;
    std::condition_variable wake;
    bool ended = false, timedOut = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!wake.wait_for(lock, limit, [&] { return ended; })) {
            timedOut = true;
            kill(-pid, SIGKILL);
        }
    });
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    wake.notify_one();
    watch.join();
    int raw = 0;
    const bool collected = waitpid(pid, &raw, 0) == pid;
    if (timedOut)
        ADD_FAILURE() << "stopped after " << limit.count() << " s, the time limit of a run (did it hang?): " << command;
    else if (collected && WIFEXITED(raw))
        r.Status = WEXITSTATUS(raw);
    r.Out = ReadFile(dir.Path(out));
    r.Err = ReadFile(dir.Path(err));
    return r;
}

// Runs `tirvo ARGS` with the scratch directory as working directory.
inline RunResult RunTirvo(const Scratch& dir, const std::string& args, std::chrono::seconds limit = kRunLimit)
{
    return RunInScratch(dir, "'" TIRVO_BINARY "' " + args, "tirvo.out", "tirvo.err", limit);
}

// Position of each text in `out`, searched one after the other; npos for the first missing one.
inline std::string MissingInSequence(const std::string& out, const std::vector<std::string>& texts)
{
    std::size_t at = 0;
    for (const std::string& t : texts) {
        const std::size_t found = out.find(t, at);
        if (found == std::string::npos)
            return t;
        at = found + t.size();
    }
    return "";
}

// What a refused run prints on standard output after its own lines.
const char* const kErrorBlock =
    "\n!!!!!!!!!!!! Check materials !!!!!!!!!!!!!\n\nTIRVO will not continue building.\n"
    "Please, check materials and start again...\n\n";

// The small guide of 2 x 1 x 2 cells, 10 mm long (24 tetrahedra: node i, j, k, i = 0..2, j = 0..1,
// k = 0..2, is 1 + i + 3j + 6k), at one frequency or swept over 9 and 10 GHz.
inline tirvo_tools::WaveguideCase SmallGuide(int order, bool sweep = false)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 1;
    c.nz = 2;
    c.L = 0.01;
    c.order = order;
    c.sweep = sweep;
    c.fStart = 9e9;
    c.fEnd = 10e9;
    c.fStep = 1e9;
    return c;
}

// The lines of a text, without their line breaks.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Number of lines of a text, which is the line a text appended to it starts on, less one.
inline int LineCount(const std::string& text)
{
    int lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    return lines;
}

// The line of a script on which `text` first stands.
inline int LineOf(const Scratch& dir, const std::string& script, const std::string& text)
{
    const std::string s = ReadFile(dir.Path(script));
    return LineCount(s.substr(0, s.find(text))) + 1;
}

// The moduli |S| of the scattering-parameter lines of a console block (port 0 first).
inline std::vector<double> Moduli(const std::string& block)
{
    std::vector<double> moduli;
    for (std::size_t at = block.find("dB) "); at != std::string::npos; at = block.find("dB) ", at + 1))
        moduli.push_back(std::strtod(block.c_str() + at + 4, nullptr));
    return moduli;
}

// One row of an S report file.
struct ReportRow {
    double Frequency, Db, Magnitude, Phase;
};

// The rows of an S report file; its comment lines ('#') are passed over.
inline std::vector<ReportRow> ReportRows(const std::string& path)
{
    std::vector<ReportRow> rows;
    for (const std::string& line : Lines(ReadFile(path))) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream values(line);
        ReportRow r;
        if (values >> r.Frequency >> r.Db >> r.Magnitude >> r.Phase)
            rows.push_back(r);
    }
    return rows;
}

// A refused run: status 1, the cause on standard error, the error block and no end banner.
inline void ExpectRefused(const RunResult& r, const std::string& cause)
{
    EXPECT_EQ(1, r.Status);
    EXPECT_NE(std::string::npos, r.Err.find(cause)) << "standard error: " << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find(kErrorBlock)) << "standard output: " << r.Out;
    EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
}

} // namespace e2e

#endif
