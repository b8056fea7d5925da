#ifndef UT_PTHREAD_H
#define UT_PTHREAD_H

#include "UT_Thread.h"

// A UT_Thread on a POSIX thread, created by the first startThread and again
// by a start after it ended. Jobs are handed over under a mutex and
// condition variable. Worker threads block every signal, and only a running
// job can be cancelled.
//
// Deleting the object ends its thread (an idle one is woken to end, a
// running job is cancelled) and joins it. A thread must not delete its own
// object.
class UT_PThread : public UT_Thread
{
public:
    explicit UT_PThread(int spin_mode);
    ~UT_PThread() override;

    // Waits for the current job, if any, before handing over this one.
    bool startThread(UTthreadFunc func, void *data) override;
    void threadStarted() override;
    void threadEnded() override;
    bool isResourceHog() const override;
    void waitForState(int state) override;
    // Ends an idle thread; cancels a running job. The answer is that of
    // the cancel, 0 when there was nothing to cancel.
    int killThread() override;
    int niceThread(int priority) override;
    int suspendThread() override;
    int restartThread() override;
    // With block set, joins a thread that has ended or is ending (its job
    // runs with spin mode 0, or it was killed); a persistent thread is never
    // joined here, as that would wait forever. Returns whether the thread
    // exists.
    int waitThread(int block = 1) override;
    void setState(int state) override;

protected:
    void killIdle() override;

private:
    pthread_t myThread;
    pthread_mutex_t myMutex;
    pthread_cond_t myCond;
    std::atomic<bool> myAlive;
    std::atomic<bool> myJoinable;
};

#endif
