/*
 * Runs jobs on worker threads through a hand-over between two states, idle and running, held in
 * one atomic. A job is stored first and the state set to running after it; threadWrapper, the body
 * of the worker, waits for that state, runs the job, then goes back to idle or ends, depending on
 * the spin mode. Other threads wait by watching the same state. The release store in setState and
 * the acquire load in getState make the plain job fields visible to the worker, so this order must
 * be kept. The static functions manage process-wide settings and thread numbers.
 */
#include "UT_Thread.h"

#include "UT_EnvControl.h"
#include "UT_PThread.h"
#include "UT_Process.h"
#include "UT_SmallObjectAllocator.h"

#include <new>

namespace
{
const int theNapMs = 10;
const uint64 theSpinCheckPasses = 1000001;

// -1 until computed.
std::atomic<int> theProcessorCount(-1);
// 0: the system default.
std::atomic<int64> thePThreadStackSize(0);

inline void
cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

int
configuredProcessors()
{
    int n = sysmp(0);
    return n > 0 ? n : 1;
}

// Sequential thread indices: thread id to index, most recent first. Taken
// only on a thread's first request; later ones are answered per thread.
struct ut_ThreadIdIndexPair
{
    pthread_t myId;
    int myIndex;
    ut_ThreadIdIndexPair *myNext;
    ut_ThreadIdIndexPair *myPrev;
};

// Guards the pair list, its allocator and the next index below: 0 when free, 1 when held.
std::atomic<int> theSequentialThreadIndexLock(0);
ut_ThreadIdIndexPair *theThreadIdIndexPairHead = nullptr;
UT_SmallObjectAllocator *theThreadIdIndexPairAllocator = nullptr;
int theNextThreadIndex = 0;
thread_local int theMyThreadIndex = -1;

int
lookupSequentialThreadIndex(pthread_t me)
{
    // exchange() returns the old value, so the loop ends for the one caller that finds 0 and
    // leaves 1 behind.
    while (theSequentialThreadIndexLock.exchange(1, std::memory_order_acquire))
        cpuRelax();

    ut_ThreadIdIndexPair *node = theThreadIdIndexPairHead;
    while (node && !pthread_equal(node->myId, me))
        node = node->myNext;

    int index;
    if (node)
    {
        // A thread whose id was reused takes over that id's index.
        if (node != theThreadIdIndexPairHead)
        {
            // The node is not the head here, so myPrev is set; only the tail has no myNext.
            node->myPrev->myNext = node->myNext;
            if (node->myNext)
                node->myNext->myPrev = node->myPrev;
            node->myPrev = nullptr;
            node->myNext = theThreadIdIndexPairHead;
            theThreadIdIndexPairHead->myPrev = node;
            theThreadIdIndexPairHead = node;
        }
        index = node->myIndex;
    }
    else
    {
        if (!theThreadIdIndexPairAllocator)
            theThreadIdIndexPairAllocator =
                new UT_SmallObjectAllocator(false, 64, 128, false);
        void *mem = theThreadIdIndexPairAllocator->allocate(sizeof(ut_ThreadIdIndexPair));
        // The number is used up even when no memory was returned. The thread is then not listed,
        // and only the thread-local copy in getMySequentialThreadIndex keeps its index.
        index = theNextThreadIndex++;
        if (mem)
        {
            node = new (mem) ut_ThreadIdIndexPair;
            node->myId = me;
            node->myIndex = index;
            node->myPrev = nullptr;
            node->myNext = theThreadIdIndexPairHead;
            if (theThreadIdIndexPairHead)
                theThreadIdIndexPairHead->myPrev = node;
            theThreadIdIndexPairHead = node;
        }
    }

    theSequentialThreadIndexLock.store(0, std::memory_order_release);
    return index;
}

// Ends a worker whose job was cancelled.
void
utThreadCancelled(void *data)
{
    static_cast<UT_Thread *>(data)->threadEnded();
}
} // namespace

UT_Thread::UT_Thread(int spin_mode)
    : myState(ThreadIdle)
    , mySpinMode(spin_mode)
    , myFunc(nullptr)
    , myData(nullptr)
{
}

UT_Thread::~UT_Thread() {}

void
UT_Thread::threadStarted()
{
}

void
UT_Thread::threadEnded()
{
    setState(ThreadIdle);
}

bool
UT_Thread::isResourceHog() const
{
    return true;
}

int
UT_Thread::getState()
{
    return myState.load(std::memory_order_acquire);
}

int
UT_Thread::getSpinMode()
{
    return mySpinMode.load(std::memory_order_relaxed);
}

void
UT_Thread::setSpinMode(int mode)
{
    mySpinMode.store(mode, std::memory_order_relaxed);
}

void
UT_Thread::setState(int state)
{
    myState.store(state, std::memory_order_release);
}

int
UT_Thread::isValid()
{
    return waitThread(0);
}

void
UT_Thread::waitForState(int state)
{
    if (getState() == state)
        return;

    if (state == ThreadIdle)
    {
        // A thread that does not exist will not become idle by itself, so the wait ends although
        // the state differs.
        if (!isValid())
            return;
        if (getSpinMode() == ThreadHighUsage)
        {
            for (uint64 pass = 1;; ++pass)
            {
                if (getState() == state)
                    return;
                // The state is read on every pass, but whether the thread still exists only on
                // pass 1000001, 2000002 and so on. This ends the wait for a thread that vanished
                // without going idle.
                if (pass % theSpinCheckPasses == 0 && !waitThread(0))
                    return;
                cpuRelax();
            }
        }
        while (getState() != state)
        {
            UTnap(theNapMs);
            if (!waitThread(0))
                return;
        }
        return;
    }

    while (getState() != state)
    {
        // The mode is read on every pass, so a worker waiting for its next job changes between
        // napping and spinning once setSpinMode is called.
        if (getSpinMode() != ThreadHighUsage)
            UTnap(theNapMs);
        else
            cpuRelax();
    }
}

void
UT_Thread::killIdle()
{
    if (!isValid() || getState() != ThreadIdle)
        return;
    // The running state must come last: the worker wakes on it, finds no function to call, reads
    // the single-run mode and leaves its loop. Set earlier, it could let the worker see the old
    // job or mode.
    setJob(nullptr, nullptr);
    setSpinMode(ThreadSingleRun);
    setState(ThreadRunning);
    // At most two naps of 10 ms; the thread may still exist afterwards.
    for (int i = 0; i < 2 && isValid(); ++i)
        UTnap(theNapMs);
}

int
UT_Thread::getNumProcessors()
{
    int n = theProcessorCount.load(std::memory_order_relaxed);
    if (n > 0)
        return n;

    n = configuredProcessors();
    // With 8 configured processors a limit of 4 gives 4, while a limit of 16 or 0 leaves 8.
    int limit = UT_EnvControl::getInt(ENV_CORVANE_MAXTHREADS);
    if (limit > 0 && n > limit)
        n = limit;
    if (n <= 0)
        n = 1;
    theProcessorCount.store(n, std::memory_order_relaxed);
    return n;
}

void
UT_Thread::resetNumProcessors()
{
    theProcessorCount.store(-1, std::memory_order_relaxed);
}

void
UT_Thread::configureMaxThreads(int, int64 stack_size)
{
    if (stack_size >= 1)
        thePThreadStackSize.store(stack_size, std::memory_order_relaxed);
}

int64
UT_Thread::getStackSize()
{
    return thePThreadStackSize.load(std::memory_order_relaxed);
}

UT_Thread *
UT_Thread::allocThread(int spin_mode)
{
    // Fixes the main thread id now if nobody has asked for it yet, so that a worker asking later
    // is not taken for the main thread.
    getMainThreadId();
    return new UT_PThread(spin_mode);
}

pthread_t
UT_Thread::getMainThreadId()
{
    // Thread-safe first-use initialisation: the first caller wins.
    static const pthread_t theMainThreadId = pthread_self();
    return theMainThreadId;
}

int
UT_Thread::getMySequentialThreadIndex()
{
    int index = theMyThreadIndex;
    if (index < 0)
    {
        index = lookupSequentialThreadIndex(pthread_self());
        theMyThreadIndex = index;
    }
    return index;
}

void *
UT_Thread::threadWrapper(void *data)
{
    UT_Thread *thread = static_cast<UT_Thread *>(data);
    int old_state;

    // Only a job may be cancelled: the hand-over below always completes.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_state);
    thread->threadStarted();
    for (;;)
    {
        thread->waitForState(ThreadRunning);
        // Woken without a job: the thread is being ended.
        if (thread->getState() != ThreadRunning)
            break;

        UTthreadFunc func = thread->myFunc;
        void *job_data = thread->myData;
        if (func)
        {
            // The handler is in place before cancelling is enabled and is removed only after it is
            // disabled again, so a job cancelled in between still gets threadEnded() called and
            // waiters are released.
            pthread_cleanup_push(utThreadCancelled, thread);
            pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old_state);
            func(job_data);
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_state);
            pthread_cleanup_pop(0);
        }
        // Read after the job, so a change to single run made while the job runs still ends the
        // thread. The state is still running at this break; threadEnded() below sets it to idle.
        if (thread->getSpinMode() == ThreadSingleRun)
            break;
        thread->setState(ThreadIdle);
    }
    thread->threadEnded();
    return nullptr;
}
