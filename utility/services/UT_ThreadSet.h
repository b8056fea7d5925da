#ifndef UT_THREADSET_H
#define UT_THREADSET_H

#include "UT_Thread.h"

// Runs one job function over a block of data items, one persistent thread
// per item. Set the function, the first item and the stride, then go() and
// wait().
class UT_ThreadSet
{
public:
    // A count below 1 means UT_Thread::getNumProcessors(). One thread with
    // the inline flag set runs its job on the caller's thread.
    explicit UT_ThreadSet(int nthreads = -1, int null_thread_if_1 = 1);
    ~UT_ThreadSet();

    UT_ThreadSet(const UT_ThreadSet &) = delete;
    UT_ThreadSet &operator=(const UT_ThreadSet &) = delete;

    void setFunc(UTthreadFunc func) { myFunc = func; }
    // The item of the last thread; each earlier thread gets the next one.
    void setUserData(void *first) { myUserData = first; }
    // Bytes from one item to the next.
    void setDataStride(int64 stride) { myDataStride = stride; }

    // Starts every thread, last to first, on its item. Nothing without a
    // function.
    void go();
    // With block set, waits until every thread is idle and returns false.
    // Without it, returns whether a thread is still running its job.
    bool wait(int block = 1);
    // Sets every thread's spin mode.
    void reuse(int spin_mode);

    int getNumThreads() const { return myThreadCount; }
    // Null outside 0 .. count - 1.
    UT_Thread *getThread(int index);

private:
    int myThreadCount;
    UT_Thread **myThreads;
    UTthreadFunc myFunc;
    void *myUserData;
    int64 myDataStride;
};

#endif
