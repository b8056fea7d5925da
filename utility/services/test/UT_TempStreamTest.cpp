/*
 * Checks a stream that collects output and can replay it with copyStream, in memory for a small
 * size and in a temporary file for a large one. The tests tell the two apart by the dynamic type
 * of the stream. Writes and copies alternate, since each copy must give everything written so far
 * and leave the stream ready for more.
 */
#include "UT_TempStream.h"

#include "UT_OStrStream.h"
#include "UT_OStream.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const int64 theHuge = std::numeric_limits<int64>::max();

std::string
sampleData(size_t n, int seed)
{
    std::string s(n, '\0');
    // Since 13 is odd, the bytes run through all 256 values before repeating, including zero and
    // newline, so handling the data as text would show up.
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(i * 13 + (size_t)seed);
    return s;
}

// The name the next temporary file will get (assuming it is free).
std::string
nextTempName()
{
    UT_String probe;
    if (!UTcreateTempFileName(probe))
        return "";
    std::string name = probe.buffer();
    ::unlink(probe.buffer());
    // The number after the last dash is raised by one, so a name ending in "-7.tmp" gives
    // "-8.tmp"; atoi stops at the dot. This holds just while no other temporary name is made
    // before the stream under test.
    const size_t dash = name.rfind('-');
    const int n = std::atoi(name.c_str() + dash + 1);
    return name.substr(0, dash + 1) + std::to_string(n + 1) + ".tmp";
}

} // namespace

TEST(UT_TempStreamTest, SmallSizeCollectsInMemory)
{
    UT_TempStream ts(1000);
    std::ostream *os = ts.getStream();
    ASSERT_NE(os, nullptr);
    EXPECT_NE(dynamic_cast<UT_OStrStream *>(os), nullptr);

    // 5000 bytes into a stream made for 1000: the size picks the kind of storage and does not cap
    // it.
    const std::string a = sampleData(5000, 1);
    os->write(a.data(), (std::streamsize)a.size());
    std::ostringstream out1;
    ts.copyStream(out1);
    EXPECT_EQ(out1.str(), a);

    // Writing goes on after a copy.
    const std::string b = sampleData(70000, 2);
    os->write(b.data(), (std::streamsize)b.size());
    EXPECT_TRUE(os->good());
    std::ostringstream out2;
    ts.copyStream(out2);
    EXPECT_EQ(out2.str(), a + b);
}

TEST(UT_TempStreamTest, LargeSizeUsesPrivateFileRemovedAtEnd)
{
    const std::string name = nextTempName();
    ASSERT_FALSE(name.empty());
    {
        UT_TempStream ts(theHuge);
        std::ostream *os = ts.getStream();
        ASSERT_NE(os, nullptr);
        EXPECT_EQ(dynamic_cast<UT_OStrStream *>(os), nullptr);

        struct stat st;
        // lstat does not follow a symbolic link, so a link under this name would fail the
        // regular-file check.
        ASSERT_EQ(::lstat(name.c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // Nothing written: nothing copied.
        std::ostringstream none;
        ts.copyStream(none);
        EXPECT_EQ(none.str(), "");

        const std::string a = sampleData(200000, 3);
        os->write(a.data(), (std::streamsize)a.size());
        std::ostringstream out1;
        ts.copyStream(out1);
        EXPECT_EQ(out1.str(), a);

        const std::string b = sampleData(1234, 4);
        // A write after a copy must land at the end of the file, not wherever reading stopped.
        os->write(b.data(), (std::streamsize)b.size());
        EXPECT_TRUE(os->good());
        std::ostringstream out2;
        ts.copyStream(out2);
        EXPECT_EQ(out2.str(), a + b);
    }
    // The stream's destructor has run by now and must have removed the file.
    EXPECT_NE(::access(name.c_str(), F_OK), 0);
}

// With no usable temporary directory the stream is failed and writes do
// nothing.  The directory is read once per process, so this runs in a
// fresh one.
TEST(UT_TempStreamDeathTest, UnwritableDirectoryGivesFailedStream)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // getStream still has to give a stream, but one already failed. The inner block destroys the
    // UT_TempStream before _Exit, which runs no destructors for locals, so its cleanup is
    // exercised without a file too.
    EXPECT_EXIT(
        {
            ::setenv("CORVANE_TEMP_DIR", "/nonexistent/ut_tempstream", 1);
            bool ok;
            {
                UT_TempStream ts(theHuge);
                std::ostream *os = ts.getStream();
                ok = os && os->fail();
                *os << "lost";
                std::ostringstream out;
                ts.copyStream(out);
                ok = ok && out.str().empty();
            }
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
