/*
 * Reads a FILE through stdio, either straight into the caller's memory or as blocks in a buffer of
 * its own. Both ways advance the same FILE position, so tellPos reports the place after the last
 * loaded block.
 */
#include "ut_FileStreamBuf.h"
#include "ut_StdioHelper.h"

#include <cstdlib>

namespace
{
const int theBlockSize = 64 * 1024;
} // namespace

ut_FileStreamBuf::ut_FileStreamBuf(FILE *fp)
    : myFile(fp), myBlock((char *)::malloc(theBlockSize))
{
}

ut_FileStreamBuf::~ut_FileStreamBuf()
{
    ::free(myBlock);
}

int64
ut_FileStreamBuf::read(char *dest, int64 count)
{
    if (!myFile || count <= 0)
        return 0;
    size_t n = ::fread(dest, 1, (size_t)count, myFile);
    if (n == 0)
    {
        // Nothing at all: the end of the file or a device error.
        setError(nullptr);
        return 0;
    }
    // May be less than count; only a read that delivers nothing sets the error.
    return (int64)n;
}

int
ut_FileStreamBuf::streamPeek()
{
    if (!myFile)
        return -1;
    return UTstdioPeek(myFile);
}

const char *
ut_FileStreamBuf::loadBuffer(int &start, int &end)
{
    if (!myFile)
        return nullptr;
    size_t n = ::fread(myBlock, 1, theBlockSize, myFile);
    // start and end stay untouched when there is no data.
    if (n == 0)
        return nullptr;
    start = 0;
    end = (int)n;
    return myBlock;
}

int64
ut_FileStreamBuf::tellPos() const
{
    return myFile ? (int64)::ftello(myFile) : -1;
}

bool
ut_FileStreamBuf::seekPos(int64 offset, int whence)
{
    if (!myFile)
        return false;
    return UTstdioSeek(*this, myFile, offset, whence);
}

bool
ut_FileStreamBuf::endOfBuffer() const
{
    // feof turns true only after a read has run into the end, not on reaching the last byte.
    return !myFile || ::feof(myFile);
}
