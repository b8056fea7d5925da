#ifndef UT_TIMER_H
#define UT_TIMER_H

#include "ut_Stopwatch.h"

// Wall-clock timer for diagnostics. Started with printing on, it prints a
// time stamp when it starts and its duration when it stops. Timers nest:
// the innermost active one is the current one for stamps, and every line is
// indented by 4 blanks per active timer. Output goes to standard error.
// Timers are for one thread.
class UT_Timer
{
public:
    UT_Timer();
    // Prints, and starts at once with the label.
    explicit UT_Timer(const char *label);
    // Stops an active timer.
    ~UT_Timer();

    UT_Timer(const UT_Timer &) = delete;
    UT_Timer &operator=(const UT_Timer &) = delete;

    // Nothing when already active.
    void start(const char *label = nullptr);
    // Nothing when not active. Adds the run to the total.
    void stop();

    bool isActive() const { return myActive; }
    // Seconds of the current (or last) run.
    double getTime() const { return myStopwatch.lap(); }
    double getTotalTime() const { return myTotalTime; }
    // 0 before the first completed run.
    double getAverageTime() const { return myCount ? myTotalTime / myCount : 0.0; }
    int getCount() const { return myCount; }
    void reset();

    // One line each; a null label prints none.
    void printDuration(const char *label = nullptr) const;
    void printTotal(const char *label = nullptr) const;
    void printAverage(const char *label = nullptr) const;

private:
    bool myActive;
    bool myPrint;
    ut_Stopwatch myStopwatch;
    ut_Stopwatch mySavedCurrent;
    double myTotalTime;
    int myCount;
};

// Prints the current timer's elapsed seconds with the label (or
// "<not specified>") and the text.
void UTtimerStamp(const char *label, const char *text = nullptr);

// The timer at the index of the process-wide list, which grows to index + 1
// timers when needed. Timers keep their place when the list grows.
UT_Timer &UTgetTimer(int index);

#endif
