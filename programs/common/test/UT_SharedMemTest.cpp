#include "UT_SharedMem.h"

#include "ProgramRun.h"
#include "ShmTestKeys.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>

TEST(UT_SharedMem, FindOrCreateAttachAndRemove)
{
    ShmTestKeys keys;
    const int key = keys.key(0);

    UT_SharedMem finder(key, 0);
    EXPECT_EQ(finder.getMemory(1), nullptr); // nothing to find yet
    ASSERT_TRUE(finder.setSize(4096));
    void *mem = finder.getMemory(1);
    ASSERT_NE(mem, nullptr);
    EXPECT_TRUE(finder.createdSegment());
    EXPECT_EQ(finder.getMemory(1), mem); // no second attach
    EXPECT_EQ(finder.getAttachedSize(), 4096);
    EXPECT_FALSE(finder.setKey(key + 1));
    EXPECT_FALSE(finder.setSize(10));
    EXPECT_FALSE(finder.setPath("/tmp", 1));
    EXPECT_EQ(finder.getKey(), key);

    // Created private to the owner, not open to every user.
    struct shmid_ds ds;
    ASSERT_EQ(::shmctl(finder.getId(), IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);

    static_cast<char *>(mem)[100] = 42;
    {
        // A reader of size 0 sees the same bytes and leaves the segment.
        UT_SharedMem reader(key, 0);
        char *seen = static_cast<char *>(reader.getMemory(1));
        ASSERT_NE(seen, nullptr);
        EXPECT_FALSE(reader.createdSegment());
        EXPECT_EQ(seen[100], 42);
        EXPECT_EQ(reader.getAttachedSize(), 4096);
    }
    EXPECT_TRUE(ShmTestKeys::exists(key));
    // may_exist false only makes new segments.
    UT_SharedMem exclusive(key, 4096);
    EXPECT_EQ(exclusive.getMemory(0), nullptr);
    EXPECT_EQ(errno, EEXIST);

    EXPECT_TRUE(finder.detach());
    EXPECT_EQ(finder.getAttachedSize(), 0);
    errno = 0;
    EXPECT_FALSE(finder.detach());
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(finder.destroy());
    EXPECT_FALSE(ShmTestKeys::exists(key));
    errno = 0;
    EXPECT_FALSE(finder.destroy());
    EXPECT_EQ(errno, EINVAL);
}

TEST(UT_SharedMem, DestructorRemovesOnlyWhatThePositiveSizeMade)
{
    ShmTestKeys keys;
    const int key = keys.key(1);
    {
        UT_SharedMem owner(key, 4096);
        owner.setMode(0640);
        ASSERT_NE(owner.getMemory(1), nullptr);
        struct shmid_ds ds;
        ASSERT_EQ(::shmctl(owner.getId(), IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.shm_perm.mode & 0777, 0640u);
        {
            UT_SharedMem reader(key, 0);
            ASSERT_NE(reader.getMemory(1), nullptr);
        }
        EXPECT_TRUE(ShmTestKeys::exists(key));
    }
    EXPECT_FALSE(ShmTestKeys::exists(key));
}

TEST(UT_SharedMem, KeysFromFiles)
{
    progtest::ScratchDir dir;
    UT_SharedMem missing(dir.file("nothing").c_str(), 4096, 0);
    EXPECT_EQ(missing.getMemory(1), nullptr);
    EXPECT_EQ(missing.getKey(), -1); // tried again next time

    progtest::writeFile(dir.file("keyfile"), "x");
    UT_SharedMem keyed(dir.file("keyfile").c_str(), 0, 7);
    EXPECT_STREQ(keyed.getPath(), dir.file("keyfile").c_str());
    keyed.getMemory(1); // size 0: finds only, creates nothing
    EXPECT_EQ(keyed.getKey(), (int)::ftok(dir.file("keyfile").c_str(), 7));
}
