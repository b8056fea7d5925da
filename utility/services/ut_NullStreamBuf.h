/*
 * Declares a stream buffer for use where there is no source to read. The protected destructor
 * keeps outside code from deleting one directly.
 */
#ifndef UT_NULLSTREAMBUF_H
#define UT_NULLSTREAMBUF_H

#include "UT_IStreamBuf.h"

// A buffer with nothing in it.
class ut_NullStreamBuf : public UT_IStreamBuf
{
public:
    ut_NullStreamBuf() {}

protected:
    ~ut_NullStreamBuf() override {}

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;
};

#endif
