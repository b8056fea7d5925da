#ifndef UT_STREAMSTREAMBUF_H
#define UT_STREAMSTREAMBUF_H

#include "UT_IStreamBuf.h"

// Reads a standard input stream that the caller keeps alive.
class ut_StreamStreamBuf : public UT_IStreamBuf
{
public:
    explicit ut_StreamStreamBuf(std::istream *is);

protected:
    ~ut_StreamStreamBuf() override;

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

private:
    // Reads into dest; fails the buffer on a stream error other than its end.
    int64 readStream(char *dest, int64 count);

    char *myBlock;
    std::istream *myStream;
};

#endif
