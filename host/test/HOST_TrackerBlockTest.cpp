#include "HOST_TrackerBlock.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>

namespace
{

// A key of this process, so that parallel runs do not meet.
int
testKey(int n)
{
    return (int)(0x5d000000u | (((unsigned)::getpid() & 0xfffffu) << 4) | (unsigned)n);
}

bool
exists(int key)
{
    return ::shmget((key_t)key, 0, 0) >= 0;
}

} // namespace

TEST(HOST_TrackerBlock, ReadsFrameAndValuesUnderTheLock)
{
    const int key = testKey(0);
    HOST_TrackerBlock owner;
    ASSERT_TRUE(owner.create(key));
    EXPECT_FALSE(HOST_TrackerBlock().create(key)); // one owner only

    // Fill the block the way a relay does, through a second attachment.
    int id = ::shmget((key_t)key, 0, 0);
    ASSERT_GE(id, 0);
    unsigned char *mem = (unsigned char *)::shmat(id, nullptr, 0);
    ASSERT_NE(mem, (unsigned char *)-1);
    int32 frame = 41;
    std::memcpy(mem + HOST_TrackerBlock::FRAME_OFFSET, &frame, 4);
    for (int i = 0; i < HOST_TrackerBlock::NUM_VALUES; ++i)
    {
        float v = 0.5f * (float)i;
        std::memcpy(mem + HOST_TrackerBlock::VALUES_OFFSET + 4 * i, &v, 4);
    }

    HOST_TrackerBlock reader;
    ASSERT_TRUE(reader.attach(key));
    int32 seen = 0;
    float values[HOST_TrackerBlock::NUM_VALUES];
    ASSERT_TRUE(reader.read(seen, values));
    EXPECT_EQ(seen, 41);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[191], 95.5f);
    EXPECT_EQ(mem[0], 0); // the lock is free again

    // A lock that stays held makes the read give up.
    mem[0] = 1;
    EXPECT_FALSE(reader.read(seen, values, 30));
    mem[0] = 0;
    ::shmdt(mem);

    reader.detach();
    EXPECT_TRUE(exists(key)); // readers leave it
    owner.detach();
    EXPECT_FALSE(exists(key)); // its owner removes it
    EXPECT_FALSE(reader.read(seen, values));
}

TEST(HOST_TrackerBlock, RefusesMissingAndSmallSegments)
{
    const int key = testKey(1);
    HOST_TrackerBlock reader;
    EXPECT_FALSE(reader.attach(key));
    int id = ::shmget((key_t)key, 100, 0600 | IPC_CREAT | IPC_EXCL);
    ASSERT_GE(id, 0);
    EXPECT_FALSE(reader.attach(key));
    EXPECT_FALSE(reader.isAttached());
    ::shmctl(id, IPC_RMID, nullptr);
    EXPECT_EQ(HOST_TrackerBlock::keyForFile("/no/such/file"), -1);
    EXPECT_NE(HOST_TrackerBlock::keyForFile("/"), -1);
}
