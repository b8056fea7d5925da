/*
 * Compares UTgetHostName with gethostname and checks that raiseStackLimit acts once per process.
 * The limit test works in a death-test child, so its changed limit stays out of the test process;
 * exit codes 2 to 5 name the step that failed.
 */
#include "UT_SysMisc.h"

#include "UT_String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

TEST(SysMisc, HostName)
{
    char expect[1024];
    ASSERT_EQ(::gethostname(expect, sizeof(expect)), 0);
    UT_String name;
    EXPECT_EQ(UTgetHostName(name), 0);
    EXPECT_STREQ(name.buffer(), expect);
}

// In a child: the first call raises an 8 MiB soft limit to 64 MiB, a
// second call after lowering it again changes nothing.
void
raiseOnce()
{
    const rlim_t mib = 1024 * 1024;
    struct rlimit lim;
    if (::getrlimit(RLIMIT_STACK, &lim) != 0)
        std::_Exit(2);
    // Starting from a fixed 8 MiB makes the raise visible whatever limit was inherited.
    lim.rlim_cur = 8 * mib;
    if (::setrlimit(RLIMIT_STACK, &lim) != 0)
        std::_Exit(3);
    raiseStackLimit();
    ::getrlimit(RLIMIT_STACK, &lim);
    if (lim.rlim_cur != 64 * mib)
        std::_Exit(4);
    lim.rlim_cur = 8 * mib;
    ::setrlimit(RLIMIT_STACK, &lim);
    raiseStackLimit();
    ::getrlimit(RLIMIT_STACK, &lim);
    std::_Exit(lim.rlim_cur == 8 * mib ? 0 : 5);
}

TEST(SysMisc, RaiseStackLimitOnce)
{
    struct rlimit lim;
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &lim), 0);
    // A soft limit cannot exceed the hard one, so 64 MiB would be out of reach here.
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < 64u * 1024 * 1024)
        GTEST_SKIP() << "hard stack limit below 64 MiB";
    EXPECT_EXIT(raiseOnce(), ::testing::ExitedWithCode(0), "");
}

} // namespace
