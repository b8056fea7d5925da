#ifndef UT_THREADFARM_H
#define UT_THREADFARM_H

#include "UT_Thread.h"

// A pool of persistent threads handed out while idle.
class UT_ThreadFarm
{
public:
    // A count below 1 means UT_Thread::getNumProcessors().
    explicit UT_ThreadFarm(int nthreads = -1);
    // Ends the threads (wait) and deletes them.
    ~UT_ThreadFarm();

    UT_ThreadFarm(const UT_ThreadFarm &) = delete;
    UT_ThreadFarm &operator=(const UT_ThreadFarm &) = delete;

    // The first idle thread and its index. When none is idle: with block
    // set, naps 10 ms and looks again; without it, null (index untouched).
    UT_Thread *nextThread(int *index, int block = 1);

    // Ends every thread once its current job is done. The argument has no
    // effect. Returns true.
    bool wait(int unused = 1);

    int getNumThreads() const { return myThreadCount; }

private:
    int myThreadCount;
    UT_Thread **myThreads;
};

#endif
