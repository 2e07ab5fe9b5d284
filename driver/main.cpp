#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>

#include <boost/shared_ptr.hpp>

#include <unistd.h>

#include "core/stop_request.h"
#include "driver/kernel.h"
#include "output/output.h"

namespace
{

// How long each line of a stop may wait for room in standard output or standard error: a pipe that
// its reader empties takes it in time; one that no one reads gets nothing, and the run ends all the
// same.
constexpr int kStopLineWait = 250;

} // namespace

// Program entry: runs the case named by the first argument. A run that fails prints the fixed
// error block on standard output, the cause on standard error, and ends with status 1. A run
// stopped by SIGINT or SIGTERM, or by a pipe whose reader has gone (SIGPIPE: a standard output read
// by `head`, a pager that was quit), stops at its next safe point, or where a wait on a file ended
// (standard output or error included), closes the results file (when it was opened), says so on
// standard error (and whether the file could be finished) and ends with status 128 + signal.
int main(int argc, char** argv)
{
    Oxlume::InstallStopHandlers();
    // Ended after the last line is written: it gives the streams their flags back.
    Oxlume::StopEndsWaitsOnStandardStreams const stopEndsWaitsOnStreams;
    std::cout << "TIRVO analysis started..." << std::endl << std::endl;
    boost::shared_ptr<Oxlume::Kernel> kernel;
    std::string cause;
    int stopSignal = 0;
    try {
        if (argc < 2)
            throw std::invalid_argument("data file needed");
        kernel.reset(new Oxlume::Kernel());
        kernel->Execute(argv[1]);
        Oxlume::StopIfRequested("after the last statement");
        // Releasing the kernel closes the results file.
        kernel.reset();
        std::cout << std::endl << "TIRVO analysis finished." << std::endl;
        return 0;
    } catch (const Oxlume::StopRequest& e) {
        stopSignal = e.Signal();
        cause = e.what();
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "unknown error";
    }
    const std::string place = kernel ? std::string(kernel->FailedStatementPlace) : std::string();
    // The results file is opened once the script is; a run stopped before (while opening either)
    // has no results file to close.
    const bool resultsOpened = kernel && kernel->OutputPtr;
    // The results file is closed here rather than as the kernel is released, so that the line of a
    // stop can say whether it could be finished: after a stop, an end that would wait on a named pipe
    // whose reader does not read is not written.
    bool resultsComplete = true;
    std::string closeFailure;
    if (resultsOpened) {
        try {
            kernel->OutputPtr->Close();
        } catch (const std::exception& e) {
            closeFailure = e.what();
        }
        resultsComplete = kernel->OutputPtr->Complete();
    }
    kernel.reset();
    // A failure while the stop was under way (an interrupted external solver) is the stop too.
    if (!stopSignal && Oxlume::StopSignal()) {
        stopSignal = Oxlume::StopSignal();
        cause = Oxlume::StopRequest(stopSignal, "(" + cause + ")").what();
    }
    if (stopSignal) {
        // A write to standard output that the signal interrupted (a full pipe) leaves its error
        // state behind; the lines of the stop are written all the same, after what the stream still
        // buffers. Where standard output or error is a pipe that no one reads, the stop made it
        // nonblocking: what would wait there is given up, and the run ends.
        std::clearerr(stdout);
        std::cout.clear();
        std::cout.flush();
        std::fflush(stdout);
        Oxlume::WriteWithin(STDOUT_FILENO, "\nTIRVO analysis stopped.\n", kStopLineWait);
        std::cerr.flush();
        Oxlume::WriteWithin(STDERR_FILENO,
                            "TIRVO " + cause +
                                (!resultsOpened     ? "; the results file was not opened, and nothing was written to it.\n"
                                 : resultsComplete ? "; the results file is closed and holds what was written before.\n"
                                                   : "; the results file is closed but could not be finished.\n"),
                            kStopLineWait);
        return 128 + stopSignal;
    }
    if (!closeFailure.empty())
        std::cerr << closeFailure << std::endl;
    std::cout << std::endl
              << "!!!!!!!!!!!! Check materials !!!!!!!!!!!!!" << std::endl
              << std::endl
              << "TIRVO will not continue building." << std::endl
              << "Please, check materials and start again..." << std::endl
              << std::endl;
    std::cerr << cause << std::endl;
    // Most causes name their statement but not always where it stands; say it where they don't.
    if (!place.empty() && cause.find(place) == std::string::npos)
        std::cerr << "The statement that failed is in " << place << "." << std::endl;
    return 1;
}
