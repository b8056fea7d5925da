/*
 * Loads a scene-description file fully into memory and runs the parser over it, or does the same
 * for text the caller already has. The parser receives this object by reference along with the
 * text. Failures to open or read the file are reported here, before any parsing starts.
 */
#include "MI_Parse.h"

#include "mi_Parser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const size_t theMaxFile = size_t(256) << 20;
}

MI_Parse::MI_Parse()
    : fileName(UT_String::ALWAYS_DEEP, ""), errorText(UT_String::ALWAYS_DEEP, "")
{
}

MI_Parse::~MI_Parse()
{
    // The declarations belong to this object and are deleted with it.
    for (unsigned i = 0; i < shaders.entries(); ++i)
        delete shaders(i);
}

size_t
MI_Parse::maxFileSize()
{
    return theMaxFile;
}

bool
MI_Parse::parse(const char *path)
{
    const char *slash = path ? strrchr(path, '/') : nullptr;
    fileName = slash ? slash + 1 : (path ? path : "");
    errorText = "";
    errorNumber = 0;
    inputFd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (inputFd < 0)
    {
        errorNumber = path ? errno : ENOENT;
        errorText = "Can't open the file.";
        return false;
    }
    std::string text;
    struct stat st;
    bool ok = fstat(inputFd, &st) == 0;
    // A directory can be opened read-only, so it has to be turned away here.
    if (ok && S_ISDIR(st.st_mode))
    {
        errno = EISDIR;
        ok = false;
    }
    char buf[65536];
    while (ok)
    {
        const ssize_t n = read(inputFd, buf, sizeof(buf));
        // A read interrupted by a signal is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(buf, (size_t)n);
        // Exactly 256 MiB still passes; the test follows the append, so text exceeds the limit by
        // at most one buffer.
        if (text.size() > theMaxFile)
        {
            errorText = "The file is larger than 256 MiB.";
            close(inputFd);
            inputFd = -1;
            return false;
        }
    }
    // Saved first because close() may change errno.
    const int err = errno;
    close(inputFd);
    inputFd = -1;
    if (!ok)
    {
        // A read error is not the end of the declarations.
        errorNumber = err;
        errorText = "Can't read the file.";
        return false;
    }
    mi_Parser parser(*this, text);
    return parser.run();
}

bool
MI_Parse::parseText(const char *name, const char *text, size_t size)
{
    fileName = name ? name : "";
    errorText = "";
    const std::string input(text ? text : "", text ? size : 0);
    mi_Parser parser(*this, input);
    return parser.run();
}
