#ifndef OXLUME_FILE_KIND_H
#define OXLUME_FILE_KIND_H

// What stands in the place of a file that is not a regular file, for the messages that refuse it.

#include <sys/stat.h>

namespace Oxlume {

inline char const* KindOfFile(mode_t mode)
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

} // namespace Oxlume

#endif
