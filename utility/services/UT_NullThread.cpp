/*
 * Runs the job inside startThread() on the caller's thread, so it has finished when that call
 * returns; the control calls have nothing left to act on and return 0.
 */
#include "UT_NullThread.h"

UT_NullThread::UT_NullThread()
    : UT_Thread(ThreadLowUsage)
{
}

UT_NullThread::~UT_NullThread() {}

bool
UT_NullThread::startThread(UTthreadFunc func, void *data)
{
    setJob(func, data);
    setState(ThreadRunning);
    if (func)
        func(data);
    setState(ThreadIdle);
    return true;
}

int
UT_NullThread::killThread()
{
    return 0;
}

int
UT_NullThread::niceThread(int)
{
    return 0;
}

int
UT_NullThread::suspendThread()
{
    return 0;
}

int
UT_NullThread::restartThread()
{
    return 0;
}

int
UT_NullThread::waitThread(int)
{
    return 0;
}
