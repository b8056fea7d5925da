#ifndef UT_FILESTREAMBUF_H
#define UT_FILESTREAMBUF_H

#include "UT_IStreamBuf.h"

// Reads a FILE that the caller keeps open (not closed here).  A null FILE
// delivers nothing.
class ut_FileStreamBuf : public UT_IStreamBuf
{
public:
    explicit ut_FileStreamBuf(FILE *fp);

protected:
    ~ut_FileStreamBuf() override;

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

    FILE *myFile;

private:
    char *myBlock;
};

#endif
