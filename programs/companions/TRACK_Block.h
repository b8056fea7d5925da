#ifndef TRACK_BLOCK_H
#define TRACK_BLOCK_H

// The 4096-byte tracker block that the host application reads, in host
// byte order:
//      0  int32 lock word (0 free, 1 held; taken by atomic exchange)
//      4  int32 owner thread, 8 int32 depth, 12 int32 collision count
//     16  uint8 lock flags (bit 1: recursive), 3 bytes padding
//     20  int32 frame number
//    480  192 float32 channel values
// Everything else is zero.  The block's memory must be 4-byte aligned
// (shared memory is page aligned).

#include "SYS_Types.h"

class TRACK_Block
{
public:
    enum
    {
        SIZE = 4096,
        LOCK_OFFSET = 0,
        COLLISIONS_OFFSET = 12,
        FRAME_OFFSET = 20,
        VALUES_OFFSET = 480,
        NUM_VALUES = 192
    };

    explicit TRACK_Block(void *memory) : myMemory((unsigned char *)memory) {}

    void clear();
    // The light-weight acquire: a burst of attempts, then one attempt per
    // 10 ms nap.
    void lock();
    void unlock();
    // Frame number and values, written under the lock.
    void publish(int32 frame, const float *values);

private:
    int32 *word(int offset) const { return (int32 *)(myMemory + offset); }

    unsigned char *myMemory;
};

#endif
