/*
 * Declares a stream buffer over borrowed memory, which can be pointed at another block later.
 */
#ifndef UT_MEMORYSTREAMBUF_H
#define UT_MEMORYSTREAMBUF_H

#include "UT_IStreamBuf.h"

// Reads a caller's memory block in place (not copied, not owned).
class ut_MemoryStreamBuf : public UT_IStreamBuf
{
public:
    ut_MemoryStreamBuf(const char *data, int64 size);

    bool readOtherMemory(const char *data, int64 size) override;

protected:
    ~ut_MemoryStreamBuf() override {}

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

private:
    // Must stay valid while this buffer, or a window from loadBuffer, is in use.
    const char *myData;
    int64 mySize;
    // Next byte to deliver; after loadBuffer it is already past the window.
    int64 myPos;
};

#endif
