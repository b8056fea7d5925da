/*
 * Builds a lock file path in a per-user directory, which is made when missing and then checked for
 * type, owner and write permission. The one buffer carries either the path or the reason for a
 * refusal, so callers must look at the result first.
 */
#include "TIL_TileTivro.h"

#include "UT_WorkBuffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char *
envText(const char *name)
{
    const char *v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v ? v : nullptr;
}
} // namespace

bool
TIL_TileTivro::getLockDirectory(UT_WorkBuffer &dir)
{
    std::string path;
    if (const char *run = envText("XDG_RUNTIME_DIR"))
        path = std::string(run) + "/corvane";
    else
    {
        const char *tmp = envText("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/corvane-" + std::to_string(unsigned(::geteuid()));
    }
    // EEXIST is no failure here: the checks below decide about a directory that was already there.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        dir.sprintf("%s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link at this path fails the directory test.
    if (::lstat(path.c_str(), &st) != 0)
    {
        dir.sprintf("%s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode))
    {
        dir.sprintf("%s: not a directory", path.c_str());
        return false;
    }
    if (st.st_uid != ::geteuid())
    {
        dir.sprintf("%s: owned by another user", path.c_str());
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH))
    {
        dir.sprintf("%s: others can write to it", path.c_str());
        return false;
    }
    dir.sprintf("%s", path.c_str());
    return true;
}

bool
TIL_TileTivro::getLockFile(UT_WorkBuffer &path, bool flipbook)
{
    if (!getLockDirectory(path))
        return false;
    path.append(flipbook ? "/tivro-flipbook.lock" : "/tivro-render.lock");
    return true;
}
