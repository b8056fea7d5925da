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
    printError("ZEL Error: %s\n", text);
}

void
zelWarning(const char *text)
{
    printWarning("ZEL Warning: %s\n", text);
}
}

void
printInfo(const char *fmt, ...)
{
    if (theLevel > 0)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stream(), fmt, ap);
    va_end(ap);
}

void
printWarning(const char *fmt, ...)
{
    if (theLevel > 1)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stream(), fmt, ap);
    va_end(ap);
}

void
printError(const char *fmt, ...)
{
    if (theLevel > 2)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stream(), fmt, ap);
    va_end(ap);
    if (++theErrorLines > 50)
    {
        fprintf(stream(), "Warning: terminating error printing after %d errors\r\n",
                theErrorLines);
        theLevel = 3;
    }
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
    theStream = fp;
}

void
resetMessagePrinters()
{
    theLevel = 0;
    theErrorLines = 0;
}
