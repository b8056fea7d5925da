/*
 * Exercises the shared interrupt object: scopes opened by opStart and closed by opEnd, polls
 * through opInterrupt, and stops asked for directly, by a poll count or from a signal handler. A
 * stop stays in force until the outermost scope ends or clearInterrupt is called. The object
 * outlives a single test, so the fixture clears it on both sides and checks that the scopes
 * balance.
 */
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

class Interrupts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so a scope left open earlier can't distort its
        // result.
        ASSERT_EQ(UTgetInterrupt()->getOpDepth(), 0);
        UTgetInterrupt()->clearInterrupt();
    }
    void TearDown() override
    {
        UTgetInterrupt()->clearInterrupt();
        // The job count outlives the test too, so the 8 set by the jobs test must not carry over.
        UT_ThreadedAlgorithm::setMaxJobs(0);
        EXPECT_EQ(UTgetInterrupt()->getOpDepth(), 0);
    }
};

TEST_F(Interrupts, ScopesNestAndRunWithoutARequest)
{
    UT_Interrupt *boss = UTgetInterrupt();
    ASSERT_EQ(boss, UTgetInterrupt());

    int id = 0;
    EXPECT_NE(boss->opStart("DOP Network Cook", 0, 0, &id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_NE(boss->opStart("Solving Simulation Objects"), 0);
    EXPECT_EQ(boss->getOpDepth(), 2);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(boss->opInterrupt(-1), 0);
    boss->opEnd(-1);
    boss->opEnd(-1);
    EXPECT_EQ(boss->getOpDepth(), 0);
    // An extra end does not go below zero.
    boss->opEnd(-1);
    EXPECT_EQ(boss->getOpDepth(), 0);
}

TEST_F(Interrupts, InterruptAfterNPolls)
{
    UT_Interrupt *boss = UTgetInterrupt();
    for (int n : {0, 1, 5})
    {
        ASSERT_NE(boss->opStart("work"), 0);
        // With n = 0 the loop below is empty and the very first poll stops; with n = 5 the sixth
        // does.
        boss->setInterruptAfterPolls(n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(boss->opInterrupt(), 0) << "poll " << i << " of " << n;
        // The next poll stops, and so does every later one and any inner
        // scope, until the outermost scope ends.
        EXPECT_NE(boss->opInterrupt(), 0);
        EXPECT_NE(boss->opInterrupt(), 0);
        EXPECT_EQ(boss->opStart("inner"), 0);
        // A refused scope still counts towards the depth and needs its own opEnd. This one closes
        // "inner", so the stop is still in force at the next poll.
        boss->opEnd();
        EXPECT_NE(boss->opInterrupt(), 0);
        boss->opEnd();

        // The trigger fires once: the next scope runs.
        ASSERT_NE(boss->opStart("again"), 0);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(boss->opInterrupt(), 0);
        boss->opEnd();
    }

    // A negative count turns the trigger off.
    boss->setInterruptAfterPolls(2);
    boss->setInterruptAfterPolls(-1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(boss->opInterrupt(), 0);
}

TEST_F(Interrupts, PendingRequestRefusesTheNextScope)
{
    UT_Interrupt *boss = UTgetInterrupt();
    boss->requestInterrupt();
    EXPECT_TRUE(boss->isInterruptRequested());
    EXPECT_EQ(boss->opStart("refused"), 0);
    // Closing the refused scope brings the depth back to zero, which uses up the request.
    boss->opEnd();
    EXPECT_FALSE(boss->isInterruptRequested());
    EXPECT_NE(boss->opStart("runs"), 0);
    boss->opEnd();

    boss->requestInterrupt();
    boss->clearInterrupt();
    EXPECT_NE(boss->opStart("runs"), 0);
    boss->opEnd();
}

void
onSignal(int)
{
    // The handler just leaves a request; the work itself stops at its next poll.
    UTgetInterrupt()->requestInterrupt();
}

TEST_F(Interrupts, SignalHandlerRequestsAStop)
{
    struct sigaction act = {}, old = {};
    act.sa_handler = onSignal;
    sigemptyset(&act.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);

    UT_Interrupt *boss = UTgetInterrupt();
    ASSERT_NE(boss->opStart("long work"), 0);
    EXPECT_EQ(boss->opInterrupt(), 0);
    // raise returns after the handler has run in this thread, so the next poll must already see
    // the request.
    raise(SIGUSR1);
    EXPECT_NE(boss->opInterrupt(), 0);
    boss->opEnd();

    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(Interrupts, JobsPollingTogetherSeeOneTrigger)
{
    // Eight jobs poll 1000 times each; the trigger set at 2500 lets exactly
    // 2500 polls through, whichever jobs make them.
    UT_ThreadedAlgorithm::setMaxJobs(8);
    UT_Interrupt *boss = UTgetInterrupt();
    ASSERT_NE(boss->opStart("jobs"), 0);
    boss->setInterruptAfterPolls(2500);
    std::atomic<int> passed{0};
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    alg->run([&](const UT_JobInfo &) {
        for (int i = 0; i < 1000; ++i)
        {
            // The jobs offer up to 8000 polls, well past 2500, so the trigger is reached while
            // they run.
            if (boss->opInterrupt())
                break;
            ++passed;
        }
        return 0;
    });
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    boss->opEnd();
    EXPECT_EQ(passed.load(), 2500);
}

} // namespace
