/*
 * Guards and fills a shared tracker block: publish() copies the frame number and values in while
 * it holds the lock word, so a reader that takes the same lock sees both from one frame.
 */
#include "TRACK_Block.h"

#include "UT_Lock.h"
#include "UT_Process.h"

#include <cstring>

void
TRACK_Block::clear()
{
    std::memset(myMemory, 0, SIZE);
}

void
TRACK_Block::lock()
{
    int32 *lockword = word(LOCK_OFFSET);
    const int spins = UT_Lock::getSpinCount();
    // The bound is inclusive, so a spin count of 0 still makes one attempt.
    for (int i = 0; i <= spins; ++i)
        if (__atomic_exchange_n(lockword, 1, __ATOMIC_ACQUIRE) == 0)
            return;
    for (;;)
    {
        __atomic_fetch_add(word(COLLISIONS_OFFSET), 1, __ATOMIC_RELAXED);
        UTnap(10);
        if (__atomic_exchange_n(lockword, 1, __ATOMIC_ACQUIRE) == 0)
            return;
    }
}

void
TRACK_Block::unlock()
{
    __atomic_store_n(word(LOCK_OFFSET), 0, __ATOMIC_RELEASE);
}

void
TRACK_Block::publish(int32 frame, const float *values)
{
    lock();
    std::memcpy(myMemory + FRAME_OFFSET, &frame, 4);
    std::memcpy(myMemory + VALUES_OFFSET, values, NUM_VALUES * 4);
    unlock();
}
