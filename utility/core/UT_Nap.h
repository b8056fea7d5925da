#ifndef UT_NAP_H
#define UT_NAP_H

// The calling thread's nap: the pause of UT_Lock's long waits, and of the
// utility services' polling loops (UT_Process.h).

#include "SYS_Types.h"

// Sleeps for the given number of milliseconds with select(). A request that
// is not positive returns at once. Always returns 0.
int UTnap(int milliseconds);

// The interval UTnap sleeps for a request, as whole seconds and the fraction
// in microseconds. Returns false (and 0, 0) when there is nothing to sleep.
bool UTnapInterval(int milliseconds, int64 &seconds, int64 &microseconds);

#endif
