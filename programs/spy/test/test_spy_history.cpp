/*
 * Exercises the fixed-size recall lists of SPY_History, in memory and through the history file.
 * Slot 0 is the front of a list, and the UNIX, JUMP and SPY lists have their own letters in the
 * file: C, P and I. Lists are built with add() and replace() or loaded from text, then read back
 * by slot. The later tests go through save(), where a failed save must leave the old file as it
 * was.
 */
#include "SpyTestHelpers.h"

#include "SPY_History.h"

#include "ProgramRun.h"
#include "SmallDisk.h"

#include <UT_IStream.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Lists the slots as text, front first. An unused slot reads as null and becomes "-"; the trailing
// ones are cut, so a test compares only what is filled.
std::vector<std::string>
texts(const SPY_History &h, int list)
{
    std::vector<std::string> v;
    for (int i = 0; i < SPY_History::SLOTS; i++)
        v.push_back(h.text(list, i) ? h.text(list, i) : "-");
    while (!v.empty() && v.back() == "-")
        v.pop_back();
    return v;
}

TEST(SpyHistory, AddMovesToFrontAndDropsTheOldest)
{
    SPY_History h;
    for (int i = 0; i < 10; i++)
        h.add(SPY_History::UNIX, ("c" + std::to_string(i)).c_str());
    // c2 sits in slot 7
    h.add(SPY_History::UNIX, "c2");
    // c2 leaves slot 7 for the front, so c9 to c3 move down one while c1 and c0 stay put.
    std::vector<std::string> want = {"c2", "c9", "c8", "c7", "c6",
                                     "c5", "c4", "c3", "c1", "c0"};
    EXPECT_EQ(texts(h, SPY_History::UNIX), want);
    h.add(SPY_History::UNIX, "");
    EXPECT_EQ(texts(h, SPY_History::UNIX), want);

    SPY_History full;
    for (int i = 0; i < 36; i++)
        full.add(SPY_History::SPY, ("s" + std::to_string(i)).c_str());
    // 36 adds into 35 slots push out s0, the oldest, and leave s1 in the last slot, 34.
    EXPECT_EQ(full.used(SPY_History::SPY), 35);
    EXPECT_EQ(full.find(SPY_History::SPY, "s0"), -1);
    EXPECT_STREQ(full.text(SPY_History::SPY, 34), "s1");
}

TEST(SpyHistory, ReplaceTakesTheRecalledEntrysPlace)
{
    SPY_History h;
    h.add(SPY_History::UNIX, "a");
    h.add(SPY_History::UNIX, "b");
    h.add(SPY_History::UNIX, "c");
    h.replace(SPY_History::UNIX, "b2", "b");
    std::vector<std::string> want = {"b2", "c", "a"};
    EXPECT_EQ(texts(h, SPY_History::UNIX), want);
}

TEST(SpyHistory, LoadKeepsFileOrderAndLimits)
{
    std::string file;
    for (int i = 0; i < 40; i++)
        file += "C cmd" + std::to_string(i) + "\n";
    file += "C\n";               // only the letter: ignored
    file += "X other\n";
    file += "P/tmp\n";
    file += "I" + std::string(600, 'y') + "\n";   // read whole
    SPY_History h;
    UT_IStream is(file.data(), (int64)file.size(), UT_ISTREAM_ASCII);
    h.load(is);
    // The file has 40 commands, but loading stops taking them at 35 and keeps cmd0 in front, the
    // reverse of calling add() per line.
    EXPECT_EQ(h.used(SPY_History::UNIX), 35);
    EXPECT_STREQ(h.text(SPY_History::UNIX, 0), " cmd0");
    EXPECT_STREQ(h.text(SPY_History::UNIX, 34), " cmd34");
    EXPECT_STREQ(h.text(SPY_History::JUMP, 0), "/tmp");
    EXPECT_EQ(std::string(h.text(SPY_History::SPY, 0)), std::string(600, 'y'));
    EXPECT_EQ(h.used(SPY_History::SPY), 1);
}

TEST(SpyHistory, SaveIsPrivateAndRoundTrips)
{
    std::string dir = spytest::makeTempDir();
    std::string path = dir + "/.spyHistory";
    SPY_History h;
    h.add(SPY_History::JUMP, "/a");
    h.add(SPY_History::UNIX, "ls -l");
    h.add(SPY_History::UNIX, "make");
    h.add(SPY_History::SPY, "relaxsearch");
    // With no umask the 0600 below can come only from save() itself.
    mode_t old = ::umask(0);
    ASSERT_TRUE(h.save(path.c_str()));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SPY_History back;
    ASSERT_TRUE(back.load(path.c_str()));
    EXPECT_EQ(texts(back, SPY_History::UNIX), texts(h, SPY_History::UNIX));
    EXPECT_EQ(texts(back, SPY_History::JUMP), texts(h, SPY_History::JUMP));
    EXPECT_EQ(texts(back, SPY_History::SPY), texts(h, SPY_History::SPY));
    EXPECT_FALSE(h.save((dir + "/no/such/dir/file").c_str()));
    // A save that cannot be written keeps the history there was.
    const std::string before = progtest::readFile(path);
    SPY_History other;
    other.add(SPY_History::UNIX, std::string(200, 'x').c_str());
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    // Root may write into a directory without write permission, so the refusal can be tested only
    // as another user.
    if (::geteuid() != 0)
    {
        EXPECT_FALSE(other.save(path.c_str()));
        EXPECT_EQ(progtest::readFile(path), before);
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    // a missing file gives empty lists
    ASSERT_TRUE(back.load((dir + "/missing").c_str()));
    EXPECT_TRUE(back.empty(SPY_History::UNIX));
    spytest::removeTree(dir);
}

} // namespace

namespace
{

TEST(SpyHistory, FullDiskKeepsTheOldHistory)
{
    progtest::SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string path = disk.file(".spyHistory");
    progtest::writeFile(path, "Cold command\n");
    disk.fill();
    SPY_History h;
    // The letter repeats after 26, and a repeated text only moves to the front, so 26 entries of
    // 2000 bytes are left, about 52000 bytes to write.
    for (int i = 0; i < SPY_History::SLOTS; i++)
        h.add(SPY_History::UNIX, (std::string(2000, 'a' + i % 26)).c_str());
    // It used to empty the file first.
    EXPECT_FALSE(h.save(path.c_str()));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(progtest::readFile(path), "Cold command\n");
}

} // namespace
