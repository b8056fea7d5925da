/*
 * Writes files with FS_Writer and reads them back with FS_Reader, inside a scratch directory made
 * anew for each test. The cases cover exact bytes, replacing a file, and paths that must give no
 * stream.
 */
#include "FS_Reader.h"
#include "FS_Writer.h"
#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

class FS_ReaderWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X characters in place, so this has to be a writable array.
        char dir[] = "/tmp/fs_rwXXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        myDir = dir;
        // Only the name is set; each test starts without the file.
        myPath = myDir + "/data.bin";
    }
    void TearDown() override
    {
        ::unlink(myPath.c_str());
        ::rmdir(myDir.c_str());
    }
    std::string myDir;
    std::string myPath;
};

TEST_F(FS_ReaderWriter, RoundTrip)
{
    // The zero, the line break and the 0xff byte would expose any text handling on the way.
    const char bytes[] = {'a', '\0', 'b', '\n', '\xff'};
    {
        FS_Writer w(myPath.c_str());
        std::ostream *os = w.getStream();
        ASSERT_NE(os, nullptr);
        os->write(bytes, sizeof(bytes));
        // The destructor closes and flushes.
    }
    FS_Reader r(myPath.c_str());
    UT_IStream *is = r.getStream();
    ASSERT_NE(is, nullptr);
    EXPECT_TRUE(is->isGood());
    EXPECT_TRUE(is->isBinary());
    char back[8] = {};
    // Eight bytes are asked for and five exist, so the count must be five.
    EXPECT_EQ(is->bread(back, 8), (int64)sizeof(bytes));
    EXPECT_EQ(std::string(back, sizeof(bytes)), std::string(bytes, sizeof(bytes)));
    r.close();
    EXPECT_EQ(r.getStream(), nullptr);
}

TEST_F(FS_ReaderWriter, CloseReportsAndTruncates)
{
    FS_Writer w(myPath.c_str());
    ASSERT_NE(w.getStream(), nullptr);
    *w.getStream() << "first version";
    EXPECT_TRUE(w.close());
    EXPECT_EQ(w.getStream(), nullptr);
    // The stream is already gone, so there is nothing left to commit.
    EXPECT_FALSE(w.close());

    // The new content is shorter, so leftovers of the old text would show.
    FS_Writer again(myPath.c_str());
    *again.getStream() << "2";
    EXPECT_TRUE(again.close());

    FS_Reader r(myPath.c_str());
    ASSERT_NE(r.getStream(), nullptr);
    UT_WorkBuffer buf;
    r.getStream()->getAll(buf);
    EXPECT_STREQ(buf.buffer(), "2");
}

TEST_F(FS_ReaderWriter, MissingFilesGiveNoStream)
{
    EXPECT_EQ(FS_Reader(myPath.c_str()).getStream(), nullptr);
    // A directory exists but is not a regular file.
    EXPECT_EQ(FS_Reader(myDir.c_str()).getStream(), nullptr);
    EXPECT_EQ(FS_Reader(nullptr).getStream(), nullptr);
    EXPECT_EQ(FS_Reader("").getStream(), nullptr);

    // The parent directory is missing too, so no file can be created there.
    const std::string noDir = myDir + "/missing/file";
    FS_Writer w(noDir.c_str());
    EXPECT_EQ(w.getStream(), nullptr);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(FS_Writer(myDir.c_str()).getStream(), nullptr);
    EXPECT_EQ(FS_Writer(nullptr).getStream(), nullptr);
}

} // namespace
