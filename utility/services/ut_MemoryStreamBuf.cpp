/*
 * Serves reads from a memory block by moving myPos between 0 and mySize. read copies bytes out,
 * while loadBuffer hands out a pointer into the block itself and counts the whole window as
 * consumed.
 */
#include "ut_MemoryStreamBuf.h"

#include <cerrno>
#include <cstring>

namespace
{
// Largest window handed out at once (window indexes are ints).
const int64 theMaxWindow = 1 << 30;
} // namespace

ut_MemoryStreamBuf::ut_MemoryStreamBuf(const char *data, int64 size)
    : myData(data), mySize(data && size > 0 ? size : 0), myPos(0)
{
}

bool
ut_MemoryStreamBuf::readOtherMemory(const char *data, int64 size)
{
    // The loaded window points into the old block, so it is dropped before the switch.
    clearLoadBuffer();
    myData = data;
    mySize = data && size > 0 ? size : 0;
    // Clears the error; position 0.
    return seekg(0, 0);
}

int64
ut_MemoryStreamBuf::read(char *dest, int64 count)
{
    int64 n = mySize - myPos;
    if (count < n)
        n = count;
    // Also catches a negative count.
    if (n <= 0)
        return 0;
    ::memcpy(dest, myData + myPos, (size_t)n);
    myPos += n;
    return n;
}

int
ut_MemoryStreamBuf::streamPeek()
{
    // The cast keeps a 0xFF byte at 255, apart from the -1 that means the end.
    return myPos < mySize ? (uchar)myData[myPos] : -1;
}

const char *
ut_MemoryStreamBuf::loadBuffer(int &start, int &end)
{
    int64 n = mySize - myPos;
    if (n <= 0)
        return nullptr;
    if (n > theMaxWindow)
        n = theMaxWindow;
    const char *data = myData + myPos;
    start = 0;
    end = (int)n;
    myPos += n;
    return data;
}

int64
ut_MemoryStreamBuf::tellPos() const
{
    return myPos;
}

bool
ut_MemoryStreamBuf::seekPos(int64 offset, int whence)
{
    // An unknown whence leaves -1 and is rejected below.
    int64 target = -1;
    bool overflow = false;
    if (whence == 0)
        target = offset;
    else if (whence == 1)
        overflow = __builtin_add_overflow(myPos, offset, &target);
    else if (whence == 2)
        overflow = __builtin_add_overflow(mySize, offset, &target);
    // The end itself is a valid target. With size 10 and whence 2, offset -3 gives 7, while offset
    // 1 gives 11 and fails with the position unchanged.
    if (overflow || target < 0 || target > mySize)
    {
        errno = EINVAL;
        setError(nullptr);
        return false;
    }
    myPos = target;
    return true;
}

bool
ut_MemoryStreamBuf::endOfBuffer() const
{
    return myPos >= mySize;
}
