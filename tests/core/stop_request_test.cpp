// An open through OpenUnlessStopped does not start once a stop is requested: the file is neither
// created, nor truncated, nor opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/stop_request.h"

namespace {

std::string Content(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StopRequest, NoOpenStartsOnceAStopIsRequested)
{
    char pattern[] = "/tmp/tirvo-stop-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    struct Case {
        const char* Name;
        int Flags;
        bool Existing;
    } const cases[] = {
        {"script.dat", O_RDONLY, true},
        {"S11.dat", O_WRONLY | O_CREAT | O_TRUNC, true}, // a report file written anew
        {"S12.dat", O_WRONLY | O_CREAT | O_APPEND, true}, // a report file added to
        {"case.kempet.res", O_WRONLY | O_CREAT | O_TRUNC, false}, // a results file not there yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "/" + c.Name;
        const bool existing = c.Existing;
        if (existing)
            std::ofstream(path.c_str()) << "earlier\n";
        for (const int signal : {SIGINT, SIGTERM}) {
            Oxlume::SetStopSignal(signal);
            errno = 0;
            EXPECT_EQ(-1, Oxlume::OpenUnlessStopped(path.c_str(), c.Flags));
            EXPECT_EQ(EINTR, errno);
            Oxlume::SetStopSignal(0);
            struct stat status;
            EXPECT_EQ(existing, stat(path.c_str(), &status) == 0);
            if (existing) {
                EXPECT_EQ("earlier\n", Content(path));
            }
        }
        // Without a request the same open succeeds.
        const int descriptor = Oxlume::OpenUnlessStopped(path.c_str(), c.Flags);
        EXPECT_LE(0, descriptor);
        close(descriptor);
    }
    // A name that no open takes fails as open(2) fails it.
    errno = 0;
    EXPECT_EQ(-1, Oxlume::OpenUnlessStopped(std::string(PATH_MAX, 'a').c_str(), O_RDONLY));
    EXPECT_EQ(ENAMETOOLONG, errno);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
