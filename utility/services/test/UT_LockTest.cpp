/*
 * Checks a lock in its plain, recursive and debug forms, both by the state it reports and by
 * threads that compete for it. Several tests start from a lock made held, so failed attempts give
 * an exact collision count and the elapsed time tells whether a form napped. Other tests bring in
 * threads: one waits for a trigger, and four at a time update plain counters that nothing but the
 * lock protects. The debug form is judged by the text it leaves on stderr when destroyed.
 */
#include "UT_DebugLock.h"
#include "UT_Lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/sysinfo.h>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;

double
msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
} // namespace

TEST(UT_LockTest, InitialStateAndSpinCount)
{
    UT_Lock free_lock;
    EXPECT_FALSE(free_lock.isLocked());
    EXPECT_EQ(free_lock.getCollisions(), 0u);

    // A first argument of 1 makes the lock start out held, so tryLock fails until someone calls
    // unlock.
    UT_Lock held(1);
    EXPECT_TRUE(held.isLocked());
    EXPECT_FALSE(held.tryLock());
    held.unlock();
    EXPECT_TRUE(held.tryLock());

    // A recursive lock made held has no owner: only unlock frees it.
    UT_Lock rheld(1, true);
    EXPECT_TRUE(rheld.isLocked());
    EXPECT_EQ(rheld.getDepth(), 0);
    EXPECT_FALSE(rheld.tryLock());
    rheld.unlock();
    EXPECT_FALSE(rheld.isLocked());

    int spin = UT_Lock::getSpinCount();
    // The expected value follows the number of configured processors. With a single one, spinning
    // cannot help, because the holder needs that same processor to reach its unlock.
    EXPECT_EQ(spin, get_nprocs_conf() < 2 ? 1 : 4000);
}

// Counted forms on a lock that stays held: attempts are counted as collisions.
TEST(UT_LockTest, CountedAttemptsOnHeldLock)
{
    struct Case
    {
        const char *form;
        int count;
    };
    const Case cases[] = {{"lock", 0}, {"lock", 5}, {"lockNap", 0}, {"lockNap", 3}, {"lockLW", 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.count));
        UT_Lock lock(1);
        Clock::time_point t0 = Clock::now();
        bool got;
        if (std::string(c.form) == "lock")
            got = lock.lock(c.count);
        else if (std::string(c.form) == "lockNap")
            got = lock.lockNap(c.count);
        else
            got = lock.lockLW(c.count);
        double ms = msSince(t0);
        EXPECT_FALSE(got);
        // The count is the number of retries after a first attempt that is made in any case: count
        // 0 gives 1 collision and count 5 gives 6.
        EXPECT_EQ(lock.getCollisions(), (uint32)(c.count + 1));
        // A nap takes 10 ms, so lockNap(3) needs at least 30 ms, less half a millisecond of
        // tolerance. The other forms must finish in less time than one nap.
        if (std::string(c.form) == "lockNap")
            EXPECT_GE(ms, 10.0 * c.count - 0.5);
        else
            EXPECT_LT(ms, 9.0); // no nap at all
    }
}

TEST(UT_LockTest, CountedLightWeightSpinsThenNaps)
{
    int spin = UT_Lock::getSpinCount();
    UT_Lock lock(1);
    Clock::time_point t0 = Clock::now();
    // spin + 3 attempts: spin + 1 without pause, then two naps.
    EXPECT_FALSE(lock.lockLW(spin + 2));
    double ms = msSince(t0);
    EXPECT_EQ(lock.getCollisions(), (uint32)(spin + 3));
    // With a spin count of 4000, lockLW(4002) makes 4003 attempts, and the last two each follow
    // the spinning phase with a 10 ms nap.
    EXPECT_GE(ms, 19.5);

    UT_Lock free_lock;
    EXPECT_TRUE(free_lock.lockLW(0));
    EXPECT_TRUE(free_lock.isLocked());
    EXPECT_EQ(free_lock.getCollisions(), 0u);
}

TEST(UT_LockTest, RecursiveNeedsOneUnlockPerAcquisition)
{
    UT_Lock lock(0, true);
    lock.lock();
    EXPECT_TRUE(lock.tryLock());
    lock.lockLW();
    // The three ways of taking the lock share one depth count, so they can be mixed freely by the
    // owner and none of these calls collides.
    EXPECT_EQ(lock.getDepth(), 3);
    EXPECT_TRUE(pthread_equal(lock.getOwner(), pthread_self()));
    EXPECT_EQ(lock.getCollisions(), 0u);

    // Another thread is kept out while any level is held.
    bool other_got = true;
    lock.unlock();
    lock.unlock();
    EXPECT_TRUE(lock.isLocked());
    // The result starts as true, so false can only come from a refused tryLock. Joining before the
    // check lets a plain bool carry it between the threads.
    std::thread([&] { other_got = lock.tryLock(); }).join();
    EXPECT_FALSE(other_got);
    EXPECT_EQ(lock.getCollisions(), 1u);

    lock.unlock();
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.getOwner(), pthread_t());
    EXPECT_EQ(lock.getDepth(), 0);
    std::thread([&] { other_got = lock.tryLock(); lock.unlock(); }).join();
    EXPECT_TRUE(other_got);
}

TEST(UT_LockTest, NonRecursiveHolderCollidesWithItself)
{
    UT_Lock lock;
    lock.lock();
    // tryLock is used here because an uncounted lock() by the holder would wait for itself.
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    EXPECT_EQ(lock.getCollisions(), 2u);
    EXPECT_EQ(lock.getOwner(), pthread_t());
    lock.unlock();
    EXPECT_FALSE(lock.isLocked());
}

TEST(UT_LockTest, CopyAndAssignmentCarryTheState)
{
    UT_Lock src(0, true);
    src.lock();
    src.lock();
    src.debugLock(true);
    UT_Lock other(1);
    // This failed attempt gives the lock one collision, which the assignment further down has to
    // carry over.
    EXPECT_FALSE(other.tryLock());

    UT_Lock copy(src);
    EXPECT_TRUE(copy.isLocked());
    EXPECT_TRUE(copy.isRecursive());
    EXPECT_TRUE(copy.isDebug());
    EXPECT_EQ(copy.getDepth(), 2);

    // Assignment replaces the whole state: the recursive and debug flags and the depth of 2
    // disappear, while the held state and the collision come from the source.
    src = other;
    EXPECT_TRUE(src.isLocked());
    EXPECT_FALSE(src.isRecursive());
    EXPECT_FALSE(src.isDebug());
    EXPECT_EQ(src.getCollisions(), 1u);
    EXPECT_EQ(src.getDepth(), 0);

    src.debugLock(true);
    src.debugLock(false);
    EXPECT_FALSE(src.isDebug());
}

TEST(UT_LockTest, WaitForTriggerWaitsForAnotherThread)
{
    UT_Lock trigger;
    int payload = 0; // plain data handed over by the trigger
    std::atomic<bool> waiting(false);
    std::thread waiter([&] {
        waiting = true;
        trigger.waitForTrigger();
        EXPECT_EQ(payload, 42);
    });
    while (!waiting)
        std::this_thread::yield();
    // Give the waiter time to take the lock once and start waiting again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    payload = 42;
    trigger.trigger();
    waiter.join();
    EXPECT_FALSE(trigger.isLocked());
}

// Mutual exclusion and hand-over of plain data under contention, for each
// way of taking the lock.
TEST(UT_LockTest, StressMutualExclusion)
{
    const int nthreads = 4;
    const int iterations = 20000;
    for (int form = 0; form < 4; ++form)
    {
        SCOPED_TRACE(form);
        UT_Lock lock(0, form == 3);
        int64 counter = 0;
        int64 shadow = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < nthreads; ++t)
        {
            // The form is captured by value and the rest by reference, which holds because the
            // threads are joined before these locals leave scope.
            threads.emplace_back([&, form] {
                for (int i = 0; i < iterations; ++i)
                {
                    switch (form)
                    {
                    case 0: lock.lock(); break;
                    case 1: lock.lockLW(); break;
                    case 2: while (!lock.tryLock()) {} break;
                    default: lock.lock(); lock.lock(); break;
                    }
                    // Reading and writing the counter are separate steps, so two threads inside at
                    // once would lose an update and the total would fall short of 4 * 20000 =
                    // 80000.
                    int64 c = counter;
                    shadow += 1;
                    counter = c + 1;
                    // Form 3 takes the recursive lock twice per round and so has to release it
                    // twice.
                    if (form == 3)
                        lock.unlock();
                    lock.unlock();
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(counter, (int64)nthreads * iterations);
        EXPECT_EQ(shadow, counter);
        EXPECT_FALSE(lock.isLocked());
    }
}

TEST(UT_DebugLockTest, ReportsCollisionsWhenDestroyed)
{
    // The inner block ends the lock's life while stderr is still captured, since the report is
    // printed by the destructor.
    testing::internal::CaptureStderr();
    {
        UT_DebugLock lock("alloc", 1);
        EXPECT_STREQ(lock.getName(), "alloc");
        EXPECT_FALSE(lock.lock(6)); // 7 failed attempts
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lock[alloc]: 7 collisions\n");
}
