/*
 * Opens, reopens and closes a stream's file by swapping in a new buffer and taking over its error
 * state.
 */
#include "UT_IFStream.h"

#include "UT_IStreamBuf.h"

UT_IFStream::UT_IFStream() : UT_IStream((const char *)nullptr)
{
}

UT_IFStream::UT_IFStream(const char *path, UT_ISTREAM_READTYPE type)
    : UT_IStream(path)
{
    setReadType(type);
}

bool
UT_IFStream::open(const char *path, UT_ISTREAM_READTYPE type)
{
    if (!close())
        return false;
    clearError();
    setReadType(type);
    setLabel(path);
    setBuffer(path ? UT_IStreamBuf::fileBuf(path) : UT_IStreamBuf::nullBuf());
    // Unlike the constructor, open treats a null path as a failure, set after clearError so that
    // it lasts.
    if (!path)
        setError();
    checkBuffer();
    return isGood();
}

bool
UT_IFStream::close()
{
    UT_IStreamBuf *buf = bufferOf(*this);
    if (buf->closeFile())
        return true;
    checkBuffer();
    return false;
}
