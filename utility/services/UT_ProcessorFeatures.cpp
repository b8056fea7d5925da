/*
 * Narrows the processor's feature mask by the settings table and prints a notice on standard error
 * at most once. The notice does not look at the processor itself; calling it is the caller's
 * decision.
 */
#include "UT_ProcessorFeatures.h"

#include "UT_EnvControl.h"

#include <atomic>
#include <cstdio>

namespace
{

std::atomic<bool> theWarned(false);

} // namespace

const char *
SYSgetOsProc()
{
    return "linux_intel";
}

void
obsoleteWarning()
{
    // exchange sets the flag and returns its old value in one step, so when several threads call
    // at once, one prints.
    if (theWarned.exchange(true))
        return;
    std::fputs("A Pentium III or better processor is required to run this application.\n"
               "If you believe this machine meets the above criteria, please contact\n"
               "Dunvrail immediately. Otherwise, set the environment variable\n"
               "CORVANE_DISABLE_SSE to avoid seeing this message in the future.\n",
               stderr);
}

void
UTgetProcessorFeatures(int &type, int &mask)
{
    SYSgetProcessor(type, mask);
    if (UT_EnvControl::getInt(ENV_CORVANE_DISABLE_MMX))
        mask &= ~(SYS_PROC_MMX | SYS_PROC_XMMX | SYS_PROC_SSE);
    else if (UT_EnvControl::getInt(ENV_CORVANE_DISABLE_XMMX))
        mask &= ~(SYS_PROC_XMMX | SYS_PROC_SSE);
    else if (UT_EnvControl::getInt(ENV_CORVANE_DISABLE_SSE))
        mask &= ~SYS_PROC_SSE;
}
