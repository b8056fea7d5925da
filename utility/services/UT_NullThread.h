#ifndef UT_NULLTHREAD_H
#define UT_NULLTHREAD_H

#include "UT_Thread.h"

// A UT_Thread that runs each job at once on the caller's thread.
class UT_NullThread : public UT_Thread
{
public:
    UT_NullThread();
    ~UT_NullThread() override;

    bool startThread(UTthreadFunc func, void *data) override;
    int killThread() override;
    int niceThread(int priority) override;
    int suspendThread() override;
    int restartThread() override;
    int waitThread(int block = 1) override;
};

#endif
