#ifndef UT_RANGESTREAMBUF_H
#define UT_RANGESTREAMBUF_H

#include "UT_IStreamBuf.h"

// A byte range of another buffer, read through that buffer's own load
// windows without copying.  Holds a reference to the source.
class ut_RangeStreamBuf : public UT_IStreamBuf
{
public:
    ut_RangeStreamBuf(UT_IStreamBuf *src, int64 start, int64 length);

protected:
    ~ut_RangeStreamBuf() override;

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

private:
    UT_IStreamBuf *mySource;
    int64 myStart;
    int64 myEnd;
    int64 myRemaining;
};

#endif
