#include "UT_ThreadedAlgorithm.h"

#include "UT_Lock.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// 0: the machine's default.
std::atomic<int> theMaxJobs{0};

// Runners given back, for reuse.
std::mutex theFreeLock;
UT_ThreadedAlgorithm *theFreeList = nullptr;

int
defaultJobs()
{
    static const int theDefault = [] {
        int n = 0;
        try
        {
            n = tbb::this_task_arena::max_concurrency();
        }
        catch (...)
        {
            n = 0;
        }
        if (n < 1)
            n = (int)std::thread::hardware_concurrency();
        return n < 1 ? 1 : n;
    }();
    return theDefault;
}

// The state of one run, shared by the threads that take part in it. oneTBB
// orders the caller's writes before its tasks; a pool thread's leaving
// releases what it did, and the caller acquires that when the run ends.
// Claiming job numbers orders nothing, so jobs stay unordered with each
// other (as the race checker should see them).
struct ut_Run
{
    void (*func)(void *, const UT_JobInfo &);
    void *functor;
    UT_Lock *lock;
    int njobs;
    std::atomic<int> next;
    std::atomic<int> left;

    void work()
    {
        for (;;)
        {
            const int job = next.fetch_add(1, std::memory_order_relaxed);
            if (job >= njobs)
                break;
            func(functor, UT_JobInfo(job, njobs, lock));
        }
        left.fetch_add(1, std::memory_order_release);
    }
};

#if defined(__SANITIZE_THREAD__)
// The race checker cannot see oneTBB order the caller's writes before the
// tasks; a process-wide counter, never written plainly, shows it that.
std::atomic<unsigned> theHandOver{0};
inline void
publishRun()
{
    theHandOver.fetch_add(1, std::memory_order_release);
}
inline void
takeRun()
{
    (void)theHandOver.load(std::memory_order_acquire);
}
#else
inline void
publishRun()
{
}
inline void
takeRun()
{
}
#endif

// What oneTBB copies into its tasks: only the address of the run.
struct ut_RunBody
{
    ut_Run *run;
    void operator()(const tbb::blocked_range<int> &) const
    {
        takeRun();
        run->work();
    }
};

} // namespace

UT_ThreadedAlgorithm *
UT_ThreadedAlgorithm::lockThreadedAlgorithm()
{
    {
        std::lock_guard<std::mutex> guard(theFreeLock);
        if (UT_ThreadedAlgorithm *alg = theFreeList)
        {
            theFreeList = alg->myNextFree;
            alg->myNextFree = nullptr;
            return alg;
        }
    }
    return new UT_ThreadedAlgorithm();
}

void
UT_ThreadedAlgorithm::releaseThreadedAlgorithm(UT_ThreadedAlgorithm *alg)
{
    if (!alg)
        return;
    std::lock_guard<std::mutex> guard(theFreeLock);
    alg->myNextFree = theFreeList;
    theFreeList = alg;
}

void
UT_ThreadedAlgorithm::setMaxJobs(int n)
{
    theMaxJobs.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int
UT_ThreadedAlgorithm::getMaxJobs()
{
    const int n = theMaxJobs.load(std::memory_order_relaxed);
    return n > 0 ? n : defaultJobs();
}

void
UT_ThreadedAlgorithm::runJobs(JobFunc func, void *functor, UT_Lock *lock)
{
    UT_Lock runlock(0, false);
    if (!lock)
        lock = &runlock;

    const int njobs = getMaxJobs();
    if (njobs == 1)
    {
        func(functor, UT_JobInfo(0, 1, lock));
        return;
    }

    // Jobs claim their numbers from a counter, so each number runs exactly
    // once whichever thread takes it, and the calling thread runs whatever
    // the pool left (all of it when the pool failed).
    ut_Run run;
    run.func = func;
    run.functor = functor;
    run.lock = lock;
    run.njobs = njobs;
    run.left.store(0, std::memory_order_relaxed);
    run.next.store(0, std::memory_order_relaxed);
    publishRun();

    try
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, njobs, 1), ut_RunBody{&run},
                          tbb::simple_partitioner());
    }
    catch (...)
    {
    }
    run.work();

    // parallel_for has returned, so every pool thread has left the run;
    // acquiring their leaving orders all they did before what follows.
    (void)run.left.load(std::memory_order_acquire);
}

#if defined(__SANITIZE_THREAD__)
// oneTBB is not built for ThreadSanitizer: the hand-over inside its task
// pool is invisible to it and shows up as races in oneTBB's own code (its
// inline parts included). Those are dropped: races whose innermost frame is
// oneTBB's, and races under the oneTBB routines that never call job code.
// Races in job code are still reported.
extern "C" const char *
__tsan_default_suppressions()
{
    return "called_from_lib:libtbb.so\n"
           "race_top:/oneapi/tbb/\n"
           "race_top:libtbb.so\n"
           "race:tbb::detail::d1::fold_tree\n"
           "race:tbb::detail::d1::wait_context\n"
           "race:tbb::detail::d1::wait_node\n"
           "race:tbb::detail::d1::tree_node\n"
           "race:tbb::detail::d1::node::node\n";
}
#endif
