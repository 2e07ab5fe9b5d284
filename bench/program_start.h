#ifndef TIRVO_BENCH_PROGRAM_START_H
#define TIRVO_BENCH_PROGRAM_START_H

// Starts a program on a case for the benchmarks that time the whole program: the child runs in the
// case's folder with the case's prefix as its argument, its standard output and error both into a
// pipe whose read end the caller gets.

#include <sys/types.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace bench
{

inline pid_t StartProgram(std::string const& program, std::string const& dir, std::string const& prefix,
                          int& output)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("cannot make a pipe");
    pid_t const child = fork();
    if (child < 0)
        throw std::runtime_error("cannot run " + program);
    if (child == 0) {
        dup2(channel[1], 1);
        dup2(channel[1], 2);
        close(channel[0]);
        close(channel[1]);
        if (chdir(dir.c_str()) == 0)
            execl(program.c_str(), program.c_str(), prefix.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    output = channel[0];
    return child;
}

} // namespace bench

#endif
