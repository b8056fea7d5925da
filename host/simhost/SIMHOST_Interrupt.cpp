#include "SIMHOST_Interrupt.h"

#include "UT_Interrupt.h"

#include <signal.h>

namespace
{
volatile sig_atomic_t theInterrupted = 0;
struct sigaction theOldAction;
bool theInstalled = false;
} // namespace

void
SIMHOST_Interrupt::handler(int)
{
    theInterrupted = 1;
    UTgetInterrupt()->requestInterrupt();
}

bool
SIMHOST_Interrupt::install()
{
    struct sigaction sa;
    sa.sa_handler = &SIMHOST_Interrupt::handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    if (::sigaction(SIGINT, &sa, &theOldAction) != 0)
        return false;
    theInstalled = true;
    return true;
}

void
SIMHOST_Interrupt::restore()
{
    if (theInstalled)
        ::sigaction(SIGINT, &theOldAction, nullptr);
    theInstalled = false;
}

bool
SIMHOST_Interrupt::wasInterrupted()
{
    return theInterrupted != 0;
}
