/*
 * Creates one directory, or a whole path level by level from the top, counting a directory that
 * already exists as success.
 */
#include "UT_MakeDirectory.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

bool
isDirectory(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool
makeDirectory(const char *path, mode_t mode)
{
    if (!path)
        return false;
    struct stat st;
    if (::stat(path, &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (::mkdir(path, mode) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // Someone else may have made it meanwhile.
    if (isDirectory(path))
        return true;
    // The stat in isDirectory may have changed errno, so the reason is stored afterwards.
    errno = ENOTDIR;
    return false;
}

bool
CorvaneMakeDirectory(const char *path, mode_t mode)
{
    if (!path)
        return false;
    std::string buf(path);
    // Starting at 1 skips a leading slash; for a/b/c the loop makes a, then a/b, and the last call
    // makes a/b/c.
    for (size_t i = 1; i < buf.size(); ++i)
    {
        if (buf[i] != '/')
            continue;
        buf[i] = '\0';
        bool ok = makeDirectory(buf.c_str(), mode);
        buf[i] = '/';
        if (!ok)
            return false;
    }
    return makeDirectory(buf.c_str(), mode);
}
