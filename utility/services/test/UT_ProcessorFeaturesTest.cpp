/*
 * Checks the processor feature queries, the environment switches that mask them, and the
 * formatting of memory sizes. The mask is computed once per process, so tests that vary a switch
 * do it in a death-test child and read the outcome from its exit code. The expected masks come
 * from hardwareBits, which joins raw CPUID bits with some of the library's own queries. The
 * fixture picks the death-test style that re-executes the binary, because a plain fork would
 * inherit a mask that was already computed.
 */
#include "UT_ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cpuid.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// __get_cpuid leaves its outputs alone when the processor lacks leaf 1, so the zeros set here make
// each bit read as absent.
bool
rawEdx1(int bit)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    __get_cpuid(1, &a, &b, &c, &d);
    return (d >> bit) & 1u;
}

// Runs in a fresh process (the switches and the mask are read once per
// process): sets the four switches, then reports the mask as exit code.
void
maskWith(const char *mmx, const char *xmmx, const char *sse, const char *now)
{
    setenv("CORVANE_DISABLE_MMX", mmx, 1);
    setenv("CORVANE_DISABLE_XMMX", xmmx, 1);
    setenv("CORVANE_DISABLE_SSE", sse, 1);
    setenv("CORVANE_DISABLE_3DNOW", now, 1);
    int type = 0, mask = 0;
    SYSgetProcessor(type, mask);
    // An exit status holds eight bits, so just the low byte of the mask gets back to the parent.
    // The parent compares it with the whole of hw, so the feature bits have to stay below 256. A
    // type other than 3 gives 255.
    _exit(type == 3 ? (mask & 0xff) : 255);
}

// The same, through the settings table's toggles: exits 0 when the
// features are the processor mask less the bits expected cleared.
void
featuresWith(const char *mmx, const char *xmmx, const char *sse, int cleared)
{
    setenv("CORVANE_DISABLE_MMX", mmx, 1);
    setenv("CORVANE_DISABLE_XMMX", xmmx, 1);
    setenv("CORVANE_DISABLE_SSE", sse, 1);
    int type = 0, mask = 0, features = 0;
    SYSgetProcessor(type, mask);
    UTgetProcessorFeatures(type, features);
    // The comparison uses this same process's mask, which the switches have already thinned.
    // Clearing a bit that is already off changes nothing, so cleared may name such bits too.
    _exit(features == (mask & ~cleared) ? 0 : 1);
}

// The mask stays as first computed when a switch changes afterwards.
void
maskTwiceAcrossAChange()
{
    setenv("CORVANE_DISABLE_MMX", "0", 1);
    setenv("CORVANE_DISABLE_XMMX", "0", 1);
    setenv("CORVANE_DISABLE_SSE", "0", 1);
    int type = 0, first = 0, second = 0;
    SYSgetProcessor(type, first);
    setenv("CORVANE_DISABLE_SSE", "1", 1);
    // Asked after the switch has flipped, hasSSE must still say yes. The SSE bit is also required
    // in the first mask, since two masks that both lack it would be equal and prove nothing.
    bool sse = hasSSE();
    SYSgetProcessor(type, second);
    _exit(first == second && (first & SYS_PROC_SSE) && sse ? 0 : 1);
}

void
warnTwice()
{
    obsoleteWarning();
    obsoleteWarning();
    _exit(0);
}

// Builds the mask expected with no switch set. EDX bit 23 (MMX) gates the XMMX, SSE, SSE2 and
// 3DNow bits, and bit 15 gates FCMOV. XMMX, hyper-threading and 3DNow rely on the library's
// answers, so those bits are not checked independently.
int
hardwareBits()
{
    int bits = 0;
    if (rawEdx1(23))
        bits |= SYS_PROC_MMX;
    if (rawEdx1(23) && hasIntSSE())
        bits |= SYS_PROC_XMMX;
    if (rawEdx1(23) && rawEdx1(25))
        bits |= SYS_PROC_SSE;
    if (rawEdx1(23) && rawEdx1(26))
        bits |= SYS_PROC_SSE2;
    if (rawEdx1(15))
        bits |= SYS_PROC_CMOV;
    if (rawEdx1(15) && rawEdx1(0))
        bits |= SYS_PROC_FCMOV;
    if (hasHyperThreading())
        bits |= SYS_PROC_HT;
    if (rawEdx1(23) && has3DNow())
        bits |= SYS_PROC_3DNOW;
    return bits;
}

class UT_ProcessorFeatures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mySavedStyle = GTEST_FLAG_GET(death_test_style);
        // In this style the child runs the test body again up to its death statement. A call to
        // SYSgetProcessor placed ahead of an EXPECT_EXIT would therefore fix the mask before the
        // child sets its switches.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, mySavedStyle); }

private:
    std::string mySavedStyle;
};

} // namespace

TEST_F(UT_ProcessorFeatures, Queries)
{
    // Every 64-bit x86 has these.
    EXPECT_TRUE(hasMMX());
    EXPECT_TRUE(hasIntSSE());
    EXPECT_TRUE(hasCondMov());
    EXPECT_TRUE(hasFPCondMov());
    int v = SYSgetVendorFeatures();
    EXPECT_TRUE(v == 0 || v == 4 || v == 128) << v;
    EXPECT_STREQ(SYSgetOsProc(), "linux_intel");
}

TEST_F(UT_ProcessorFeatures, CheckEnv)
{
    const char *name = "CORVANE_TEST_FEATURE_SWITCH";
    unsetenv(name);
    EXPECT_TRUE(checkEnv(name));
    // The leading integer decides: "2x" reads as 2 and turns the feature off, while "abc" and the
    // empty string read as 0 and leave it on. A negative number turns it off as well.
    const struct
    {
        const char *value;
        bool use;
    } cases[] = {{"0", true}, {"", true}, {"abc", true}, {"00", true}, {"1", false}, {"2x", false}, {"-1", false}};
    for (auto &c : cases)
    {
        setenv(name, c.value, 1);
        EXPECT_EQ(checkEnv(name), c.use) << c.value;
    }
    unsetenv(name);
}

TEST_F(UT_ProcessorFeatures, MaskFollowsTheSwitches)
{
    const int hw = hardwareBits();
    const int extended = SYS_PROC_XMMX | SYS_PROC_SSE | SYS_PROC_SSE2 | SYS_PROC_3DNOW;
    // Without SSE2 on the machine, the cases below that expect it cleared would pass without
    // showing anything.
    ASSERT_TRUE(hw & SYS_PROC_SSE2);

    EXPECT_EXIT(maskWith("0", "0", "0", "0"), ::testing::ExitedWithCode(hw), "");
    // MMX off takes the extended bits with it, but not the MMX bit.
    EXPECT_EXIT(maskWith("1", "0", "0", "0"), ::testing::ExitedWithCode(hw & ~extended), "");
    EXPECT_EXIT(maskWith("0", "1", "0", "0"), ::testing::ExitedWithCode(hw & ~extended), "");
    // SSE off takes SSE2 along but leaves XMMX and 3DNow, so the dependency runs one way.
    EXPECT_EXIT(maskWith("0", "0", "1", "0"),
                ::testing::ExitedWithCode(hw & ~(SYS_PROC_SSE | SYS_PROC_SSE2)), "");
    EXPECT_EXIT(maskWith("0", "0", "0", "1"), ::testing::ExitedWithCode(hw & ~SYS_PROC_3DNOW), "");
    EXPECT_EXIT(maskWith("junk", "0", "0", "0"), ::testing::ExitedWithCode(hw), "");
}

TEST_F(UT_ProcessorFeatures, FeaturesApplyTheSettingsToggles)
{
    const int all = SYS_PROC_MMX | SYS_PROC_XMMX | SYS_PROC_SSE;
    // Here the MMX bit goes too, although the mask itself keeps it when MMX is switched off.
    EXPECT_EXIT(featuresWith("1", "0", "0", all), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(featuresWith("0", "1", "0", SYS_PROC_XMMX | SYS_PROC_SSE),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(featuresWith("0", "0", "1", SYS_PROC_SSE), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(featuresWith("0", "0", "0", 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(UT_ProcessorFeatures, MaskIsComputedOnce)
{
    EXPECT_EXIT(maskTwiceAcrossAChange(), ::testing::ExitedWithCode(0), "");
}

TEST_F(UT_ProcessorFeatures, ObsoleteWarningOnce)
{
    EXPECT_EXIT(warnTwice(), ::testing::ExitedWithCode(0),
        "^A Pentium III or better processor is required to run this application.\n"
        "If you believe this machine meets the above criteria, please contact\n"
        "Dunvrail immediately. Otherwise, set the environment variable\n"
        "CORVANE_DISABLE_SSE to avoid seeing this message in the future.\n$");
}

TEST_F(UT_ProcessorFeatures, PrintMemory)
{
    // The unit is chosen before rounding: 1048575 bytes is still below 1 MB, so it prints as
    // 1024.00 KB. GB is the largest unit, hence 3072.00 GB. The width covers the number alone:
    // width 8 puts four blanks before "1.50", and the unit follows.
    const struct
    {
        int64 bytes;
        int width;
        const char *text;
    } cases[] = {
        {1536, 0, "1.50 KB"},
        {1048576, 0, "1.00 MB"},
        {5, 0, "0.00 KB"},
        {-1, 0, "-0.01 B "},
        {-1, -1, "-0.01 B "},
        {1048575, 0, "1024.00 KB"},
        {1073741824, 0, "1.00 GB"},
        {int64(3) << 40, 0, "3072.00 GB"},
        {1536, 8, "    1.50 KB"},
        {1073741823, 7, "1024.00 MB"},
    };
    for (auto &c : cases)
    {
        char buf[64];
        int len = SYSprintMemory(buf, c.bytes, c.width);
        EXPECT_STREQ(buf, c.text) << c.bytes;
        EXPECT_EQ(len, int(std::strlen(c.text)));
    }
    char small[5];
    // As with snprintf, the result is the untruncated length, 7 for "1.50 KB", while the five-byte
    // buffer keeps four characters and the null.
    EXPECT_EQ(SYSprintMemory(small, sizeof(small), 1536, 0), 7);
    EXPECT_STREQ(small, "1.50");
}
