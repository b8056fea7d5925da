/*
 * Checks the thread classes: the inline UT_NullThread, persistent and single-run POSIX threads,
 * and the sets and farms built on them. Each job gets a pointer to a probe whose atomics let the
 * test see when it starts, hold it in place and learn how it ended. The typical order is to start
 * a job, wait until it is seen running, check the state, release it and wait for the end. Tests
 * that depend on process-wide state, such as the stack size or the thread numbering, run in a
 * fresh process.
 */
#include "UT_NullThread.h"
#include "UT_PThread.h"
#include "UT_Process.h"
#include "UT_Thread.h"
#include "UT_ThreadFarm.h"
#include "UT_ThreadSet.h"

#include "UT_EnvScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <poll.h>
#include <memory>
#include <sys/sysinfo.h>
#include <thread>
#include <vector>

namespace
{
// A job that runs until released, recording what it saw.
struct Gate
{
    std::atomic<bool> myOpen{false};
    std::atomic<int> myStarted{0};
    std::atomic<int> myFinished{0};
    std::atomic<int> myRunsWhenStarted{-1};
    std::atomic<pthread_t> myWorker{};

    void open() { myOpen.store(true); }
    // Bounded: a test that never opens the gate still ends.
    void waitOpen()
    {
        for (int i = 0; i < 2000 && !myOpen.load(); ++i)
            UTnap(1);
    }
    void waitStarted(int n)
    {
        // Gives up silently after 2000 naps, so the checks that follow have to notice a job that
        // never started.
        for (int i = 0; i < 2000 && myStarted.load() < n; ++i)
            UTnap(1);
    }
};

void *
gatedJob(void *data)
{
    Gate *gate = static_cast<Gate *>(data);
    // The worker's id is stored before myStarted goes up, so a test that has seen the start can
    // read it.
    gate->myWorker.store(pthread_self());
    gate->myStarted.fetch_add(1);
    gate->waitOpen();
    gate->myFinished.fetch_add(1);
    return nullptr;
}

struct Counter
{
    std::atomic<int> myRuns{0};
    std::atomic<bool> myOnCaller{false};
    // Taken on the thread that builds the Counter. Build it on the thread that calls startThread,
    // or myOnCaller does not tell whether the job ran inline.
    pthread_t myCaller = pthread_self();
};

void *
countJob(void *data)
{
    Counter *c = static_cast<Counter *>(data);
    c->myRuns.fetch_add(1);
    // This is stored after myRuns goes up, so wait for the thread itself before reading it;
    // polling myRuns is not enough.
    c->myOnCaller.store(pthread_equal(pthread_self(), c->myCaller) != 0);
    return nullptr;
}

// Joining in the destructor: the worker's stack is unwound on cancel.
struct UnwindMark
{
    std::atomic<int> *myCount;
    // Cancelling a thread under glibc unwinds its stack and runs C++ destructors, so this counts
    // on cancellation as well as on a normal return.
    ~UnwindMark() { myCount->fetch_add(1); }
};

// The two end counts tell the outcomes apart: a cancelled job leaves myUnwound at 1 and
// myCompleted at 0, and one that ran out leaves both at 1.
struct CancelProbe
{
    std::atomic<int> myStarted{0};
    std::atomic<int> myUnwound{0};
    std::atomic<int> myCompleted{0};
};

// Waits in poll (a cancellation point) for at most 5 s. The wait is made
// here rather than in a deeper instrumented frame: AddressSanitizer cannot
// unwind a cancelled thread through frames with poisoned locals.
void *
nappingJob(void *data)
{
    CancelProbe *p = static_cast<CancelProbe *>(data);
    // The mark exists before myStarted is set, so a cancellation sent after the start was seen
    // must pass through its destructor.
    UnwindMark mark{&p->myUnwound};
    p->myStarted.store(1);
    for (int i = 0; i < 500; ++i)
        poll(nullptr, 0, 10);
    p->myCompleted.store(1);
    return nullptr;
}

void
waitFor(const std::atomic<int> &v, int n)
{
    for (int i = 0; i < 2000 && v.load() < n; ++i)
        UTnap(1);
}
} // namespace

TEST(UT_ThreadTest, NumProcessorsFollowsTheThreadLimit)
{
    UT_EnvControl::getControl();
    const int configured = get_nprocs_conf() > 0 ? get_nprocs_conf() : 1;
    struct Case
    {
        const char *limit;
        int expected;
    };
    // A limit can lower the count but not raise it: with 8 processors configured, "2" gives 2 and
    // "100" gives 8. Here "-1" gives the full count.
    const Case cases[] = {
        {"-1", configured},
        {"1", 1},
        {"2", configured < 2 ? configured : 2},
        {"100", configured < 100 ? configured : 100},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.limit);
        UT_EnvScope env;
        env.set("CORVANE_MAXTHREADS", c.limit);
        UT_EnvScope::apply();
        // The count cached by the previous case would otherwise be returned again.
        UT_Thread::resetNumProcessors();
        EXPECT_EQ(UT_Thread::getNumProcessors(), c.expected);
        // Computed once: a later change needs a reset.
        env.set("CORVANE_MAXTHREADS", "1");
        UT_EnvScope::apply();
        EXPECT_EQ(UT_Thread::getNumProcessors(), c.expected);
    }
    // Drops the count cached under the last case's limit, so that later tests compute their own.
    UT_Thread::resetNumProcessors();
}

TEST(UT_ThreadTest, NullThreadRunsInline)
{
    UT_NullThread thread;
    EXPECT_EQ(thread.getState(), UT_Thread::ThreadIdle);
    EXPECT_EQ(thread.getSpinMode(), UT_Thread::ThreadLowUsage);
    EXPECT_TRUE(thread.isResourceHog());

    Counter c;
    // The job is over when startThread returns, so the checks below need no wait.
    EXPECT_TRUE(thread.startThread(countJob, &c));
    EXPECT_EQ(c.myRuns.load(), 1);
    EXPECT_TRUE(c.myOnCaller.load());
    EXPECT_EQ(thread.getState(), UT_Thread::ThreadIdle);
    // No thread is left behind, so waitThread and isValid both give 0, and the state never has to
    // leave idle for waitForState to return.
    EXPECT_EQ(thread.waitThread(1), 0);
    EXPECT_EQ(thread.isValid(), 0);
    thread.waitForState(UT_Thread::ThreadIdle);
    // A null function counts as a successful start.
    EXPECT_TRUE(thread.startThread(nullptr, nullptr));
    EXPECT_EQ(thread.killThread(), 0);
}

TEST(UT_ThreadTest, PersistentThreadRunsJobsInTurn)
{
    std::unique_ptr<UT_Thread> thread(UT_Thread::allocThread(UT_Thread::ThreadLowUsage));
    EXPECT_FALSE(thread->isResourceHog());
    EXPECT_EQ(thread->isValid(), 0);

    Gate first;
    ASSERT_TRUE(thread->startThread(gatedJob, &first));
    EXPECT_EQ(thread->getState(), UT_Thread::ThreadRunning);
    first.waitStarted(1);
    // The thread becomes valid with its first start, not when the object is made.
    EXPECT_EQ(thread->isValid(), 1);

    // The next job waits for the running one to finish.
    Gate second;
    // Opened in advance, so the second job does not hold up the wait for idle below.
    second.open();
    // The next startThread blocks this thread until the first job ends, so the gate has to be
    // opened from another one.
    std::thread opener([&first] {
        UTnap(30);
        first.open();
    });
    ASSERT_TRUE(thread->startThread(gatedJob, &second));
    // Read straight after the start returns: a 0 here would mean the second job was accepted while
    // the first was still running.
    EXPECT_EQ(first.myFinished.load(), 1);
    opener.join();

    thread->waitForState(UT_Thread::ThreadIdle);
    EXPECT_EQ(second.myFinished.load(), 1);
    // One worker ran both jobs; a persistent thread is not replaced between them.
    EXPECT_TRUE(pthread_equal(first.myWorker.load(), second.myWorker.load()));
    // Idle and persistent: still there, and waiting on it does not hang.
    EXPECT_EQ(thread->getState(), UT_Thread::ThreadIdle);
    // A result of 1 means the thread still exists, where a single-run thread gives 0 after its
    // job.
    EXPECT_EQ(thread->waitThread(1), 1);
}

TEST(UT_ThreadTest, SingleRunThreadEndsAndStartsAgain)
{
    UT_PThread thread(UT_Thread::ThreadSingleRun);
    // Several rounds on one object show that an ended thread leaves nothing behind that stops the
    // next start.
    for (int round = 0; round < 3; ++round)
    {
        Counter c;
        ASSERT_TRUE(thread.startThread(countJob, &c));
        EXPECT_EQ(thread.waitThread(1), 0);
        EXPECT_EQ(c.myRuns.load(), 1);
        EXPECT_FALSE(c.myOnCaller.load());
        EXPECT_EQ(thread.getState(), UT_Thread::ThreadIdle);
        EXPECT_EQ(thread.isValid(), 0);
    }
}

TEST(UT_ThreadTest, WorkersBlockSignals)
{
    struct Probe
    {
        sigset_t mask;
    } probe;
    sigemptyset(&probe.mask);
    UT_PThread thread(UT_Thread::ThreadSingleRun);
    ASSERT_TRUE(thread.startThread(
        [](void *data) -> void * {
            // With a null set, pthread_sigmask changes nothing and just reports the worker's
            // current mask.
            pthread_sigmask(SIG_BLOCK, nullptr, &static_cast<Probe *>(data)->mask);
            return nullptr;
        },
        &probe));
    // The worker writes into probe, so it has to be finished before the mask is read or probe goes
    // away.
    thread.waitThread(1);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGHUP, SIGCHLD})
        EXPECT_TRUE(sigismember(&probe.mask, sig)) << sig;

    // New threads inherit their creator's signal mask. If startThread blocks signals to hand that
    // mask on, it must restore the caller's own, or this thread would stop receiving them. The
    // check assumes the test was launched with SIGUSR1 unblocked.
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_FALSE(sigismember(&mine, SIGUSR1));
}

TEST(UT_ThreadTest, KillEndsIdleAndRunningThreads)
{
    // Idle persistent thread: woken to end.
    {
        UT_PThread thread(UT_Thread::ThreadLowUsage);
        Counter c;
        ASSERT_TRUE(thread.startThread(countJob, &c));
        thread.waitForState(UT_Thread::ThreadIdle);
        EXPECT_EQ(thread.killThread(), 0);
        EXPECT_EQ(thread.isValid(), 0);
        EXPECT_EQ(thread.waitThread(1), 0);
        EXPECT_EQ(thread.getState(), UT_Thread::ThreadIdle);
        // Starting again makes a new thread on the same object.
        ASSERT_TRUE(thread.startThread(countJob, &c));
        thread.waitForState(UT_Thread::ThreadIdle);
        // One run from each start: the kill neither repeats the first job nor loses the second.
        EXPECT_EQ(c.myRuns.load(), 2);
    }
    // Running job: cancelled at a cancellation point, its stack unwound.
    {
        CancelProbe probe;
        UT_PThread thread(UT_Thread::ThreadLowUsage);
        ASSERT_TRUE(thread.startThread(nappingJob, &probe));
        // Killing before the job has begun could end it with no mark on its stack, and myUnwound
        // would then stay at 0.
        waitFor(probe.myStarted, 1);
        EXPECT_EQ(thread.killThread(), 0);
        EXPECT_EQ(thread.isValid(), 0);
        EXPECT_EQ(thread.waitThread(1), 0);
        EXPECT_EQ(probe.myUnwound.load(), 1);
        EXPECT_EQ(probe.myCompleted.load(), 0);
        EXPECT_EQ(thread.getState(), UT_Thread::ThreadIdle);
    }
    // Nothing to kill.
    {
        UT_PThread thread(UT_Thread::ThreadLowUsage);
        EXPECT_EQ(thread.killThread(), 0);
    }
}

TEST(UT_ThreadTest, DeletingAThreadEndsOrWaitsForIt)
{
    // A job with no cancellation point is waited for.
    Gate gate;
    std::unique_ptr<UT_Thread> thread(UT_Thread::allocThread(UT_Thread::ThreadHighUsage));
    ASSERT_TRUE(thread->startThread(
        [](void *data) -> void * {
            Gate *g = static_cast<Gate *>(data);
            g->myStarted.fetch_add(1);
            // Spins on purpose: an atomic load is not a cancellation point, but a sleep in the
            // loop could be one, and the job might then be cancelled instead of waited for.
            while (!g->myOpen.load())
            {
            }
            g->myFinished.fetch_add(1);
            return nullptr;
        },
        &gate));
    gate.waitStarted(1);
    // thread.reset() below blocks until the job ends, so another thread has to open the gate.
    std::thread opener([&gate] {
        UTnap(20);
        gate.open();
    });
    thread.reset();
    // The destructor has returned, so the job must already be complete.
    EXPECT_EQ(gate.myFinished.load(), 1);
    opener.join();

    // A napping job is cancelled.
    CancelProbe probe;
    thread.reset(UT_Thread::allocThread(UT_Thread::ThreadLowUsage));
    ASSERT_TRUE(thread->startThread(nappingJob, &probe));
    // The job has to be inside its wait before the delete, so that the delete meets a running job.
    waitFor(probe.myStarted, 1);
    thread.reset();
    EXPECT_EQ(probe.myUnwound.load(), 1);
    EXPECT_EQ(probe.myCompleted.load(), 0);

    // Idle, never started, and ended threads.
    thread.reset(UT_Thread::allocThread(UT_Thread::ThreadLowUsage));
    Counter c;
    thread->startThread(countJob, &c);
    thread->waitForState(UT_Thread::ThreadIdle);
    // The new object is made first, then reset deletes the old, idle persistent thread.
    thread.reset(UT_Thread::allocThread(UT_Thread::ThreadSingleRun));
    thread->startThread(countJob, &c);
    thread.reset();
    // Deleting a single-run thread may return before its job has run, so the count is polled. It
    // must reach 2, one run from each thread: the delete may not drop the job.
    waitFor(c.myRuns, 2);
    EXPECT_EQ(c.myRuns.load(), 2);
}

TEST(UT_ThreadTest, StackSizeAndFailedCreation)
{
    // The stack size is shared by the whole process, so the impossible one set at the end must not
    // reach other tests. 4 << 20 is 4 MiB, and the second call passes 0, which has to leave that
    // size in place. The worker's real stack may be larger, but must stay under 8 MiB.
    UT_RUN_IN_FRESH_PROCESS({
        const int64 want = 4 << 20;
        UT_Thread::configureMaxThreads(0, want);
        UT_Thread::configureMaxThreads(0, 0);
        EXPECT_EQ(UT_Thread::getStackSize(), want);

        size_t got = 0;
        UT_PThread thread(UT_Thread::ThreadSingleRun);
        ASSERT_TRUE(thread.startThread(
            [](void *data) -> void * {
                pthread_attr_t attr;
                // pthread_getattr_np reads the attributes of the running thread, so this is the
                // stack it really has. If the call fails, got stays 0 and the lower bound catches
                // it.
                if (pthread_getattr_np(pthread_self(), &attr) == 0)
                {
                    pthread_attr_getstacksize(&attr, static_cast<size_t *>(data));
                    pthread_attr_destroy(&attr);
                }
                return nullptr;
            },
            &got));
        thread.waitThread(1);
        EXPECT_GE(got, (size_t)want);
        EXPECT_LT(got, (size_t)want * 2);

        // A stack that cannot be had: the start fails and leaves the
        // thread idle, so waits return.
        UT_Thread::configureMaxThreads(0, (int64)1 << 62);
        Counter c;
        UT_PThread failing(UT_Thread::ThreadLowUsage);
        EXPECT_FALSE(failing.startThread(countJob, &c));
        EXPECT_EQ(failing.getState(), UT_Thread::ThreadIdle);
        EXPECT_EQ(failing.isValid(), 0);
        failing.waitForState(UT_Thread::ThreadIdle);
        EXPECT_EQ(c.myRuns.load(), 0);
    });
}

TEST(UT_ThreadTest, SequentialIndicesAndMainThread)
{
    // Indices go out in the order threads first ask. In a process that had already run other
    // threads, the exact values 0, 1 and 2 could not be expected.
    UT_RUN_IN_FRESH_PROCESS({
        EXPECT_TRUE(pthread_equal(UT_Thread::getMainThreadId(), pthread_self()));
        EXPECT_EQ(UT_Thread::getMySequentialThreadIndex(), 0);

        std::atomic<int> a(-1), b(-1), a_again(-1);
        std::atomic<bool> b_done(false);
        std::thread ta([&] {
            a = UT_Thread::getMySequentialThreadIndex();
            // Stays alive until the second thread has its index, so that the two hold theirs at
            // the same time.
            while (!b_done.load())
                UTnap(1);
            // Asking again after another thread got index 2 must still give 1.
            a_again = UT_Thread::getMySequentialThreadIndex();
            EXPECT_FALSE(pthread_equal(UT_Thread::getMainThreadId(), pthread_self()));
        });
        while (a.load() < 0)
            UTnap(1);
        std::thread tb([&] {
            b = UT_Thread::getMySequentialThreadIndex();
            b_done = true;
        });
        tb.join();
        ta.join();
        EXPECT_EQ(a.load(), 1);
        EXPECT_EQ(b.load(), 2);
        EXPECT_EQ(a_again.load(), 1);
        EXPECT_EQ(UT_Thread::getMySequentialThreadIndex(), 0);
    });
}

TEST(UT_ThreadTest, SequentialIndexIsStablePerThread)
{
    const int threads = 8;
    // Each thread writes just its own elements, and they are read after the joins, so plain ints
    // need no lock.
    std::vector<int> first(threads, -1), second(threads, -1);
    std::vector<std::thread> pool;
    std::atomic<int> ready(0);
    for (int i = 0; i < threads; ++i)
    {
        pool.emplace_back([&, i] {
            first[i] = UT_Thread::getMySequentialThreadIndex();
            ready.fetch_add(1);
            // Holds every thread until all eight have an index. If one ended early and its number
            // were given out again, the comparison of pairs below would see a duplicate that is no
            // error.
            while (ready.load() < threads)
                UTnap(1);
            second[i] = UT_Thread::getMySequentialThreadIndex();
        });
    }
    for (std::thread &t : pool)
        t.join();
    for (int i = 0; i < threads; ++i)
    {
        EXPECT_GE(first[i], 0);
        EXPECT_EQ(first[i], second[i]);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(first[i], first[j]);
    }
}

TEST(UT_ThreadTest, ThreadSetOfOne)
{
    // Inline: the job runs on the caller during go().
    {
        // The second argument asks for a lone thread to run inline; with 0, as in the next block,
        // the job gets a thread of its own.
        UT_ThreadSet set(1, 1);
        Counter c;
        set.setFunc(countJob);
        set.setUserData(&c);
        set.go();
        EXPECT_EQ(c.myRuns.load(), 1);
        EXPECT_TRUE(c.myOnCaller.load());
        EXPECT_TRUE(set.getThread(0)->isResourceHog());
        // A result of false means nothing is still running.
        EXPECT_FALSE(set.wait(0));
    }
    // Not inline: a POSIX thread.
    {
        UT_ThreadSet set(1, 0);
        Counter c;
        set.setFunc(countJob);
        set.setUserData(&c);
        set.go();
        EXPECT_FALSE(set.wait(1));
        EXPECT_EQ(c.myRuns.load(), 1);
        EXPECT_FALSE(c.myOnCaller.load());
        EXPECT_FALSE(set.getThread(0)->isResourceHog());
    }
}

TEST(UT_ThreadTest, ThreadSetSpreadsItemsByStride)
{
    struct Item
    {
        std::atomic<int64> hits;
        int64 pad;
    };
    // Ties the item size to the literal 16 passed to setDataStride below; growing Item without
    // changing both would send threads to the wrong addresses.
    static_assert(sizeof(Item) == 16, "16-byte items");
    const int n = 4;
    // The extra item lies just past the last thread's data and must stay at 0, so a stride that is
    // too long or one thread too many shows up.
    Item items[n + 1];
    for (Item &it : items)
    {
        it.hits = 0;
        it.pad = 0;
    }

    UT_ThreadSet set(n);
    EXPECT_EQ(set.getNumThreads(), n);
    // Indices outside 0 to n - 1 give null.
    EXPECT_EQ(set.getThread(-1), nullptr);
    EXPECT_EQ(set.getThread(n), nullptr);
    ASSERT_NE(set.getThread(n - 1), nullptr);

    // No function: nothing starts.
    set.go();
    EXPECT_FALSE(set.wait(0));

    set.setFunc([](void *data) -> void * {
        static_cast<Item *>(data)->hits.fetch_add(1);
        return nullptr;
    });
    set.setUserData(&items[0]);
    // Thread i gets the user data pointer plus i * 16 bytes, so thread 3 gets offset 48, which is
    // items[3].
    set.setDataStride(16);
    for (int round = 1; round <= 3; ++round)
    {
        set.go();
        // Blocks until the round is over; without it the hit counts could be read too early.
        EXPECT_FALSE(set.wait(1));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(items[i].hits.load(), round) << i;
        EXPECT_EQ(items[n].hits.load(), 0);
        // Persistent threads that are idle are not "still running".
        EXPECT_FALSE(set.wait(0));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(set.getThread(i)->isValid(), 1);
    }

    // Changes the mode but keeps the function, data and stride: the next go() needs no new setup
    // and takes the hits from 3 to 4.
    set.reuse(UT_Thread::ThreadSingleRun);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(set.getThread(i)->getSpinMode(), UT_Thread::ThreadSingleRun);
    set.go();
    set.wait(1);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(items[i].hits.load(), 4);
}

TEST(UT_ThreadTest, ThreadSetWaitWithoutBlocking)
{
    Gate gate;
    UT_ThreadSet set(2);
    set.setFunc(gatedJob);
    set.setUserData(&gate);
    // With stride 0 both threads get the same Gate, so one open() releases them together.
    set.setDataStride(0);
    set.go();
    gate.waitStarted(2);
    // With 0, wait reports at once: true, because both jobs are held at the gate. With 1 it blocks
    // until they end.
    EXPECT_TRUE(set.wait(0));
    gate.open();
    EXPECT_FALSE(set.wait(1));
    EXPECT_FALSE(set.wait(0));
    EXPECT_EQ(gate.myFinished.load(), 2);
}

TEST(UT_ThreadTest, ThreadFarmHandsOutIdleThreads)
{
    const int n = 3;
    // Declared outside the farm's block, so the gate outlives the threads whose jobs use it.
    Gate gate;
    {
        UT_ThreadFarm farm(n);
        EXPECT_EQ(farm.getNumThreads(), n);
        std::vector<UT_Thread *> busy;
        for (int i = 0; i < n; ++i)
        {
            int index = -1;
            UT_Thread *t = farm.nextThread(&index, 0);
            ASSERT_NE(t, nullptr);
            // The threads handed out earlier are still held at the gate, so the first idle one is
            // always number i.
            EXPECT_EQ(index, i);
            ASSERT_TRUE(t->startThread(gatedJob, &gate));
            busy.push_back(t);
        }
        // An arbitrary value that shows a failed request leaves the index untouched.
        int index = 42;
        EXPECT_EQ(farm.nextThread(&index, 0), nullptr);
        EXPECT_EQ(index, 42);

        std::thread opener([&gate] {
            UTnap(30);
            gate.open();
        });
        UT_Thread *t = farm.nextThread(&index, 1);
        EXPECT_NE(t, nullptr);
        // Any of the three may become idle first, so the test just checks that the thread and the
        // index belong together.
        EXPECT_EQ(t, busy[(unsigned)index]);
        opener.join();

        // wait ends every thread.
        EXPECT_TRUE(farm.wait());
        // The pointers stay valid after the wait, as the farm still owns the ended threads; their
        // mode is now single-run.
        for (UT_Thread *b : busy)
        {
            EXPECT_EQ(b->isValid(), 0);
            EXPECT_EQ(b->getState(), UT_Thread::ThreadIdle);
            EXPECT_EQ(b->getSpinMode(), UT_Thread::ThreadSingleRun);
        }
        // The thread handed out last was given no job, so the count stays at three.
        EXPECT_EQ(gate.myFinished.load(), n);
    }

    // The destructor ends threads that are still busy once their jobs end.
    Gate later;
    std::thread opener([&later] {
        // Opening the gate after the job has started makes the farm's destructor meet a running
        // job.
        later.waitStarted(1);
        UTnap(20);
        later.open();
    });
    {
        UT_ThreadFarm farm(2);
        int index;
        // Nothing in this block waits for the job, so the farm's destructor has to.
        farm.nextThread(&index, 1)->startThread(gatedJob, &later);
    }
    // A job cancelled instead of allowed to end would leave this at 0.
    EXPECT_EQ(later.myFinished.load(), 1);
    opener.join();
}
