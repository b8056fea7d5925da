/*
 * Attaches a shared memory segment by key and copies a frame number and its values out under a
 * lock kept in the segment's first word. attach and create both drop an earlier segment first and
 * set the members only once everything has succeeded, so a failure leaves the object detached.
 * myCreated tells detach whether to remove the segment as well.
 */
#include "HOST_TrackerBlock.h"

#include "UT_Lock.h"
#include "UT_Process.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

HOST_TrackerBlock::HOST_TrackerBlock() : myAddress(nullptr), myId(-1), myCreated(false)
{
}

HOST_TrackerBlock::~HOST_TrackerBlock()
{
    detach();
}

int
HOST_TrackerBlock::keyForFile(const char *path)
{
    if (!path)
        return -1;
    key_t key = ::ftok(path, 0);
    return key == (key_t)-1 ? -1 : (int)key;
}

bool
HOST_TrackerBlock::attach(int key)
{
    detach();
    // Size 0 without flags only looks up a segment; none is made.
    int id = ::shmget((key_t)key, 0, 0);
    if (id < 0)
        return false;
    struct shmid_ds ds;
    if (::shmctl(id, IPC_STAT, &ds) != 0 || ds.shm_segsz < (size_t)SIZE)
    {
        errno = EINVAL;
        return false;
    }
    void *addr = ::shmat(id, nullptr, 0);
    if (addr == (void *)-1)
        return false;
    myAddress = (unsigned char *)addr;
    myId = id;
    myCreated = false;
    return true;
}

bool
HOST_TrackerBlock::create(int key)
{
    detach();
    int id = ::shmget((key_t)key, SIZE, 0600 | IPC_CREAT | IPC_EXCL);
    if (id < 0)
        return false;
    void *addr = ::shmat(id, nullptr, 0);
    if (addr == (void *)-1)
    {
        // The clean-up call may change errno, so the reason shmat failed is kept for the caller.
        int err = errno;
        ::shmctl(id, IPC_RMID, nullptr);
        errno = err;
        return false;
    }
    std::memset(addr, 0, SIZE);
    myAddress = (unsigned char *)addr;
    myId = id;
    myCreated = true;
    return true;
}

void
HOST_TrackerBlock::detach()
{
    if (myAddress)
        ::shmdt(myAddress);
    if (myCreated && myId >= 0)
        ::shmctl(myId, IPC_RMID, nullptr);
    myAddress = nullptr;
    myId = -1;
    myCreated = false;
}

bool
HOST_TrackerBlock::read(int32 &frame, float values[NUM_VALUES], int lock_wait_ms) const
{
    if (!myAddress)
        return false;
    int32 *lockword = (int32 *)myAddress;
    const int spins = UT_Lock::getSpinCount();
    bool locked = false;
    // The exchange returns the old word: 0 means the lock was free and is now held here. The <=
    // gives one try even with a spin count of 0.
    for (int i = 0; i <= spins && !locked; ++i)
        locked = __atomic_exchange_n(lockword, 1, __ATOMIC_ACQUIRE) == 0;
    // A wait of 2000 allows 200 more tries; 0 allows none.
    for (int waited = 0; !locked && waited < lock_wait_ms; waited += 10)
    {
        UTnap(10);
        locked = __atomic_exchange_n(lockword, 1, __ATOMIC_ACQUIRE) == 0;
    }
    if (!locked)
        return false;
    std::memcpy(&frame, myAddress + FRAME_OFFSET, 4);
    std::memcpy(values, myAddress + VALUES_OFFSET, NUM_VALUES * 4);
    // Release order keeps the copies above from moving past the unlock.
    __atomic_store_n(lockword, 0, __ATOMIC_RELEASE);
    return true;
}
