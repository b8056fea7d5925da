/*
 * Measures nested time spans and prints them to standard error. start() saves the current
 * stopwatch inside the timer and puts its own in that place, and stop() puts the saved one back.
 * Active timers thus form a stack and must be stopped in the reverse order of starting. The depth
 * counted alongside sets the indent. UTgetTimer() serves a process-wide list of timers that do not
 * print by themselves and are freed at exit.
 */
#include "UT_Timer.h"

#include "UT_PtrArray.h"

#include <cstdio>

namespace
{
// The stopwatch of the innermost active timer, and the nesting depth.
ut_Stopwatch theCurrentStopwatch;
int theTimerDepth = 0;

void
printIndent()
{
    for (int i = 0; i < theTimerDepth; ++i)
        std::fputs("    ", stderr);
}

void
printLine(const char *label, double seconds, const char *what)
{
    printIndent();
    if (label)
        std::fprintf(stderr, "[%s] %10.6f %s\n", label, seconds, what);
    else
        std::fprintf(stderr, "%10.6f %s\n", seconds, what);
}

// The process-wide timers, each in its own allocation so that references
// stay valid while the list grows.
class ut_TimerList
{
public:
    ~ut_TimerList()
    {
        // The owner object is defined after theCurrentStopwatch and is therefore destroyed before
        // it, so a listed timer that is still active can restore it when its destructor calls
        // stop().
        UT_PtrArray<UT_Timer *> *timers = theTimers;
        theTimers = nullptr;
        if (!timers)
            return;
        for (unsigned i = timers->entries(); i-- > 0;)
            delete (*timers)(i);
        delete timers;
    }

    static UT_PtrArray<UT_Timer *> *theTimers;
};

UT_PtrArray<UT_Timer *> *ut_TimerList::theTimers = nullptr;
// Destroys the list at exit.
ut_TimerList theTimerListOwner;
} // namespace

UT_Timer::UT_Timer()
    : myActive(false)
    , myPrint(false)
    , myTotalTime(0)
    , myCount(0)
{
}

UT_Timer::UT_Timer(const char *label)
    : myActive(false)
    , myPrint(true)
    , myTotalTime(0)
    , myCount(0)
{
    start(label);
}

UT_Timer::~UT_Timer()
{
    if (myActive)
        stop();
}

void
UT_Timer::start(const char *label)
{
    if (myActive)
        return;
    // Stamped before the swap below, so the line shows the enclosing timer's elapsed time at the
    // outer indent.
    if (myPrint && label)
        UTtimerStamp(label, "");
    myStopwatch.restart();
    mySavedCurrent = theCurrentStopwatch;
    theCurrentStopwatch = myStopwatch;
    ++theTimerDepth;
    myActive = true;
}

void
UT_Timer::stop()
{
    if (!myActive)
        return;
    if (myStopwatch.isRunning())
        myStopwatch.stop();
    // Printed before the depth goes down: for an outermost timer the start stamp has no indent and
    // this line has 4 blanks.
    if (myPrint)
        printDuration(nullptr);
    myTotalTime += myStopwatch.lap();
    ++myCount;
    theCurrentStopwatch = mySavedCurrent;
    --theTimerDepth;
    myActive = false;
}

void
UT_Timer::reset()
{
    // The active flag and the nesting are left alone, so an active timer still has to be stopped.
    myStopwatch.clear();
    myTotalTime = 0;
    myCount = 0;
}

void
UT_Timer::printDuration(const char *label) const
{
    printLine(label, getTime(), "duration");
}

void
UT_Timer::printTotal(const char *label) const
{
    printLine(label, getTotalTime(), "total duration");
}

void
UT_Timer::printAverage(const char *label) const
{
    printLine(label, getAverageTime(), "average duration");
}

void
UTtimerStamp(const char *label, const char *text)
{
    printIndent();
    std::fprintf(stderr, "%10.6f: %s %s\n", theCurrentStopwatch.lap(),
                 label ? label : "<not specified>", text ? text : "");
}

UT_Timer &
UTgetTimer(int index)
{
    // A negative index has no place in the list: it gets a spare timer.
    static UT_Timer theSpareTimer;
    if (index < 0)
        return theSpareTimer;

    UT_PtrArray<UT_Timer *> *&timers = ut_TimerList::theTimers;
    if (!timers)
        timers = new UT_PtrArray<UT_Timer *>();
    unsigned n = timers->entries();
    if ((unsigned)index >= n)
    {
        timers->resize((unsigned)index + 1);
        timers->entries((unsigned)index + 1);
        // With 2 timers in the list, index 5 adds timers 2 to 5.
        for (unsigned i = n; i <= (unsigned)index; ++i)
            (*timers)(i) = new UT_Timer();
    }
    return *(*timers)(index);
}
