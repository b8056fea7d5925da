#ifndef UT_THREAD_H
#define UT_THREAD_H

#include "SYS_Types.h"

#include <atomic>
#include <pthread.h>

// A job: called with the job data on the worker thread.
typedef void *(*UTthreadFunc)(void *data);

// An abstract worker thread. Started with a job function and its data; a
// persistent thread (spin mode 1 or 2) stays after its job and waits for the
// next one.
//
// States: 0 idle, 1 running (a job has been handed over and not finished).
// Spin modes: 0 the thread ends after its job; 1 it stays and waits,
// sleeping; 2 it stays and waits by spinning.
//
// A thread object has one owner: start, wait, kill and delete it from one
// thread at a time. getState and the waits may be called from any thread.
class UT_Thread
{
public:
    enum
    {
        ThreadIdle = 0,
        ThreadRunning = 1
    };
    enum
    {
        ThreadSingleRun = 0,
        ThreadLowUsage = 1,
        ThreadHighUsage = 2
    };

    explicit UT_Thread(int spin_mode);
    virtual ~UT_Thread();

    UT_Thread(const UT_Thread &) = delete;
    UT_Thread &operator=(const UT_Thread &) = delete;

    // Hands the job to the thread; true when the thread runs or ran it.
    virtual bool startThread(UTthreadFunc func, void *data) = 0;
    // Called on the new thread before its first job, and after it ends.
    virtual void threadStarted();
    virtual void threadEnded();
    // Whether waiting on this thread costs a processor.
    virtual bool isResourceHog() const;

    virtual int getState();
    virtual int getSpinMode();
    // Returns when the state is the one asked for (or the thread is gone).
    virtual void waitForState(int state);
    virtual void setSpinMode(int mode);

    // Ends the thread; 0 when nothing failed.
    virtual int killThread() = 0;
    virtual int niceThread(int priority) = 0;
    virtual int suspendThread() = 0;
    virtual int restartThread() = 0;
    // With block set, waits for an ended thread to be reclaimed. Returns
    // whether the thread still exists.
    virtual int waitThread(int block = 1) = 0;

    virtual int isValid();
    virtual void setState(int state);

    // Processors to size thread sets by: the configured processors, limited
    // by CORVANE_MAXTHREADS when that is above 0; never less than 1. Computed
    // once; resetNumProcessors makes the next call compute it again.
    static int getNumProcessors();
    static void resetNumProcessors();

    // A stack size of 1 or more is used for threads created later. The
    // first argument has no effect.
    static void configureMaxThreads(int max_threads, int64 stack_size);
    static int64 getStackSize();

    // A new, unstarted POSIX-backed thread; the caller deletes it.
    static UT_Thread *allocThread(int spin_mode);

    // The first thread that asked for this, allocated a thread or made a
    // thread set or farm.
    static pthread_t getMainThreadId();

    // 0 for the first thread that asks, then 1, 2, ... in order of first
    // request; a thread always gets the same number.
    static int getMySequentialThreadIndex();

    // The body of a POSIX thread; data is the UT_Thread.
    static void *threadWrapper(void *data);

protected:
    // Wakes an idle persistent thread with no job and spin mode 0 so that
    // it ends, and gives it a moment to do so; nothing when the thread does
    // not exist or is running a job.
    virtual void killIdle();

    // The job to run; set by startThread before the state becomes running.
    UTthreadFunc getJobFunc() const { return myFunc; }
    void *getJobData() const { return myData; }
    void setJob(UTthreadFunc func, void *data)
    {
        myFunc = func;
        myData = data;
    }

    std::atomic<int> myState;
    std::atomic<int> mySpinMode;

private:
    UTthreadFunc myFunc;
    void *myData;
};

#endif
