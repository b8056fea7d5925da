#include "UT_Nap.h"

#include <cerrno>
#include <sys/select.h>
#include <sys/time.h>

bool
UTnapInterval(int milliseconds, int64 &seconds, int64 &microseconds)
{
    seconds = 0;
    microseconds = 0;
    if (milliseconds <= 0)
        return false;

    // Whole milliseconds split exactly: a single-precision product is off
    // by microseconds for many requests (1005 ms would give 1.004999 s).
    seconds = milliseconds / 1000;
    microseconds = (int64)(milliseconds % 1000) * 1000;
    return true;
}

int
UTnap(int milliseconds)
{
    int64 s, us;
    if (!UTnapInterval(milliseconds, s, us))
        return 0;

    struct timeval tv;
    tv.tv_sec = (time_t)s;
    tv.tv_usec = (suseconds_t)us;
    // Linux select() leaves the time still to sleep in tv, so a nap cut short
    // by a signal carries on for the rest.
    while (select(0, nullptr, nullptr, nullptr, &tv) < 0 && errno == EINTR)
    {
    }
    return 0;
}
