/*
 * Keeps a fixed array of persistent worker threads and lends out one that is idle. A caller takes
 * a thread from nextThread() and starts a job on it; the thread's own state, idle again after the
 * job, is what returns it to the pool. The destructor ends the threads through wait() before it
 * deletes them.
 */
#include "UT_ThreadFarm.h"

#include "UT_PThread.h"
#include "UT_Process.h"

namespace
{
const int theNapMs = 10;
} // namespace

UT_ThreadFarm::UT_ThreadFarm(int nthreads)
    : myThreadCount(nthreads < 1 ? UT_Thread::getNumProcessors() : nthreads)
    , myThreads(nullptr)
{
    UT_Thread::getMainThreadId();
    myThreads = new UT_Thread *[myThreadCount];
    for (int i = 0; i < myThreadCount; ++i)
        myThreads[i] = new UT_PThread(UT_Thread::ThreadLowUsage);
}

UT_ThreadFarm::~UT_ThreadFarm()
{
    wait();
    for (int i = 0; i < myThreadCount; ++i)
        delete myThreads[i];
    delete[] myThreads;
}

UT_Thread *
UT_ThreadFarm::nextThread(int *index, int block)
{
    for (;;)
    {
        for (int i = 0; i < myThreadCount; ++i)
        {
            // Finding a thread does not reserve it: until a job is started on it, another call can
            // return the same one.
            if (myThreads[i]->getState() == UT_Thread::ThreadIdle)
            {
                if (index)
                    *index = i;
                return myThreads[i];
            }
        }
        if (!block)
            return nullptr;
        UTnap(theNapMs);
    }
}

bool
UT_ThreadFarm::wait(int)
{
    // Each thread ends after its current job; one that is idle (or went
    // idle before it saw the new spin mode) is handed an empty last job.
    for (int i = 0; i < myThreadCount; ++i)
    {
        UT_Thread *thread = myThreads[i];
        thread->setSpinMode(UT_Thread::ThreadSingleRun);
        thread->waitForState(UT_Thread::ThreadIdle);
        // A worker looks at its spin mode only after a job, so the null job is what makes an idle
        // one leave its loop.
        if (thread->isValid())
            thread->startThread(nullptr, nullptr);
    }
    for (int i = 0; i < myThreadCount; ++i)
    {
        UT_Thread *thread = myThreads[i];
        thread->waitForState(UT_Thread::ThreadIdle);
        thread->waitThread(1);
    }
    return true;
}
