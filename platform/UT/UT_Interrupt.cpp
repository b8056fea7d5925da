#include "UT_Interrupt.h"

namespace {

// Constant-initialised, so a signal handler may reach it at any time.
UT_Interrupt theInterrupt;

} // namespace

UT_Interrupt *
UTgetInterrupt()
{
    return &theInterrupt;
}

int
UT_Interrupt::opStart(const char *, int, int, int *opid)
{
    const int depth = myDepth.fetch_add(1, std::memory_order_relaxed) + 1;
    if (opid)
        *opid = depth;
    return isInterruptRequested() ? 0 : 1;
}

int
UT_Interrupt::opInterrupt(int)
{
    if (isInterruptRequested())
        return 1;
    if (myPollsLeft.load(std::memory_order_relaxed) == theTriggerOff)
        return 0;
    // Exactly the armed number of polls takes a count above 0; every poll
    // after them, concurrent ones included, stops.
    if (myPollsLeft.fetch_sub(1, std::memory_order_relaxed) > 0)
        return 0;
    requestInterrupt();
    return 1;
}

void
UT_Interrupt::opEnd(int)
{
    int depth = myDepth.load(std::memory_order_relaxed);
    while (depth > 0 &&
           !myDepth.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed))
    {
    }
    if (depth == 1)
    {
        // A trigger that has fired is spent.
        if (myPollsLeft.load(std::memory_order_relaxed) <= 0)
            myPollsLeft.store(theTriggerOff, std::memory_order_relaxed);
        myRequested.store(0, std::memory_order_relaxed);
    }
}

void
UT_Interrupt::clearInterrupt()
{
    myPollsLeft.store(theTriggerOff, std::memory_order_relaxed);
    myRequested.store(0, std::memory_order_relaxed);
}

void
UT_Interrupt::setInterruptAfterPolls(int polls)
{
    myPollsLeft.store(polls < 0 ? theTriggerOff : polls, std::memory_order_relaxed);
}
