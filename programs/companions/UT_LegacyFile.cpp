/*
 * Finds configuration files in two ways. findLegacyFile() tries a fixed series of places and
 * returns a path even when none has the file; legacyFilePlaces() spells out that same series, so
 * the two must change together. The others walk a list of directories: nextCandidate() peels off
 * one element at a time and hands back the rest, copyOut() moves a result into a caller's buffer
 * of fixed size, and the variable versions only choose the list.
 */
#include "UT_LegacyFile.h"

#include "UT_Environment.h"
#include "UT_WorkBuffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{

bool
exists(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}

bool
readable(const char *path)
{
    return ::access(path, R_OK) == 0;
}

bool
isExplicit(const char *name)
{
    return name[0] == '/' || std::strncmp(name, "./", 2) == 0 ||
           std::strncmp(name, "../", 3) == 0;
}

bool
isSeparator(char c)
{
    return c == ':' || c == ';';
}

bool
copyOut(const UT_WorkBuffer &text, char *buf, int size)
{
    if (!buf || size < 1)
        return false;
    // The terminating NUL needs a byte too: 7 characters fit a buffer of 8, not of 7.
    if (text.length() >= size)
    {
        buf[0] = '\0';
        return false;
    }
    std::memcpy(buf, text.buffer(), (size_t)text.length() + 1);
    return true;
}

// The next candidate in a buffer of any length.
const char *
nextCandidate(const char *list, const char *name, UT_WorkBuffer &out)
{
    // With the list "/a:/b" and the name "f" this gives "/a/f" and returns "/b"; the next call
    // gives "/b/f" and null. An empty element adds no slash, so the candidate is the bare name.
    out.clear();
    const char *p = list;
    while (*p && !isSeparator(*p))
        out.append(*p++);
    if (out.length() > 0 && out.buffer()[out.length() - 1] != '/')
        out.append('/');
    out.append(name);
    if (out.length() > 0 && out.buffer()[out.length() - 1] == '/')
    {
        UT_WorkBuffer trimmed;
        trimmed.append(out.buffer(), out.length() - 1);
        out.clear();
        out.append(trimmed.buffer());
    }
    if (!*p)
        return nullptr;
    return p + 1;
}

} // namespace

char *
findLegacyFile(const char *name)
{
    UT_WorkBuffer path;
    const char *home = CorvaneGetenv("HOME");
    if (name && home)
    {
        const char *slash = std::strrchr(name, '/');
        // Only the base name counts here: "cfg/gbin" is looked for as ~/.dravix/gbin.
        path.sprintf("%s/%s/%s", home, ".dravix", slash ? slash + 1 : name);
        if (exists(path.buffer()))
            return ::strdup(path.buffer());
    }
    const char *root = CorvaneGetenv("VORTELROOT");
    if (!root)
        root = CorvaneGetenv("DRAVIXROOT");
    if (!root)
        root = "/ufs/dravix";
    if (!name)
        return ::strdup(root);
    path.sprintf("%s/%s", root, name);
    // The last place is returned without a test, so the caller must check that the file exists.
    if (!exists(path.buffer()) && std::strncmp(name, "corvane", 7) != 0)
        path.sprintf("%s/corvane/%s", root, name);
    return ::strdup(path.buffer());
}

std::string
legacyFilePlaces(const char *name)
{
    if (!name)
        return "";
    std::string places;
    const char *home = CorvaneGetenv("HOME");
    if (home)
    {
        const char *slash = std::strrchr(name, '/');
        places = std::string(home) + "/.dravix/" + (slash ? slash + 1 : name) + ", ";
    }
    const char *root = CorvaneGetenv("VORTELROOT");
    if (!root)
        root = CorvaneGetenv("DRAVIXROOT");
    if (!root)
        root = "/ufs/dravix";
    places += std::string(root) + "/" + name;
    if (std::strncmp(name, "corvane", 7) != 0)
        places += std::string(", ") + root + "/corvane/" + name;
    return places;
}

const char *
nextPathCandidate(const char *list, const char *name, char *buf, int size)
{
    if (!list || !name)
    {
        if (buf && size > 0)
            buf[0] = '\0';
        return nullptr;
    }
    UT_WorkBuffer text;
    const char *rest = nextCandidate(list, name, text);
    // A candidate that does not fit leaves buf empty, but the rest is still returned, so the walk
    // can go on.
    copyOut(text, buf, size);
    return rest;
}

bool
findReadableFile(const char *name, const char *list, char *buf, int size)
{
    if (!name || !buf || size < 1)
        return false;
    // An explicit name that cannot be read falls through to the list; one that is readable but too
    // long for buf fails at once.
    if (isExplicit(name) && readable(name))
    {
        UT_WorkBuffer text;
        text.append(name);
        return copyOut(text, buf, size);
    }
    buf[0] = '\0';
    UT_WorkBuffer text;
    for (const char *p = list; p;)
    {
        p = nextCandidate(p, name, text);
        if (exists(text.buffer()) && readable(text.buffer()) && copyOut(text, buf, size))
            return true;
    }
    buf[0] = '\0';
    return false;
}

int
findAllReadableFiles(const char *name, const char *list, char **paths, int n)
{
    if (!paths || n < 1)
        return 0;
    int stored = 0;
    if (name && isExplicit(name) && n != 1 && readable(name))
        paths[stored++] = ::strdup(name);
    UT_WorkBuffer text;
    // One slot stays free for the null entry, so n = 3 stores at most two paths. Repeated
    // directories give repeated paths.
    for (const char *p = list; name && p && stored < n - 1;)
    {
        p = nextCandidate(p, name, text);
        if (exists(text.buffer()) && readable(text.buffer()))
            paths[stored++] = ::strdup(text.buffer());
    }
    paths[stored] = nullptr;
    return stored;
}

bool
findFileOnVariablePath(const char *name, const char *variable, char *buf, int size)
{
    return findReadableFile(name, variable ? CorvaneGetenv(variable) : nullptr, buf, size);
}

bool
findFileOnVariablePathOr(const char *name, const char *variable,
                         const char *default_list, char *buf, int size)
{
    const char *list = variable ? CorvaneGetenv(variable) : nullptr;
    // The default is used only for a null list; an empty one is searched as it stands.
    return findReadableFile(name, list ? list : default_list, buf, size);
}
