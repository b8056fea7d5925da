/*
 * Formats printf-style messages for standard error. Report messages pass through emit, which
 * prints them or, in quiet mode, replaces the one kept for getLastMessage; fatal and warning
 * messages ignore the quiet state. Quiet mode is worked out on first need unless setQuiet came
 * first.
 */
#include "UT_Messages.h"

#include "UT_Environment.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Negative means not yet worked out from VERBOSE.
int theQuiet = -1;
int theWarningsMuted = 0;
char *theLastMessage = nullptr;

// Prints text, or keeps it as the last message when quiet.
void
emit(const char *text)
{
    if (!isQuiet())
    {
        ::fputs(text, stderr);
        return;
    }
    // The copy is made before the old message is freed, so text may be the kept message itself.
    char *copy = ::strdup(text);
    ::free(theLastMessage);
    theLastMessage = copy;
}

} // namespace

int
isQuiet()
{
    if (theQuiet < 0)
    {
        const char *v = CorvaneGetenv("VERBOSE");
        theQuiet = (!v || ::strtol(v, nullptr, 10) == 0) ? 1 : 0;
    }
    return theQuiet;
}

void
setQuiet(int quiet)
{
    theQuiet = quiet;
}

void
fatalMessage(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    ::vfprintf(stderr, format, ap);
    va_end(ap);
    ::exit(1);
}

int
warnMessage(const char *format, ...)
{
    if (theWarningsMuted)
        return theWarningsMuted;
    va_list ap;
    va_start(ap, format);
    ::vfprintf(stderr, format, ap);
    va_end(ap);
    return theWarningsMuted;
}

void
setWarningsMuted(int muted)
{
    theWarningsMuted = muted;
}

void
reportMessage(const char *format, ...)
{
    char buf[4100];
    va_list ap;
    va_start(ap, format);
    ::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    emit(buf);
}

void
reportErrno(const char *text)
{
    reportMessage("%s: %s\n", text ? text : "", ::strerror(errno));
}

void
reportErrnoMessage(const char *format, ...)
{
    // Saved first, since formatting may change errno.
    int err = errno;
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    int n = ::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    if (n < 0)
        n = 0;
    // A message that filled the buffer leaves no room for the error text.
    if (size_t(n) < sizeof(buf) - 1)
        ::snprintf(buf + n, sizeof(buf) - size_t(n), ": (%s)\n", ::strerror(err));
    emit(buf);
}

const char *
getLastMessage()
{
    return theLastMessage;
}
