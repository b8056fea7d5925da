#ifndef UT_FILEPTRSTREAMBUF_H
#define UT_FILEPTRSTREAMBUF_H

#include "ut_FileStreamBuf.h"

// A file opened by path for binary reading and closed by this buffer.
class ut_FilePtrStreamBuf : public ut_FileStreamBuf
{
public:
    explicit ut_FilePtrStreamBuf(const char *path);

    bool closeFile() override;

protected:
    ~ut_FilePtrStreamBuf() override;
};

#endif
