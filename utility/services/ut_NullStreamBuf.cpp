/*
 * Answers each request as an exhausted source would: no bytes, no position, and every seek
 * refused.
 */
#include "ut_NullStreamBuf.h"

int64
ut_NullStreamBuf::read(char *, int64)
{
    return 0;
}

int
ut_NullStreamBuf::streamPeek()
{
    return -1;
}

const char *
ut_NullStreamBuf::loadBuffer(int &, int &)
{
    return nullptr;
}

int64
ut_NullStreamBuf::tellPos() const
{
    return -1;
}

bool
ut_NullStreamBuf::seekPos(int64, int)
{
    return false;
}

bool
ut_NullStreamBuf::endOfBuffer() const
{
    return true;
}
