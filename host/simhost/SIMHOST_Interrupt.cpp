/*
 * Turns a stop signal into a stop request to the interrupt server and remembers which signal came
 * first. install saves the old actions, which restore puts back, and the handler records the
 * signal in theSignal, which the query methods read. Nothing here sets theSignal back to 0, so the
 * answer survives restore.
 */
#include "SIMHOST_Interrupt.h"

#include "UT_Interrupt.h"

#include <signal.h>

namespace
{
const int theSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int theCount = int(sizeof(theSignals) / sizeof(theSignals[0]));

volatile sig_atomic_t theSignal = 0;
struct sigaction theOldActions[theCount];
bool theInstalled[theCount] = {false, false, false};
} // namespace

void
SIMHOST_Interrupt::handler(int sig)
{
    // A different signal arriving later must not replace the first one.
    if (theSignal == 0)
        theSignal = sig;
    UTgetInterrupt()->requestInterrupt();
}

bool
SIMHOST_Interrupt::install()
{
    struct sigaction sa;
    sa.sa_handler = &SIMHOST_Interrupt::handler;
    sigemptyset(&sa.sa_mask);
    for (int sig : theSignals)
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESETHAND;
    for (int i = 0; i < theCount; ++i)
    {
        if (::sigaction(theSignals[i], &sa, &theOldActions[i]) != 0)
        {
            // theInstalled marks the signals caught so far, so restore skips those whose old
            // action was not saved.
            restore();
            return false;
        }
        theInstalled[i] = true;
    }
    return true;
}

void
SIMHOST_Interrupt::restore()
{
    for (int i = 0; i < theCount; ++i)
    {
        if (theInstalled[i])
            ::sigaction(theSignals[i], &theOldActions[i], nullptr);
        theInstalled[i] = false;
    }
}

bool
SIMHOST_Interrupt::wasInterrupted()
{
    return theSignal != 0;
}

int
SIMHOST_Interrupt::getSignal()
{
    return theSignal;
}

const char *
SIMHOST_Interrupt::getSignalName()
{
    switch (theSignal)
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    }
    return "a signal";
}
