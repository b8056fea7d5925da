/*
 * Serves a stdio file through fread for direct reads and through myLine for loads, both moving the
 * same file position.
 */
#include "ut_StdinStreamBuf.h"
#include "ut_StdioHelper.h"

ut_StdinStreamBuf::ut_StdinStreamBuf(FILE *fp) : myFile(fp)
{
}

int64
ut_StdinStreamBuf::read(char *dest, int64 count)
{
    if (count <= 0)
        return 0;
    size_t n = ::fread(dest, 1, (size_t)count, myFile);
    if ((int64)n < count)
        setError(nullptr);
    return (int64)n;
}

int
ut_StdinStreamBuf::streamPeek()
{
    return UTstdioPeek(myFile);
}

// The window points into myLine, so the next load overwrites it.
const char *
ut_StdinStreamBuf::loadBuffer(int &start, int &end)
{
    if (!myLine.getline(myFile))
        return nullptr;
    if (!myLine.isLocked())
        myLine.append('\n');
    start = 0;
    end = myLine.length();
    return myLine.buffer();
}

int64
ut_StdinStreamBuf::tellPos() const
{
    return (int64)::ftello(myFile);
}

bool
ut_StdinStreamBuf::seekPos(int64 offset, int whence)
{
    return UTstdioSeek(*this, myFile, offset, whence);
}

bool
ut_StdinStreamBuf::endOfBuffer() const
{
    // feof turns true only after a read has run into the end, not on reaching the last byte.
    return ::feof(myFile) != 0;
}
