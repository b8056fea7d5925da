#include "OSTIK_LineReader.h"

#include <cstring>

OSTIK_LineReader::OSTIK_LineReader(FILE *in, size_t maxLength)
    : myIn(in), myMax(maxLength), myBuf(65536)
{
}

bool
OSTIK_LineReader::fill()
{
    if (myEof || !myIn)
        return false;
    myPos = 0;
    myEnd = std::fread(myBuf.data(), 1, myBuf.size(), myIn);
    if (myEnd == 0)
        myEof = true;
    return myEnd > 0;
}

OSTIK_LineReader::Result
OSTIK_LineReader::next(std::string &line)
{
    line.clear();
    bool any = false, tooLong = false;
    for (;;)
    {
        if (myPos >= myEnd && !fill())
            break;
        any = true;
        const char *s = myBuf.data() + myPos;
        const size_t avail = myEnd - myPos;
        const void *nl = std::memchr(s, '\n', avail);
        const size_t n = nl ? size_t(static_cast<const char *>(nl) - s) : avail;
        if (!tooLong && line.size() + n > myMax)
        {
            tooLong = true;
            line.clear();
            line.shrink_to_fit();
        }
        if (!tooLong)
            line.append(s, n);
        myPos += n;
        if (nl)
        {
            ++myPos;
            break;
        }
    }
    if (!any)
        return END;
    ++myLineNumber;
    return tooLong ? TOO_LONG : LINE;
}
