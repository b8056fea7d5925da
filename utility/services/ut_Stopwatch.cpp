/*
 * Adds up timed stretches in mySeconds: start after stop keeps the total, so runs of 2 and 3
 * seconds give 5.
 */
#include "ut_Stopwatch.h"

void
ut_Stopwatch::start()
{
    if (myRunning)
        clear();
    gettimeofday(&myStart, nullptr);
    myRunning = true;
}

double
ut_Stopwatch::stop()
{
    if (myRunning)
    {
        struct timeval now;
        gettimeofday(&now, nullptr);
        mySeconds += diff(now, myStart);
        myRunning = false;
    }
    return mySeconds;
}

// Changes no state, so timing goes on.
double
ut_Stopwatch::lap() const
{
    if (!myRunning)
        return mySeconds;
    struct timeval now;
    gettimeofday(&now, nullptr);
    return mySeconds + diff(now, myStart);
}
