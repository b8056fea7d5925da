/*
 * Construction already starts the timing, start() sets it back to zero, and getTime() can be read
 * repeatedly because it leaves the start point alone.
 */
#ifndef UT_STOPWATCH_H
#define UT_STOPWATCH_H

// Seconds since start() on the monotonic clock.

#include <chrono>

class UT_StopWatch
{
public:
    UT_StopWatch() { start(); }
    void start() { myStart = std::chrono::steady_clock::now(); }
    double getTime() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - myStart).count();
    }

private:
    std::chrono::steady_clock::time_point myStart;
};

#endif
