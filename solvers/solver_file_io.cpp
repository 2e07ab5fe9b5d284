/*
 * Encodes doubles as eight little-endian bytes, builds errors that name the file, and opens, reads
 * and writes files by descriptor. OpenRegularFile checks the file's kind before and after a
 * non-blocking open and hands any non-regular file to RefuseNonRegularFile; ReadFully and
 * WriteFully then loop over partial transfers and interrupted calls.
 */
#include "solvers/solver_file_io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_kind.h"

namespace Oxlume {
namespace SolverFiles {

// Emits the lowest byte of the bit pattern first, so the output is the same on any host.
void PutDouble(std::string& buffer, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        buffer.push_back(static_cast<char>((bits >> (8 * k)) & 0xFFu));
}

// Shifts the bytes in from last to first, so bytes[0] lands lowest, undoing PutDouble; eight bytes
// must be readable.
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

// Returns only for a regular file; a directory gets its own message, and other kinds are named by
// KindOfFile.
void RefuseNonRegularFile(char const* name, mode_t mode, char const* action)
{
    if (S_ISREG(mode))
        return;
    if (S_ISDIR(mode))
        throw DirectoryError(name, action);
    throw std::runtime_error(std::string("\"") + name + "\" is " + KindOfFile(mode) + ", not a regular file: it can't be " +
                             action);
}

int OpenRegularFile(char const* name, bool forWriting, bool failureIsMissing)
{
    char const* const action = forWriting ? "written" : "read";
    char const* const failure = forWriting ? "cannot open for writing" : "cannot open";
    struct stat status;
    // stat follows links, so a link to no file fails with ENOENT and counts as missing; for
    // writing, ENOENT goes on to the open, which creates the file.
    if (stat(name, &status) == 0)
        RefuseNonRegularFile(name, status.st_mode, action);
    else if (!forWriting && (errno == ENOENT || failureIsMissing))
        return -1;
    else if (errno != ENOENT)
        ThrowFileError(failure, name);
    int const flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    int descriptor;
    // O_NONBLOCK keeps the open of a named pipe from waiting for its other end; an open
    // interrupted by a signal is retried.
    do
        descriptor = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (!forWriting && (errno == ENOENT || failureIsMissing))
            return -1;
        ThrowFileError(failure, name);
    }
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        ThrowFileError(failure, name);
    }
    // Closed before the error is thrown, so a refused file leaves no descriptor open.
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        RefuseNonRegularFile(name, status.st_mode, action);
    }
    return descriptor;
}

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

// Loops over partial writes until all size bytes are out, retrying interrupted calls; any other
// failure returns false.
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
