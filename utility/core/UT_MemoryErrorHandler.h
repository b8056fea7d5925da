#ifndef UT_MEMORYERRORHANDLER_H
#define UT_MEMORYERRORHANDLER_H

// Process-wide out-of-memory handler.  Created on first use, it installs
// itself as the global new-handler.  On a failure it runs the registered
// callbacks in order, reports the error and raises SIGSEGV.
class UT_MemoryErrorHandler
{
public:
    typedef void (*Callback)();

    static UT_MemoryErrorHandler *getHandler();

    // Registers a callback run on an allocation failure.  Returns false
    // (and registers nothing) when all slots are taken.
    bool addCallback(Callback fn);

    // Reports an allocation failure seen by a caller.  Returns at once when
    // a report is already in progress.
    static void memoryError();

    ~UT_MemoryErrorHandler();

    static const int MAX_CALLBACKS = 16;

private:
    UT_MemoryErrorHandler();
    UT_MemoryErrorHandler(const UT_MemoryErrorHandler &) = delete;
    UT_MemoryErrorHandler &operator=(const UT_MemoryErrorHandler &) = delete;

    void handleError();
    static void newHandler();

    Callback myCallbacks[MAX_CALLBACKS];
    int myCount;
    bool myBusy;
};

#endif
