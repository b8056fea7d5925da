/*
 * Cuts a stream's raw bytes into newline-ended lines by way of one 64 KiB block, which fill()
 * reloads when next() has used it up. A line may be pieced together from several fills; once it
 * outgrows the limit its text is dropped, but reading goes on to the newline so that the following
 * call starts at a fresh line.
 */
#include "OSTIK_LineReader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

OSTIK_LineReader::OSTIK_LineReader(FILE *in, size_t maxLength)
    : myIn(in), myMax(maxLength), myBuf(65536)
{
}

bool
OSTIK_LineReader::fill()
{
    if (myEof || !myIn)
        return false;
    // What is there now: a caller that writes commands one at a time
    // through a pipe gets each one run as it arrives.
    myPos = myEnd = 0;
    ssize_t n;
    do
        n = ::read(fileno(myIn), myBuf.data(), myBuf.size());
    while (n < 0 && errno == EINTR);
    if (n <= 0)
    {
        myEof = true;
        return false;
    }
    myEnd = size_t(n);
    return true;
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
        // An empty line sets this too, and so does a last line without newline; END needs input
        // that stops before another byte.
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
