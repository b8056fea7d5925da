/*
 * Spreads one function over an array of data items, one item per thread. go() hands out the items
 * and starts the threads, and wait() then watches their states, so the function, the first item
 * and the stride must be set before go().
 */
#include "UT_ThreadSet.h"

#include "UT_NullThread.h"
#include "UT_PThread.h"

UT_ThreadSet::UT_ThreadSet(int nthreads, int null_thread_if_1)
    : myThreadCount(nthreads < 1 ? UT_Thread::getNumProcessors() : nthreads)
    , myThreads(nullptr)
    , myFunc(nullptr)
    , myUserData(nullptr)
    , myDataStride(0)
{
    UT_Thread::getMainThreadId();
    myThreads = new UT_Thread *[myThreadCount];
    if (myThreadCount == 1 && null_thread_if_1)
        myThreads[0] = new UT_NullThread();
    else
    {
        for (int i = 0; i < myThreadCount; ++i)
            myThreads[i] = new UT_PThread(UT_Thread::ThreadLowUsage);
    }
}

UT_ThreadSet::~UT_ThreadSet()
{
    for (int i = myThreadCount; i-- > 0;)
        delete myThreads[i];
    delete[] myThreads;
}

void
UT_ThreadSet::go()
{
    if (!myFunc)
        return;
    char *item = static_cast<char *>(myUserData);
    for (int i = myThreadCount; i-- > 0;)
    {
        myThreads[i]->startThread(myFunc, item);
        // With 3 threads and a stride of 16, thread 2 gets the first item, thread 1 the one 16
        // bytes on and thread 0 the one at 32. Null user data stays null for every thread.
        if (item)
            item += myDataStride;
    }
}

bool
UT_ThreadSet::wait(int block)
{
    if (block)
    {
        for (int i = myThreadCount; i-- > 0;)
            myThreads[i]->waitForState(UT_Thread::ThreadIdle);
        return false;
    }
    for (int i = myThreadCount; i-- > 0;)
    {
        if (myThreads[i]->getState() == UT_Thread::ThreadRunning)
            return true;
    }
    return false;
}

void
UT_ThreadSet::reuse(int spin_mode)
{
    for (int i = myThreadCount; i-- > 0;)
        myThreads[i]->setSpinMode(spin_mode);
}

UT_Thread *
UT_ThreadSet::getThread(int index)
{
    if (index < 0 || index >= myThreadCount)
        return nullptr;
    return myThreads[index];
}
