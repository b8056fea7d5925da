/*
 * Turns running out of memory into a report and a signal. The first getHandler() call constructs
 * the single handler, which registers newHandler(), so failures of operator new arrive here from
 * then on. memoryError() serves callers that notice a failure themselves and may return to them,
 * whereas newHandler() ends in abort().
 */
#include "UT_MemoryErrorHandler.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace
{
// Writes without allocating: this runs when memory is gone.
void
writeStderr(const char *text)
{
    size_t n = std::strlen(text);
    while (n)
    {
        // write() may take just part of the text, so the loop continues from where it stopped; a
        // result of 0 or an error other than EINTR ends it.
        ssize_t w = ::write(STDERR_FILENO, text, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        text += w;
        n -= size_t(w);
    }
}

// Message display; goes to standard error.
void
showMessage(const char *text)
{
    writeStderr(text);
    writeStderr("\n");
}
} // namespace

UT_MemoryErrorHandler::UT_MemoryErrorHandler() : myCount(0), myBusy(false)
{
    for (int i = 0; i < MAX_CALLBACKS; ++i)
        myCallbacks[i] = nullptr;
    std::set_new_handler(&UT_MemoryErrorHandler::newHandler);
}

UT_MemoryErrorHandler::~UT_MemoryErrorHandler()
{
}

UT_MemoryErrorHandler *
UT_MemoryErrorHandler::getHandler()
{
    static UT_MemoryErrorHandler theHandler;
    return &theHandler;
}

bool
UT_MemoryErrorHandler::addCallback(Callback fn)
{
    if (myCount >= MAX_CALLBACKS)
        return false;
    myCallbacks[myCount++] = fn;
    return true;
}

void
UT_MemoryErrorHandler::memoryError()
{
    getHandler()->handleError();
}

void
UT_MemoryErrorHandler::handleError()
{
    // A callback that itself runs out of memory comes back here, and the flag stops the recursion.
    // It stays set after the first report.
    if (myBusy)
        return;
    myBusy = true;
    for (int i = 0; i < myCount; ++i)
        if (myCallbacks[i])
            myCallbacks[i]();
    showMessage("A memory allocation error occurred probably\ndue to insufficient memory.");
    writeStderr("Memory Allocation Error: A memory allocation error occurred probably "
                "due to insufficient memory.\n");
    std::raise(SIGSEGV);
}

void
UT_MemoryErrorHandler::newHandler()
{
    getHandler()->handleError();
    // Returning would make operator new retry forever (a report is already
    // under way, or SIGSEGV was caught).
    std::abort();
}
