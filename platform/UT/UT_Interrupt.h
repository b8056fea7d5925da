#ifndef UT_INTERRUPT_H
#define UT_INTERRUPT_H

#include "SYS_Types.h"

#include <atomic>
#include <cstdint>

// The process's interrupt server (UTgetInterrupt). Long operations run
// inside scopes (opStart ... opEnd) and poll opInterrupt; once a stop has
// been asked for, every poll and every opStart answers "stop" until the
// outermost scope ends, which clears the request. A request made while no
// scope is open stays pending for the next scope.
//
// Polling is safe from any thread (jobs poll too); scopes belong to the
// simulating thread. requestInterrupt only stores to a lock-free atomic and
// may be called from a signal handler.
class UT_Interrupt
{
public:
    constexpr UT_Interrupt() {}

    UT_Interrupt(const UT_Interrupt &) = delete;
    UT_Interrupt &operator=(const UT_Interrupt &) = delete;

    // Opens a scope. Nonzero when the work may run, 0 when a stop has been
    // asked for. Every call must be matched by one opEnd, whatever it
    // returned. The label and the other arguments are for progress display;
    // opid, when given, receives the new scope's depth.
    int opStart(const char *label = nullptr, int npoll = 0, int immediate_dialog = 0,
                int *opid = nullptr);
    // Nonzero when the work should stop. percent is progress (-1: unknown).
    int opInterrupt(int percent = -1);
    // Closes the innermost scope; the end of the outermost clears a request.
    void opEnd(int opid = -1);

    // Asks running work to stop. Async-signal-safe.
    void requestInterrupt() { myRequested.store(1, std::memory_order_relaxed); }
    bool isInterruptRequested() const
    {
        return myRequested.load(std::memory_order_relaxed) != 0;
    }
    // Drops a pending request and the poll trigger below.
    void clearInterrupt();

    // Test hook: of the calls of opInterrupt that follow, from any threads,
    // exactly polls answer "go on"; the next one asks for a stop as
    // requestInterrupt does. The trigger is spent once the outermost scope
    // ends after it fired. A negative count turns it off.
    void setInterruptAfterPolls(int polls);

    // Number of open scopes.
    int getOpDepth() const { return myDepth.load(std::memory_order_relaxed); }

private:
    std::atomic<int> myRequested{0};
    std::atomic<int> myDepth{0};
    // Polls left before the trigger fires; 0 or below once it has fired.
    static constexpr int64 theTriggerOff = INT64_MIN;
    std::atomic<int64> myPollsLeft{theTriggerOff};

    static_assert(std::atomic<int>::is_always_lock_free, "signal-safe requests need a lock-free int");
};

// The process's interrupt server; usable from the first instruction of the
// process (it needs no construction at run time) until its end.
UT_Interrupt *UTgetInterrupt();

#endif
