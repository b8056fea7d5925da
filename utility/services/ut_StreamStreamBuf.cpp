/*
 * Adapts a standard input stream, turning its state flags into buffer errors. Reads and loads both
 * pass through readStream, loads by way of the 64 KiB myBlock. Reaching the end is kept apart from
 * failure, since a short read sets failbit as well as eofbit.
 */
#include "ut_StreamStreamBuf.h"

#include <cerrno>
#include <cstdlib>
#include <istream>

namespace
{
const int theBlockSize = 64 * 1024;
} // namespace

ut_StreamStreamBuf::ut_StreamStreamBuf(std::istream *is)
    : myBlock((char *)::malloc(theBlockSize)), myStream(is)
{
}

ut_StreamStreamBuf::~ut_StreamStreamBuf()
{
    ::free(myBlock);
}

int64
ut_StreamStreamBuf::readStream(char *dest, int64 count)
{
    if (count <= 0)
        return 0;
    myStream->read(dest, (std::streamsize)count);
    int64 n = (int64)myStream->gcount();
    if (myStream->bad() || (myStream->fail() && !myStream->eof()))
        setError(nullptr);
    // An error set earlier also gives 0 here, even if this read brought bytes.
    return isError() ? 0 : n;
}

int64
ut_StreamStreamBuf::read(char *dest, int64 count)
{
    return readStream(dest, count);
}

int
ut_StreamStreamBuf::streamPeek()
{
    int c = myStream->peek();
    if (myStream->bad() || myStream->fail())
    {
        if (!myStream->eof())
            setError(nullptr);
        return -1;
    }
    return c == std::istream::traits_type::eof() ? -1 : c;
}

const char *
ut_StreamStreamBuf::loadBuffer(int &start, int &end)
{
    int64 n = readStream(myBlock, theBlockSize);
    if (n <= 0)
        return nullptr;
    start = 0;
    end = (int)n;
    return myBlock;
}

int64
ut_StreamStreamBuf::tellPos() const
{
    return (int64)myStream->tellg();
}

bool
ut_StreamStreamBuf::seekPos(int64 offset, int whence)
{
    // A short read leaves failbit set, and seekg does not move while it is; badbit is left
    // standing so that the seek fails.
    if (myStream->eof() && !myStream->bad())
        myStream->clear();
    std::ios_base::seekdir dir;
    if (whence == 0)
        dir = std::ios_base::beg;
    else if (whence == 1)
        dir = std::ios_base::cur;
    else if (whence == 2)
        dir = std::ios_base::end;
    else
    {
        errno = EINVAL;
        setError(nullptr);
        return false;
    }
    myStream->seekg((std::streamoff)offset, dir);
    if (myStream->bad() || myStream->fail())
    {
        setError(nullptr);
        return false;
    }
    return true;
}

bool
ut_StreamStreamBuf::endOfBuffer() const
{
    // True only after a read or peek has met the end.
    return myStream->eof();
}
