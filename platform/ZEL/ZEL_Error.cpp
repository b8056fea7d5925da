/*
 * Formats runtime messages and passes each to the installed callback, or to standard error when
 * there is none.
 */
#include "ZEL_Error.h"

#include <cstdarg>
#include <cstdio>

namespace
{
ZEL_MessageHandler theErrorHandler = nullptr;
ZEL_MessageHandler theWarningHandler = nullptr;

void
deliver(ZEL_MessageHandler handler, const char *kind, const char *fmt,
        va_list ap)
{
    // Longer messages are cut to 1023 characters. The buffer ends with this call, so a handler
    // must copy text it wants to keep.
    char text[1024];
    vsnprintf(text, sizeof(text), fmt, ap);
    if (handler)
        handler(text);
    else
        fprintf(stderr, "%s: %s\n", kind, text);
}
}

void
ZELsetErrorHandler(ZEL_MessageHandler handler)
{
    theErrorHandler = handler;
}

void
ZELsetWarningHandler(ZEL_MessageHandler handler)
{
    theWarningHandler = handler;
}

void
ZELerror(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    deliver(theErrorHandler, "ZEL error", fmt, ap);
    va_end(ap);
}

void
ZELwarning(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    deliver(theWarningHandler, "ZEL warning", fmt, ap);
    va_end(ap);
}
