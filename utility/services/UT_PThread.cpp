/*
 * Runs jobs on one POSIX thread, which startThread() creates when none is alive and otherwise
 * reuses once its state is ThreadIdle. Waiters sleep on myCond under myMutex and recheck myState
 * and myAlive after each wakeup. myJoinable marks a thread still to be joined; whoever clears it
 * by exchange does the join, so no thread is joined twice.
 */
#include "UT_PThread.h"

#include <csignal>
#include <ctime>
#include <cerrno>

namespace
{
// How long killIdle gives a woken thread to end.
const long theKillIdleWaitNs = 20L * 1000 * 1000;
} // namespace

UT_PThread::UT_PThread(int spin_mode)
    : UT_Thread(spin_mode)
    , myThread()
    , myAlive(false)
    , myJoinable(false)
{
    pthread_mutex_init(&myMutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // killIdle() takes its deadline from the same clock, so a change of the system time does not
    // stretch or cut its wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&myCond, &attr);
    pthread_condattr_destroy(&attr);
}

UT_PThread::~UT_PThread()
{
    // The thread must be gone before the object: whatever it runs, it ends
    // after its job.
    mySpinMode.store(ThreadSingleRun, std::memory_order_relaxed);
    killThread();
    if (myJoinable.exchange(false))
        pthread_join(myThread, nullptr);
    // Destroyed only after the join, since threadEnded() uses both.
    pthread_cond_destroy(&myCond);
    pthread_mutex_destroy(&myMutex);
}

bool
UT_PThread::startThread(UTthreadFunc func, void *data)
{
    if (myAlive.load())
    {
        pthread_mutex_lock(&myMutex);
        // A busy thread makes the caller wait here. The loop also ends when the thread dies, and a
        // new one is then made below.
        while (myAlive.load() && myState.load() != ThreadIdle)
            pthread_cond_wait(&myCond, &myMutex);
        if (myAlive.load())
        {
            setJob(func, data);
            myState.store(ThreadRunning);
            pthread_cond_broadcast(&myCond);
            pthread_mutex_unlock(&myMutex);
            return true;
        }
        pthread_mutex_unlock(&myMutex);
    }

    // Reclaim the thread that ended before making its successor.
    if (myJoinable.exchange(false))
        pthread_join(myThread, nullptr);

    setJob(func, data);
    // Set before pthread_create(), because the new thread may run, and even end, before that call
    // returns; a failure undoes both flags below.
    myState.store(ThreadRunning);
    myAlive.store(true);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int64 stack_size = getStackSize();
    if (stack_size > 0)
        pthread_attr_setstacksize(&attr, (size_t)stack_size);

    // The new thread starts with every signal blocked.
    sigset_t all, old;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so signals are blocked around the creation and the
    // caller's own mask is restored after it.
    pthread_sigmask(SIG_BLOCK, &all, &old);
    int rc = pthread_create(&myThread, &attr, threadWrapper, this);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);

    if (rc != 0)
    {
        pthread_mutex_lock(&myMutex);
        myAlive.store(false);
        myState.store(ThreadIdle);
        pthread_cond_broadcast(&myCond);
        pthread_mutex_unlock(&myMutex);
        return false;
    }
    myJoinable.store(true);
    return true;
}

void
UT_PThread::threadStarted()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void
UT_PThread::threadEnded()
{
    pthread_mutex_lock(&myMutex);
    myAlive.store(false);
    myState.store(ThreadIdle);
    pthread_cond_broadcast(&myCond);
    pthread_mutex_unlock(&myMutex);
}

bool
UT_PThread::isResourceHog() const
{
    return false;
}

void
UT_PThread::setState(int state)
{
    pthread_mutex_lock(&myMutex);
    myState.store(state);
    pthread_cond_broadcast(&myCond);
    pthread_mutex_unlock(&myMutex);
}

void
UT_PThread::waitForState(int state)
{
    if (!myAlive.load())
        return;
    pthread_mutex_lock(&myMutex);
    // The end of the thread also releases the waiter, so the state asked for may not have been
    // reached.
    while (myAlive.load() && myState.load() != state)
        pthread_cond_wait(&myCond, &myMutex);
    pthread_mutex_unlock(&myMutex);
}

void
UT_PThread::killIdle()
{
    pthread_mutex_lock(&myMutex);
    if (!myAlive.load() || myState.load() != ThreadIdle)
    {
        pthread_mutex_unlock(&myMutex);
        return;
    }
    // An empty job in single-run mode lets the idle thread wake, find nothing to run and end by
    // itself.
    setJob(nullptr, nullptr);
    setSpinMode(ThreadSingleRun);
    myState.store(ThreadRunning);
    pthread_cond_broadcast(&myCond);

    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += theKillIdleWaitNs;
    // tv_nsec must stay below one second: 990000000 plus 20000000 becomes one more second and
    // 10000000.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (myAlive.load())
    {
        if (pthread_cond_timedwait(&myCond, &myMutex, &deadline) == ETIMEDOUT)
            break;
    }
    pthread_mutex_unlock(&myMutex);
}

int
UT_PThread::killThread()
{
    killIdle();
    if (!myAlive.load())
        return 0;
    // Cancellation is only a request: the thread may run on for a while after myAlive is cleared,
    // and myJoinable stays set for a later join.
    int rc = pthread_cancel(myThread);
    if (rc == 0)
    {
        pthread_mutex_lock(&myMutex);
        myAlive.store(false);
        pthread_cond_broadcast(&myCond);
        pthread_mutex_unlock(&myMutex);
    }
    return rc;
}

int
UT_PThread::niceThread(int)
{
    return 0;
}

int
UT_PThread::suspendThread()
{
    return 0;
}

int
UT_PThread::restartThread()
{
    return 0;
}

int
UT_PThread::waitThread(int block)
{
    if (block && myJoinable.load())
    {
        // Only a thread that has ended, or will end after its current job, is joined; joining an
        // idle one could block forever. A thread cannot join itself either.
        bool ending = !myAlive.load() ||
                      (myState.load() == ThreadRunning &&
                       getSpinMode() == ThreadSingleRun);
        if (ending && !pthread_equal(pthread_self(), myThread) &&
            myJoinable.exchange(false))
        {
            pthread_join(myThread, nullptr);
        }
    }
    return myAlive.load() ? 1 : 0;
}
