#ifndef UT_SIGNAL_H
#define UT_SIGNAL_H

// Stacked signal handlers.  Each UT_Signal is a set of handlers, at most one
// per signal (1..63); live sets form a process-wide stack, newest on top.
// One dispatcher serves every signal some live set handles: it calls the
// handlers from the newest set to the oldest, stopping after a set whose
// slot for the signal is exclusive.  After the handlers of a fatal signal
// (SIGQUIT, SIGILL, SIGBUS, SIGSEGV, SIGTERM, SIGSYS) the process ends:
// through UT_Exit::exit(1), or by abort() when CORVANE_COREDUMP is on.
// When the last set handling a signal goes away, the signal gets the
// default action.  Make and destroy sets from one thread.
//
// A handler that only records a fatal signal, for the program to act on
// from its own loop, calls keepRunning(): the process then goes on.

#include "UT_SignalHandler.h"

#include "SYS_Types.h"

class UT_Signal
{
public:
    enum { MAX_SIGNALS = 64 };

    // A signal of 0 or less means every signal 1..31; above 63 nothing.
    UT_Signal(int signal, UTsigArgHandler handler, bool exclusive = false);
    UT_Signal(int signal, UTsigHandler handler, bool exclusive = false);
    // Every signal of a list ended by 0; entries outside 1..63 are skipped.
    UT_Signal(const int *signals, UTsigArgHandler handler, bool exclusive = false);
    UT_Signal(const int *signals, UTsigHandler handler, bool exclusive = false);
    ~UT_Signal();

    UT_Signal(const UT_Signal &) = delete;
    UT_Signal &operator=(const UT_Signal &) = delete;

    // Puts a handler into this set (replacing one there); false outside
    // 1..63.  Its dispatcher is installed when the next set is made or
    // destroyed.
    bool addSignal(int signal, UTsigArgHandler handler, bool exclusive = false);
    bool addSignal(int signal, UTsigHandler handler, bool exclusive = false);

    static bool isFatal(int signal);
    // Called from a handler: this delivery of a fatal signal does not end
    // the process.  Async-signal-safe.
    static void keepRunning();

private:
    template <typename H> void construct(const int *signals, int signal, H handler, bool exclusive);
    template <typename H> bool setSlot(int signal, H handler, bool exclusive);
    void push();
    static void installActions();
    static void dispatch(int signal, siginfo_t *info, void *context);

    UT_SignalHandler myHandlers[MAX_SIGNALS];
    uint8 myExclusive[MAX_SIGNALS];
    UT_Signal *volatile myOlder;
    UT_Signal *volatile myNewer;
};

#endif
