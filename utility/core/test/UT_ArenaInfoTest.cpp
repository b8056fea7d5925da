/*
 * Tests the process memory figures of UT_ArenaInfo and the text printed from them. The data size
 * is checked against status files written for the purpose, with mallinfo2() as the reference when
 * a file gives no usable number. The last test allocates a block too large for a 32-bit count.
 */
#include "UT_ArenaInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sstream>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers replace malloc with their own allocator, so this macro leaves out the 3 GB test.
#define UT_ARENA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UT_ARENA_SANITIZED 1
#endif
#endif

TEST(UT_ArenaInfoTest, Figures)
{
    // Widening follows the argument's signedness: the same 32 bits give -1 as int and 4294967295
    // as unsigned.
    EXPECT_EQ(intToBigMem(-1), -1);
    EXPECT_EQ(intToBigMem(UINT_MAX), (int64)UINT_MAX);
    EXPECT_GE(UT_ArenaInfo::totalInUse(), 0);
    EXPECT_GE(UT_ArenaInfo::arenaSize(), UT_ArenaInfo::totalInUse());
}

TEST(UT_ArenaInfoTest, DataSizeFromStatusFile)
{
    struct Case
    {
        const char *text;
        int64 bytes; // -1: not in the file, the heap statistics answer
    };
    const Case cases[] = {
        {"Name:\tx\nVmData:\t    2048 kB\nVmStk:\t 132 kB\n", 2048 * 1024},
        {"VmData: 0x10 kB\n", 16 * 1024},
        {"VmData:\t 12 MB\nVmData:\t 3 kB\n", 3 * 1024}, // other unit passed over
        {"VmData:\t 5000000000 kB\n", (int64)5000000000 * 1024},
        {"VmData: lots\n", -1},
        {"VmStk: 10 kB\n", -1},
    };
    char path[] = "/tmp/ut_arenainfo_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        // Mode "w" truncates, so no text from the previous case remains.
        FILE *fp = fopen(path, "w");
        ASSERT_NE(fp, nullptr);
        fputs(c.text, fp);
        fclose(fp);
        int64 size = UT_ArenaInfo::dataSize(path);
        // Taken right after the call, before the test allocates again, so the fallback sum can
        // match exactly.
        struct mallinfo2 info = mallinfo2();
        EXPECT_EQ(size, c.bytes >= 0 ? c.bytes : (int64)(info.usmblks + info.uordblks));
    }
    unlink(path);
    int64 fallback = UT_ArenaInfo::dataSize("/nonexistent/status");
    struct mallinfo2 info = mallinfo2();
    EXPECT_EQ(fallback, (int64)(info.usmblks + info.uordblks));
    EXPECT_GT(UT_ArenaInfo::dataSize(), 0);
}

TEST(UT_ArenaInfoTest, OutputUsage)
{
    std::ostringstream os;
    UT_ArenaInfo::outputUsage(os);
    std::string text = os.str();
    EXPECT_EQ(text.rfind("Memory:  ", 0), 0u) << text;
    EXPECT_NE(text.find(". VM Size: "), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    // The two phrases must appear together or not at all.
    EXPECT_EQ(text.find(" of ") != std::string::npos,
              text.find(" arena size.") != std::string::npos) << text;
}

#ifndef UT_ARENA_SANITIZED
// Heaps past 2 GB are counted in full: a 3 GB mapped block (never touched)
// shows up in both figures.
TEST(UT_ArenaInfoTest, CountsPastTwoGigabytes)
{
    // The cast comes before the shift because 3 << 30, 3221225472, does not fit an int.
    const int64 big = (int64)3 << 30;
    int64 before = UT_ArenaInfo::totalInUse();
    void *p = malloc((size_t)big);
    if (!p)
        GTEST_SKIP() << "no 3 GB of address space";
    // Both figures are read before free(), while the block still counts.
    int64 in_use = UT_ArenaInfo::totalInUse();
    int64 arena = UT_ArenaInfo::arenaSize();
    free(p);
    EXPECT_GE(in_use - before, big);
    EXPECT_GE(arena, big);
}
#endif
