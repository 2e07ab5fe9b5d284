#include "solvers/solver_file_io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Oxlume {
namespace SolverFiles {

namespace {

// What is in the place of a file that is not a regular file, for a message.
char const* KindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not a regular file";
}

} // namespace

void PutDouble(std::string& buffer, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        buffer.push_back(static_cast<char>((bits >> (8 * k)) & 0xFFu));
}

double GetDouble(unsigned char const* bytes)
{
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | bytes[k];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

[[noreturn]] void ThrowFileError(std::string const& action, char const* fileName)
{
    throw std::runtime_error(action + " \"" + fileName + "\"");
}

// The error of a directory in the place of the file `name`: `action` is "read" or "written".
std::runtime_error DirectoryError(char const* name, char const* action)
{
    return std::runtime_error(std::string("\"") + name + "\" is a directory, not a file: it can't be " + action);
}

// Anything but a regular file in the place of the restart file is an error naming it: a named pipe
// or a device would hold the run (an open or a read that waits for a writer, a write that waits for
// a reader) or swallow the values. `action` is "read" or "written".
void RefuseNonRegularFile(char const* name, mode_t mode, char const* action)
{
    if (S_ISREG(mode))
        return;
    if (S_ISDIR(mode))
        throw DirectoryError(name, action);
    throw std::runtime_error(std::string("\"") + name + "\" is " + KindOfFile(mode) + ", not a regular file: it can't be " +
                             action);
}

// The restart file opened for reading or, truncated or created, for writing; -1 for a missing file
// to read (a link that leads to no file counts as missing, as its target is what a write makes). The
// type of the file is looked at before it is opened, and the open itself never waits (a named pipe
// put in its place between the two is found on the open descriptor), so that nothing blocks.
int OpenRestartFile(char const* name, bool forWriting)
{
    char const* const action = forWriting ? "written" : "read";
    char const* const failure = forWriting ? "cannot open for writing" : "cannot open";
    struct stat status;
    if (stat(name, &status) == 0)
        RefuseNonRegularFile(name, status.st_mode, action);
    else if (errno != ENOENT)
        ThrowFileError(failure, name);
    else if (!forWriting)
        return -1;
    int const flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    int descriptor;
    do
        descriptor = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (!forWriting && errno == ENOENT)
            return -1;
        ThrowFileError(failure, name);
    }
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        ThrowFileError(failure, name);
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        RefuseNonRegularFile(name, status.st_mode, action);
    }
    return descriptor;
}

// Reads up to `size` bytes; the number read, short only at the end of the file; -1 for a failed read.
long long ReadFully(int descriptor, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t const got = read(descriptor, data + done, size - done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool WriteFully(int descriptor, char const* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t const put = write(descriptor, data + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace SolverFiles
} // namespace Oxlume
