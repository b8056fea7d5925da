#ifndef UT_ARRAYHELPER_H
#define UT_ARRAYHELPER_H

#include "SYS_Types.h"
#include <cstddef>

// Capacity given to a growing array that needs room for n entries:
// small arrays grow by 4 slots, medium ones by 128, large ones by an eighth.
inline uint32
UTbumpAlloc(uint32 n)
{
    uint64 c;
    if (n <= 127)
        c = uint64(n) + 4;
    else if (n <= 1023)
        c = uint64(n) + 128;
    else
        c = uint64(n) + n / 8;
    return c > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(c);
}

// realloc for array storage (bytes > 0).  A failure goes to the
// out-of-memory handler; it never returns null.
void *UTarrayRealloc(void *p, size_t bytes);

// Rotates n elements of elemSize bytes right by r (0 < r < n): the element
// at i moves to (i + r) mod n.
void UTarrayRotate(void *data, size_t elemSize, uint32 n, uint32 r);

#endif
