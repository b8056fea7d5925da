/*
 * Checks how a count of units is split among jobs and how a body is run once per job. The first
 * tests call divideWork on job descriptors built by hand, so no run is involved. The others pin
 * the job count, take an algorithm object with lockThreadedAlgorithm, hand it a callable and
 * release it, or use the one-call runInvokePartial. Results are read after the run has returned;
 * where several jobs run, they write to slots of their own, to atomics or under the job lock.
 */
#include "UT_JobInfo.h"
#include "UT_Lock.h"
#include "UT_SparseMatrix.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_Vector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <tuple>
#include <vector>

namespace {

// Pins the job count for one test and restores the default afterwards.
class ThreadedJobs : public ::testing::Test
{
protected:
    // The count is static state that outlives a test. Restoring it here rather than at the end of
    // each body also covers a test that a failed ASSERT leaves early.
    void TearDown() override { UT_ThreadedAlgorithm::setMaxJobs(0); }
};

// One split and its expected boundaries. starts holds jobs + 1 entries because the last job's end
// is read from starts[jobs]; two equal neighbours mean an empty share.
struct DivideCase
{
    int units, jobs;
    std::vector<int> starts; // job j gets [starts[j], starts[j + 1])
};

TEST(UT_JobInfo, DivideWorkSplitsContiguouslyInJobOrder)
{
    // Boundary j is units * j / jobs rounded down. For 10 units and 4 jobs that gives 0, 2.5, 5,
    // 7.5 and 10, so 0, 2, 5, 7, 10. With 3 units and 5 jobs the shares are 0, 1, 0, 1 and 1 units
    // long, so empty shares can come before full ones.
    const DivideCase cases[] = {
        {10, 1, {0, 10}},
        {10, 3, {0, 3, 6, 10}},
        {10, 4, {0, 2, 5, 7, 10}},
        {3, 5, {0, 0, 1, 1, 2, 3}},
        {0, 3, {0, 0, 0, 0}},
        {7, 7, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const DivideCase &c : cases)
    {
        for (int j = 0; j < c.jobs; ++j)
        {
            // No expected boundary is negative, so an output that divideWork left unset would
            // show.
            int start = -1, end = -1;
            UT_JobInfo(j, c.jobs, nullptr).divideWork(c.units, start, end);
            EXPECT_EQ(start, c.starts[j]) << c.units << " units, job " << j << " of " << c.jobs;
            EXPECT_EQ(end, c.starts[j + 1]) << c.units << " units, job " << j << " of " << c.jobs;
        }
    }
}

TEST(UT_JobInfo, DivideWorkEdgeCases)
{
    int s, e;
    // A job outside the run, and negative counts, get nothing.
    UT_JobInfo(3, 3, nullptr).divideWork(9, s, e);
    // Just the emptiness of the range matters here, not where it lies: a loop from s to e does
    // nothing.
    EXPECT_EQ(s, e);
    UT_JobInfo(-1, 3, nullptr).divideWork(9, s, e);
    EXPECT_EQ(s, e);
    UT_JobInfo(0, 2, nullptr).divideWork(-5, s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);

    // Large 64-bit counts split without overflow.
    const int64 n = (int64(1) << 40) + 7;
    // Each start must equal the end before it and the lengths must add up to n, which together
    // rule out gaps, overlaps and a lost remainder.
    int64 s64, e64, total = 0, prev = 0;
    for (int j = 0; j < 6; ++j)
    {
        UT_JobInfo(j, 6, nullptr).divideWork(n, s64, e64);
        EXPECT_EQ(s64, prev);
        total += e64 - s64;
        prev = e64;
    }
    EXPECT_EQ(total, n);
}

TEST_F(ThreadedJobs, EveryJobRunsOnceWithThePinnedCount)
{
    for (int n : {1, 2, 3, 8, 33})
    {
        UT_ThreadedAlgorithm::setMaxJobs(n);
        EXPECT_EQ(UT_ThreadedAlgorithm::getMaxJobs(), n);

        // Atomics can't be copied, so the vector is built at its final size, with each count
        // starting at zero.
        std::vector<std::atomic<int>> calls(n);
        std::atomic<int> badcount{0};
        // Jobs record what they see in atomics and the expectations run later on the test's
        // thread. The index is checked before it is used, so a wrong job number is counted in
        // badcount instead of writing outside calls.
        auto job = [&](const UT_JobInfo &info) {
            if (info.numJobs() != n || info.job() < 0 || info.job() >= n)
                ++badcount;
            else
                ++calls[info.job()];
            return 0;
        };
        UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
        ASSERT_NE(alg, nullptr);
        alg->run(job, nullptr);
        UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);

        EXPECT_EQ(badcount.load(), 0);
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(calls[j].load(), 1) << "job " << j << " of " << n;
    }
}

TEST_F(ThreadedJobs, DefaultCountAndSingleJobOnCallingThread)
{
    // Zero and negative counts both select the default, which depends on the machine; at least one
    // job is all that can be expected of it.
    UT_ThreadedAlgorithm::setMaxJobs(0);
    EXPECT_GE(UT_ThreadedAlgorithm::getMaxJobs(), 1);
    UT_ThreadedAlgorithm::setMaxJobs(-4);
    EXPECT_GE(UT_ThreadedAlgorithm::getMaxJobs(), 1);

    UT_ThreadedAlgorithm::setMaxJobs(1);
    const pthread_t self = pthread_self();
    // Plain variables are enough for these results, because the count is pinned to 1 and the body
    // runs a single time.
    bool samethread = false;
    UT_Lock *seen = nullptr;
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    alg->run([&](const UT_JobInfo &info) {
        // pthread_t has no portable == operator; pthread_equal returns nonzero for the same
        // thread.
        samethread = pthread_equal(self, pthread_self()) != 0;
        seen = info.getLock();
        return 0;
    });
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    EXPECT_TRUE(samethread);
    // Without a lock of the caller's, the run supplies one.
    EXPECT_NE(seen, nullptr);
}

TEST_F(ThreadedJobs, JobsShareTheCallersLock)
{
    UT_ThreadedAlgorithm::setMaxJobs(6);
    UT_Lock lock(0, false);
    // Deliberately not atomic: if the jobs did not exclude each other through the shared lock,
    // increments could be lost and the total could fall short of 6 * 1000.
    int counter = 0; // guarded by the job lock
    std::atomic<int> wronglock{0};
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    alg->run(
        [&](const UT_JobInfo &info) {
            // Compared before the lock is taken, so several jobs may get here at once; that is why
            // wronglock is atomic.
            if (info.getLock() != &lock)
                ++wronglock;
            for (int i = 0; i < 1000; ++i)
            {
                info.lock();
                ++counter;
                info.unlock();
            }
            return 0;
        },
        &lock);
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    EXPECT_EQ(wronglock.load(), 0);
    EXPECT_EQ(counter, 6000);
}

// A job owner in the shape the simulation classes use: a body taking its
// arguments and the job, and an adapter taking them packed in a tuple.
class Scaler
{
public:
    // Keeps a reference, so the vector must outlive the Scaler and keep its size while jobs run.
    explicit Scaler(std::vector<double> &data) : myData(data) {}

    // Needs no lock, since each job changes just the items in its own share. add must have at
    // least as many items as myData.
    void scalePartial(double s, const std::vector<double> &add, const UT_JobInfo &info)
    {
        int start, end;
        info.divideWork((int)myData.size(), start, end);
        for (int i = start; i < end; ++i)
            myData[i] = myData[i] * s + add[i];
    }
    // Unpacks the tuple and forwards to scalePartial. The pack holds add by reference, so that
    // vector has to live until the run is over.
    int scaleInvokePartial(const std::tuple<double, const std::vector<double> &> &args,
                           const UT_JobInfo &info)
    {
        scalePartial(std::get<0>(args), std::get<1>(args), info);
        return 0;
    }

    // A const body: records which job saw each item.
    int ownerInvokePartial(const std::tuple<std::vector<int> &> &args, const UT_JobInfo &info) const
    {
        // The tuple is const but its element is a reference, so the caller's vector can still be
        // written.
        std::vector<int> &owner = std::get<0>(args);
        int start, end;
        info.divideWork((int)owner.size(), start, end);
        for (int i = start; i < end; ++i)
            owner[i] = info.job();
        return 0;
    }

private:
    std::vector<double> &myData;
};

TEST_F(ThreadedJobs, BoundMemberJobsCoverTheDataOnce)
{
    const int n = 10007;
    std::vector<double> data(n), add(n);
    for (int i = 0; i < n; ++i)
    {
        data[i] = i;
        add[i] = 0.5 * i;
    }
    Scaler scaler(data);

    UT_ThreadedAlgorithm::setMaxJobs(5);
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    // The handler ties the object to its member function, and the binder below fixes the first
    // argument, leaving a callable that takes just the job info, as run expects.
    UT_MemFunHandler2 handler(&scaler, &Scaler::scaleInvokePartial);
    UT_BindFirst1 job(handler, std::tuple<double, const std::vector<double> &>(2.0, add));
    alg->run(job, nullptr);
    // A pointer to the functor runs it as well.
    alg->run(&job, nullptr);
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    // Two runs were made, so item 4 goes 4 * 2 + 2 = 10, then 10 * 2 + 2 = 22. These values are
    // multiples of 0.5 and small enough to be exact in a double, so they are compared without a
    // tolerance.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(data[i], (i * 2.0 + 0.5 * i) * 2.0 + 0.5 * i) << i;

    // The one-call form with a const member: the shares of the jobs are
    // contiguous and in job order.
    std::vector<int> owner(n, -1);
    const Scaler &cscaler = scaler;
    UT_ThreadedAlgorithm::runInvokePartial(&cscaler, &Scaler::ownerInvokePartial,
                                           std::tuple<std::vector<int> &>(owner));
    // Starting at 0, ending at 4 and never rising by more than one means that all five jobs got
    // items and that no -1 is left.
    EXPECT_EQ(owner.front(), 0);
    EXPECT_EQ(owner.back(), 4);
    for (int i = 1; i < n; ++i)
        ASSERT_TRUE(owner[i] == owner[i - 1] || owner[i] == owner[i - 1] + 1) << i;
}

// Job bodies behind adapters written by UT_INVOKE_PARTIAL: a pack with a
// value and a reference, a bare argument, an empty pack and a const body.
class Recorder
{
public:
    void addPartial(int value, std::vector<int> &seen, const UT_JobInfo &info)
    {
        // The job number picks the element, so jobs never touch the same one; seen needs an entry
        // for each job.
        seen[info.job()] += value;
    }
    // Writes addInvokePartial, which unpacks the tuple into the leading arguments of addPartial
    // and passes the job info last.
    UT_INVOKE_PARTIAL(add, std::tuple<int, std::vector<int> &>)
    void barePartial(std::vector<int> *seen, const UT_JobInfo &info) { (*seen)[info.job()] += 10; }
    // With an argument type that is not a tuple, the value is passed on as it is.
    UT_INVOKE_PARTIAL(bare, std::vector<int> *)
    void countPartial(const UT_JobInfo &) { myCount++; }
    // The count is one member shared by all jobs, hence its atomic type; the empty tuple adds no
    // arguments before the job info.
    UT_INVOKE_PARTIAL(count, std::tuple<>)
    void ownerPartial(std::vector<int> &owner, const UT_JobInfo &info) const
    {
        owner[info.job()] = info.numJobs();
    }
    UT_INVOKE_PARTIAL_CONST(owner, std::tuple<std::vector<int> &>)

    std::atomic<int> myCount{0};
};

TEST_F(ThreadedJobs, WrittenAdaptersUnpackTheirPackOncePerJob)
{
    UT_ThreadedAlgorithm::setMaxJobs(3);
    Recorder rec;
    std::vector<int> seen(3, 0), owner(3, -1);
    UT_ThreadedAlgorithm::runInvokePartial(&rec, &Recorder::addInvokePartial,
                                           std::tuple<int, std::vector<int> &>(7, seen));
    UT_ThreadedAlgorithm::runInvokePartial(&rec, &Recorder::bareInvokePartial, &seen);
    UT_ThreadedAlgorithm::runInvokePartial(&rec, &Recorder::countInvokePartial, std::tuple<>());
    const Recorder &crec = rec;
    UT_ThreadedAlgorithm::runInvokePartial(&crec, &Recorder::ownerInvokePartial,
                                           std::tuple<std::vector<int> &>(owner));
    // Each element got 7 from the tuple form and 10 from the bare pointer form.
    EXPECT_EQ(seen, std::vector<int>({17, 17, 17}));
    // Has to come before the direct adapter call at the end of the test, which runs countPartial
    // once more.
    EXPECT_EQ(rec.myCount, 3);
    EXPECT_EQ(owner, std::vector<int>({3, 3, 3}));
    // The adapter returns 0 whatever its body does.
    EXPECT_EQ(rec.countInvokePartial(std::tuple<>(), UT_JobInfo(0, 1, nullptr)), 0);
}

TEST_F(ThreadedJobs, ResultsDependOnlyOnTheJobCount)
{
    // Each job writes a partial sum of its share: the table is the same on
    // every run with the same count.
    const int n = 100000;
    // Returns one sum per job. Floating-point sums depend on how terms are grouped, so exact
    // equality is asked only between runs with the same count. With 7 jobs, job 0 sums items 0 to
    // 14284 and job 6 items 85714 to 99999.
    auto partialSums = [&](int jobs) {
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        std::vector<double> sums(jobs, 0.0);
        UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
        alg->run([&](const UT_JobInfo &info) {
            int start, end;
            info.divideWork(n, start, end);
            double s = 0;
            for (int i = start; i < end; ++i)
                s += 1.0 / (1.0 + i);
            sums[info.job()] = s;
            return 0;
        });
        UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
        return sums;
    };
    const std::vector<double> first = partialSums(7);
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(partialSums(7), first);
}

TEST_F(ThreadedJobs, NestedRunsAndManyRunners)
{
    UT_ThreadedAlgorithm::setMaxJobs(4);
    std::atomic<int> inner{0};
    UT_ThreadedAlgorithm *outer = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    // Each of the 4 outer jobs takes an algorithm object of its own and runs 4 inner jobs on it,
    // so the body is reached 16 times.
    outer->run([&](const UT_JobInfo &) {
        UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
        alg->run([&](const UT_JobInfo &) {
            ++inner;
            return 0;
        });
        UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
        return 0;
    });
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(outer);
    EXPECT_EQ(inner.load(), 16);
    // Releasing a null pointer is accepted.
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(nullptr);
}

TEST_F(ThreadedJobs, LinearAlgebraJobsMatchTheSerialForms)
{
    // A banded matrix large enough for the callers' threaded path.
    const int n = 6001;
    UT_SparseMatrix a(n, n);
    for (int i = 0; i < n; ++i)
    {
        // Row i has a diagonal of 4, 5 or 6, a -1 to its left and a multiple of 0.25 seven columns
        // to the right, so shares reading x across their boundaries are covered. The conditions
        // keep the columns inside the matrix.
        a.addToElement(i, i, 4.0 + (i % 3));
        if (i > 0)
            a.addToElement(i, i - 1, -1.0);
        if (i + 7 < n)
            a.addToElement(i, i + 7, 0.25 * (i % 5));
    }
    // threaded gets its full range up front, because the jobs fill parts of a vector they are
    // handed; serial is passed to multVec unsized.
    UT_Vector x(0, n - 1), serial, threaded(0, n - 1);
    for (int i = 0; i < n; ++i)
        x(i) = 1.0 + 0.001 * i;
    a.multVec(x, serial);

    UT_ThreadedAlgorithm::setMaxJobs(5);
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    const UT_SparseMatrix &ca = a;
    UT_MemFunHandler2 mult(&ca, &UT_SparseMatrix::multVecInvokePartial);
    UT_BindFirst1 multjob(mult, std::tuple<const UT_Vector &, UT_Vector &>(x, threaded));
    alg->run(multjob, nullptr);

    UT_Vector y(0, n - 1), yserial(0, n - 1);
    // Both vectors start out equal; one gets the direct call and the other the split one.
    for (int i = 0; i < n; ++i)
        y(i) = yserial(i) = 0.5 * i;
    yserial.addScaledVec(0.25, x);
    UT_MemFunHandler2 add(&y, &UT_Vector::addScaledVecInvokePartial);
    alg->run(UT_BindFirst1(add, std::tuple<fpreal64, const UT_Vector &>(0.25, x)), nullptr);
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);

    for (int i = 0; i < n; ++i)
    {
        // Compared exactly, since splitting the work must not change even the last bit of an
        // element.
        ASSERT_EQ(threaded(i), serial(i)) << i;
        ASSERT_EQ(y(i), yserial(i)) << i;
    }
}

} // namespace
