/*
 * Derives the install folder from the running program's own path and tests whether a file or
 * folder exists below it.
 */
#include "UT_InstallData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace
{
// The folder above the running program's, without a trailing slash.
bool
prefix(UT_WorkBuffer &out)
{
    char self[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return false;
    self[n] = '\0';
    int slashes = 0;
    // Cuts at the second slash from the end: /opt/x/bin/prog gives /opt/x, and /bin/prog gives /.
    for (ssize_t i = n - 1; i >= 0; --i)
        if (self[i] == '/' && ++slashes == 2)
        {
            self[i] = '\0';
            out.strcpy(i == 0 ? "/" : self);
            return true;
        }
    return false;
}
} // namespace

bool
UT_InstallData::findFile(const char *relative, UT_WorkBuffer &path)
{
    UT_WorkBuffer dir;
    if (!relative || !prefix(dir))
        return false;
    // path is overwritten even when the test below fails.
    path.sprintf("%s/share/corvane/%s", dir.buffer(), relative);
    struct stat st;
    return ::stat(path.buffer(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.buffer(), R_OK) == 0;
}

bool
UT_InstallData::findDir(const char *relative, UT_WorkBuffer &path)
{
    UT_WorkBuffer dir;
    if (!relative || !prefix(dir))
        return false;
    path.sprintf("%s/%s", dir.buffer(), relative);
    struct stat st;
    return ::stat(path.buffer(), &st) == 0 && S_ISDIR(st.st_mode);
}
