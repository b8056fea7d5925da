/*
 * Formats the compiler's messages and filters them by level before they reach the stream. The
 * three public printers and the runtime callbacks all end in printAt, which shares the stream, the
 * level and the error count with the setters below.
 */
#include "ZCC_Messages.h"

#include "ZCC_Error.h"
#include "ZCC_ErrorLog.h"

#include <ZEL_Error.h>

#include <cstdarg>

namespace
{
FILE *theStream = nullptr;
int theLevel = 0;
int theErrorLines = 0;

FILE *
stream()
{
    return theStream ? theStream : stderr;
}

void
zelError(const char *text)
{
    // Passing the text through "%s" keeps percent signs in it from being read as formats.
    printError("ZEL Error: %s\n", text);
}

void
zelWarning(const char *text)
{
    printWarning("ZEL Warning: %s\n", text);
}
}

namespace
{
// Prints when the level allows it (info 0, warnings 1, errors 2 and lower).
void
printAt(int highest, const char *fmt, va_list ap)
{
    if (theLevel > highest)
        return;
    vfprintf(stream(), fmt, ap);
    if (highest < 2)
        return;
    // Suppressed errors are not counted. The 51st printed error brings the closing notice, and
    // level 3 then silences all three printers.
    if (++theErrorLines > 50)
    {
        fprintf(stream(), "Warning: terminating error printing after %d errors\r\n",
                theErrorLines);
        theLevel = 3;
    }
}
}

void
printInfo(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    printAt(0, fmt, ap);
    va_end(ap);
}

void
printWarning(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    printAt(1, fmt, ap);
    va_end(ap);
}

void
printError(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    printAt(2, fmt, ap);
    va_end(ap);
}

void
setMessageLevel(int level)
{
    theLevel = level;
}

int
getMessageLevel()
{
    return theLevel;
}

bool
openErrorFile(const char *path)
{
    if (!path || !*path)
        return false;
    FILE *fp = fopen(path, "wb");
    if (!fp)
    {
        ZCC_ErrorLog::getInstance()->report(
            new ZCC_Error(3009, -1, -1, 0, path, ""), false);
        return false;
    }
    // The old file is closed only once the new one is open, so a failed call keeps the current
    // stream.
    if (theStream && theStream != stderr)
        fclose(theStream);
    theStream = fp;
    return true;
}

void
installRuntimeHooks()
{
    ZELsetErrorHandler(zelError);
    ZELsetWarningHandler(zelWarning);
}

void
setMessageStream(FILE *fp)
{
    // The previous stream is not closed here; null selects standard error again.
    theStream = fp;
}

void
resetMessagePrinters()
{
    theLevel = 0;
    theErrorLines = 0;
}
