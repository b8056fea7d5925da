#ifndef ut_STOPWATCH_H
#define ut_STOPWATCH_H

#include <sys/time.h>

// Wall-clock stopwatch that accumulates elapsed seconds.
class ut_Stopwatch
{
public:
    constexpr ut_Stopwatch() : myRunning(false), mySeconds(0), myStart{0, 0} {}

    void clear() { mySeconds = 0; }
    // Starting a running stopwatch clears it first.
    void start();
    void restart()
    {
        clear();
        start();
    }
    // Adds the time since the start when running. Returns the total.
    double stop();
    // The total, plus the time since the start while running.
    double lap() const;

    bool isRunning() const { return myRunning; }
    // Seconds from the other stopwatch's start time to this one's.
    double operator-(const ut_Stopwatch &other) const
    {
        return diff(myStart, other.myStart);
    }

    // (a - b) in seconds.
    static double diff(const struct timeval &a, const struct timeval &b)
    {
        return double(a.tv_sec - b.tv_sec) + double(a.tv_usec - b.tv_usec) * 1e-6;
    }

private:
    bool myRunning;
    double mySeconds;
    struct timeval myStart;
};

#endif
