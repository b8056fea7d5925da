#ifndef UT_STDINSTREAMBUF_H
#define UT_STDINSTREAMBUF_H

#include "UT_IStreamBuf.h"
#include "UT_WorkBuffer.h"

// Reads a terminal (standard input unless told otherwise) one line per load,
// so that a reader gets each line as soon as it is typed.
class ut_StdinStreamBuf : public UT_IStreamBuf
{
public:
    explicit ut_StdinStreamBuf(FILE *fp);

protected:
    ~ut_StdinStreamBuf() override {}

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

private:
    UT_WorkBuffer myLine;
    FILE *myFile;
};

#endif
