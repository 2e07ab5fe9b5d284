#include "driver/input.h"

#include <stdexcept>
#include <streambuf>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_kind.h"
#include "core/stop_request.h"
#include "driver/input_c_parser.h"

namespace Oxlume
{

// The characters of a script, read from its file descriptor, which it closes. A stop request ends a
// read that waits (a named pipe whose writer holds it open without writing), and the read of more of
// a script that is never done (a named pipe fed without end, a long stretch without a statement,
// where the next safe point would never come): the read fails, and the scanner takes the failure
// for the stop.
class ScriptBuffer : public std::streambuf
{
public:
    explicit ScriptBuffer(int descriptor) : mDescriptor(descriptor), mStopEndsWaits(descriptor) {}
    // The descriptor is closed before the watch ends.
    ~ScriptBuffer() override { close(mDescriptor); }
    ScriptBuffer(const ScriptBuffer&) = delete;
    ScriptBuffer& operator=(const ScriptBuffer&) = delete;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        ssize_t const got = ReadUnlessStopped(mDescriptor, mBlock, sizeof mBlock);
        // The stream takes an exception from its buffer as a failed read (its bad state). The end
        // of the script is still an end after a stop: the run stops at its next safe point.
        if (got < 0 || (got > 0 && StopSignal()))
            throw std::ios_base::failure("error reading the file");
        if (got == 0)
            return traits_type::eof();
        setg(mBlock, mBlock, mBlock + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int mDescriptor;
    StopEndsWaitsOn mStopEndsWaits;
    char mBlock[8192];
};

namespace
{

// Whether a character device is the null device, which reads as an empty script.
bool IsNullDevice(struct stat const& status)
{
    struct stat null;
    return stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == status.st_rdev;
}

// What stands in the place of a script that no script can be read from, for a message; null for a
// regular file, a named pipe, a directory (which fails its first read) and the null device (an
// empty script). Any other device is read without end (/dev/zero, /dev/urandom) or waits for
// input that is no script (a terminal).
char const* NoScriptFile(struct stat const& status)
{
    mode_t const mode = status.st_mode;
    if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISDIR(mode) || (S_ISCHR(mode) && IsNullDevice(status)))
        return nullptr;
    return KindOfFile(mode);
}

[[noreturn]] void RefuseNoScriptFile(const String& file_name, char const* kind)
{
    String message;
    message << "error opening data file: \"" << file_name << "\" is " << kind
            << ", not a regular file or a named pipe: it can't be read as a script";
    throw std::invalid_argument(message);
}

} // namespace

Input::Input(const String& file_name) : mFileName(file_name)
{
    // A device in the script's place is refused before it is opened (an open may act on a device),
    // and again on the open descriptor, should one have been put there in between.
    struct stat status;
    if (stat(file_name.c_str(), &status) == 0)
        if (char const* const kind = NoScriptFile(status))
            RefuseNoScriptFile(file_name, kind);
    // Opened by descriptor so that a stop request ends an open that waits (a named pipe that no one
    // writes in the script's place), or keeps it from starting.
    const int descriptor = OpenUnlessStopped(file_name.c_str(), O_RDONLY);
    if (descriptor >= 0 && fstat(descriptor, &status) == 0)
        if (char const* const kind = NoScriptFile(status)) {
            close(descriptor);
            RefuseNoScriptFile(file_name, kind);
        }
    if (descriptor >= 0) {
        mBuffer.reset(new ScriptBuffer(descriptor));
        mStream.reset(new std::istream(mBuffer.get()));
        // A path that opens but can't be read (a directory) fails its first read; reading ahead
        // here reports it as a file that can't be opened, before anything has been run or written,
        // rather than as a fatal scanner error in the middle of the run.
        mStream->peek();
        if (mStream->bad())
            mStream->setstate(std::ios::failbit);
        else
            mStream->clear();
    }
    if (!mStream || !mStream->good()) {
        bool const opened = mStream != nullptr;
        mStream.reset();
        mBuffer.reset();
        // An open that a stop kept from starting or ended as it waited (a named pipe that no one
        // writes), or a first read that a stop ended as it waited, is where the run stopped.
        if (int const signal = StopSignal())
            throw StopRequest(signal, std::string(opened ? "while reading" : "while opening") + " the script \"" +
                                          std::string(file_name) + "\"");
        String message;
        message << "error opening data file: " << file_name;
        throw std::invalid_argument(message);
    }
}

Input::~Input() {}

void Input::Read(Kernel*) {}

void VyxInput::Read(Kernel* kernel)
{
    InputCParser parser(kernel, mStream.get(), nullptr);
    parser.Scanner.ScriptName = mFileName;
    parser.yyparse();
}

} // namespace Oxlume
