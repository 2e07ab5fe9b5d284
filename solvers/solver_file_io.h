#ifndef OXLUME_SOLVER_FILE_IO_H
#define OXLUME_SOLVER_FILE_IO_H

// What the files of the solvers share (the exchange files of an external solver and the restart
// file): little-endian encoding, errors that name the file, and files opened by descriptor, so that
// nothing but a regular file is opened and no open, read or write waits on a named pipe or a device.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace Oxlume {
namespace SolverFiles {

// Little-endian encoding, whatever the host's byte order.
void PutDouble(std::string& buffer, double value);
double GetDouble(unsigned char const* bytes);

[[noreturn]] void ThrowFileError(std::string const& action, char const* fileName);

// The error of a directory in the place of the file `name`: `action` is "read" or "written".
std::runtime_error DirectoryError(char const* name, char const* action);

// Anything but a regular file in the place of the file `name` is an error naming it: a named pipe
// or a device would hold the run (an open or a read that waits for a writer, a write that waits for
// a reader) or swallow the values. `action` is "read" or "written".
void RefuseNonRegularFile(char const* name, mode_t mode, char const* action);

// The file `name` opened for reading or, truncated or created, for writing; -1 for a missing file
// to read (a link that leads to no file counts as missing, as its target is what a write makes) and,
// when `failureIsMissing`, for any file to read that cannot be opened. Anything but a regular file
// is an error naming it, and so is, but for those, a file that cannot be opened. The type of the
// file is looked at before it is opened, and the open itself never waits (a named pipe put in its
// place between the two is found on the open descriptor), so that nothing blocks.
int OpenRegularFile(char const* name, bool forWriting, bool failureIsMissing = false);

// Closes a file descriptor on every way out; Close reports a failed close.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : mDescriptor(descriptor) {}
    ~FileDescriptor()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    int Get() const { return mDescriptor; }
    bool Close()
    {
        int const descriptor = mDescriptor;
        mDescriptor = -1;
        return close(descriptor) == 0;
    }

private:
    int mDescriptor;
};

// Reads up to `size` bytes; the number read, short only at the end of the file; -1 for a failed read.
long long ReadFully(int descriptor, unsigned char* data, std::size_t size);

bool WriteFully(int descriptor, char const* data, std::size_t size);

} // namespace SolverFiles
} // namespace Oxlume

#endif
