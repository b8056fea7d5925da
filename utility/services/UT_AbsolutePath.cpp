/*
 * Classifies path texts as absolute or root and turns relative ones into absolute ones. The tests
 * share one process-wide prefix list, which callers extend by registration, so an answer can
 * change after a new prefix is added. A "file:" prefix is peeled off and the rest judged again;
 * building an absolute path peels it too and restores it at the end.
 */
#include "UT_AbsolutePath.h"

#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_WorkBuffer.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char theFilePrefix[] = "file:";
const size_t theFilePrefixLen = sizeof(theFilePrefix) - 1;

inline bool
hasFilePrefix(const char *path)
{
    return ::strncmp(path, theFilePrefix, theFilePrefixLen) == 0;
}

inline bool
startsWith(const char *text, const char *prefix, size_t len)
{
    return ::strncmp(text, prefix, len) == 0;
}

} // namespace

UT_StringArray &
UTgetAbsolutePathPrefixes()
{
    // Made on first use and not deleted, so it can be used from static constructors and
    // destructors elsewhere.
    static UT_StringArray *thePrefixes = new UT_StringArray();
    return *thePrefixes;
}

int
UTaddAbsolutePathPrefix(const char *prefix)
{
    if (!prefix)
        return -1;
    UT_StringArray &prefixes = UTgetAbsolutePathPrefixes();
    // A second registration returns the index of the first, so repeated calls do not grow the
    // list.
    int idx = prefixes.find(prefix);
    if (idx >= 0)
        return idx;
    return prefixes.append(prefix);
}

bool
UTisAbsolutePath(const char *path)
{
    if (!path || !*path)
        return false;
    const UT_StringArray &prefixes = UTgetAbsolutePathPrefixes();
    for (int i = prefixes.entries(); i-- > 0;)
    {
        const UT_String &p = prefixes(i);
        // The isstring() test comes first because a prefix of length zero would match every path.
        if (p.isstring() && startsWith(path, p.buffer(), (size_t)p.length()))
            return true;
    }
    if (startsWith(path, "op:", 3))
        return true;
    // Judges the remainder by the same rules: "file:/a" and "file:op:/a" are absolute, "file:a" is
    // not.
    if (hasFilePrefix(path))
        return UTisAbsolutePath(path + theFilePrefixLen);
    return path[0] == '/';
}

bool
UTisRootPath(const char *path)
{
    if (!path || !*path)
        return false;
    std::string rest(path);
    // Drops one slash at most: "/" becomes empty and is a root, while "//" becomes "/" and is not.
    if (rest.back() == '/')
        rest.pop_back();
    if (rest.empty())
        return true;
    const UT_StringArray &prefixes = UTgetAbsolutePathPrefixes();
    for (int i = prefixes.entries(); i-- > 0;)
    {
        if (prefixes(i) == rest.c_str())
            return true;
    }
    if (rest == "op:")
        return true;
    if (rest == theFilePrefix)
        return UTisRootPath(path + theFilePrefixLen);
    return false;
}

bool
UTfullPathSpecified(const char *path)
{
    if (!path)
        return false;
    if (path[0] == '/')
        return true;
    if (path[0] != '.')
        return false;
    if (path[1] == '/')
        return true;
    // The checks run left to right and stop at the first mismatch, so a short text such as "." is
    // not read past its NUL.
    return path[1] == '.' && path[2] == '/';
}

bool
UTunixFullPathSpecified(const char *path)
{
    return UTfullPathSpecified(path);
}

bool
UTisValidDirectory(const char *path)
{
    if (!path)
        return false;
    size_t len = ::strlen(path);
    // Declared outside the block because path may point into it until the last call.
    std::string tmp;
    if (len == 0 || path[len - 1] == ':')
    {
        tmp.assign(path, len);
        tmp += '/';
        path = tmp.c_str();
    }
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::access(path, R_OK | X_OK) == 0;
}

void
UTmakeAbsoluteFilePath(UT_String &path, const char *base)
{
    if (!path.isstring() || UTisAbsolutePath(path.buffer()))
        return;

    bool fileprefix = false;
    UT_WorkBuffer result;
    if (base && *base)
    {
        if (hasFilePrefix(base))
        {
            fileprefix = true;
            base += theFilePrefixLen;
        }
        result.strcpy(base);
    }
    else
    {
        char cwd[1024];
        if (::getcwd(cwd, sizeof(cwd)))
            result.strcpy(cwd);
    }
    // If getcwd failed the buffer is still empty, and the result starts at "/".
    if (result.isEmpty() || result(result.length() - 1) != '/')
        result.append('/');

    // rel points into path's own buffer, so path must stay unchanged until its text has been
    // appended.
    const char *rel = path.buffer();
    if (hasFilePrefix(rel))
    {
        fileprefix = true;
        rel += theFilePrefixLen;
    }
    result.append(rel);

    UT_String full(result.buffer(), 1);
    full.collapseAbsolutePath(true);
    // Base "file:/a/b" with path "../c" collapses to "/a/c" and is stored as "file:/a/c".
    if (fileprefix)
    {
        UT_WorkBuffer prefixed;
        prefixed.strcpy(theFilePrefix);
        prefixed.append(full.buffer());
        prefixed.copyIntoString(path);
    }
    else
        path.harden(full.buffer());
}
