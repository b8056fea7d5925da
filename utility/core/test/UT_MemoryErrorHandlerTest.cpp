/*
 * Checks that the memory error handler is a single instance, runs its callbacks in order before
 * printing its message, and ends the process. Fatal cases run inside EXPECT_DEATH, whose child
 * process keeps added callbacks out of the other tests. Callbacks and checks write markers to
 * standard error, and the death pattern matches their order.
 */
#include "UT_MemoryErrorHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <unistd.h>

namespace
{
void
say(const char *s)
{
    // Writes straight to the descriptor, so nothing is left in a buffer when the process dies and
    // no memory is allocated.
    ssize_t r = ::write(STDERR_FILENO, s, strlen(s));
    (void)r;
}

void firstCallback() { say("[first]"); }
void secondCallback() { say("[second]"); }
void nestedCallback()
{
    // A second report while the first runs returns at once.
    UT_MemoryErrorHandler::memoryError();
    say("[nested returned]");
}
void noop() {}
} // namespace

TEST(UT_MemoryErrorHandler, SingleInstanceInstallsNewHandler)
{
    UT_MemoryErrorHandler *h = UT_MemoryErrorHandler::getHandler();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, UT_MemoryErrorHandler::getHandler());
    EXPECT_NE(std::get_new_handler(), nullptr);
}

// Googletest runs suites whose names end in DeathTest before the others, so keep the suffix.
TEST(UT_MemoryErrorHandlerDeathTest, ReportRunsCallbacksInOrder)
{
    EXPECT_DEATH(
        {
            UT_MemoryErrorHandler *h = UT_MemoryErrorHandler::getHandler();
            h->addCallback(firstCallback);
            h->addCallback(secondCallback);
            UT_MemoryErrorHandler::memoryError();
        },
        "\\[first\\]\\[second\\]A memory allocation error occurred probably\ndue to "
        "insufficient memory.\nMemory Allocation Error: A memory allocation error occurred "
        "probably due to insufficient memory.");
}

TEST(UT_MemoryErrorHandlerDeathTest, NestedReportReturnsAtOnce)
{
    EXPECT_DEATH(
        {
            UT_MemoryErrorHandler::getHandler()->addCallback(nestedCallback);
            UT_MemoryErrorHandler::memoryError();
        },
        "\\[nested returned\\]A memory allocation error");
}

TEST(UT_MemoryErrorHandlerDeathTest, CallbackTableIsBounded)
{
    // The same function may fill several slots. Of 20 attempts only MAX_CALLBACKS may succeed; any
    // other count prints no marker and the pattern fails.
    EXPECT_DEATH(
        {
            UT_MemoryErrorHandler *h = UT_MemoryErrorHandler::getHandler();
            int accepted = 0;
            for (int i = 0; i < 20; ++i)
                accepted += h->addCallback(noop) ? 1 : 0;
            if (accepted == UT_MemoryErrorHandler::MAX_CALLBACKS)
                say("[sixteen]");
            UT_MemoryErrorHandler::memoryError();
        },
        "\\[sixteen\\]A memory allocation error");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(UT_MemoryErrorHandlerDeathTest, FailingNewReachesHandler)
{
    // The handler must be created first to be installed for new. The volatile size of 2^62 bytes
    // keeps the compiler from judging the request in advance.
    EXPECT_DEATH(
        {
            UT_MemoryErrorHandler::getHandler();
            volatile size_t huge = size_t(1) << 62;
            char *p = new char[huge];
            p[0] = 1;
        },
        "Memory Allocation Error");
}
#endif
