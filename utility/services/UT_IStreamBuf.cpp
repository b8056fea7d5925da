/*
 * Implements the buffering that the concrete stream buffers share: a window of loaded bytes,
 * bounded by myLoadStart, myLoadPos and myLoadEnd, that text and small binary reads consume before
 * asking the device for more. The device stands at the window's end, so positions and seeks are
 * corrected by what is still unread. Text reads refill the window as they go, so a token may span
 * several windows. The factories pick the derived class for a source and hand the caller a
 * reference; standard input goes through a single shared buffer.
 */
#include "UT_IStreamBuf.h"

#include "UT_WorkBuffer.h"
#include "ut_FilePtrStreamBuf.h"
#include "ut_FileStreamBuf.h"
#include "ut_GZipStreamBuf.h"
#include "ut_MemoryStreamBuf.h"
#include "ut_NullStreamBuf.h"
#include "ut_RangeStreamBuf.h"
#include "ut_StdinStreamBuf.h"
#include "ut_StreamStreamBuf.h"
#include "ut_ZLibStreamBuf.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{

// Shared by the streams on standard input, so bytes that one stream has loaded ahead are not lost
// to the next.
UT_IStreamBuf *theStdinBuf = nullptr;
// Looked at only when the shared buffer is created, so a change after the first use of standard
// input has no effect.
bool theStdinCompatible = false;

// Below this many bytes a bread goes through the load buffer instead of
// asking the device for a tiny block.
const int64 theSmallRead = 1024;

// Longest text a text read collects (a work buffer's length is an int).
const int64 theMaxText = INT_MAX / 2;

inline bool
isSpace(uchar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool
isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

UT_IStreamBuf *
stdinBuf()
{
    if (!theStdinBuf)
    {
        if (!theStdinCompatible && !::isatty(::fileno(stdin)))
            theStdinBuf = new ut_FileStreamBuf(stdin);
        else
            theStdinBuf = new ut_StdinStreamBuf(stdin);
        // The count of 1 from construction is the process's own reference.
    }
    // The caller's decRef must not end the shared buffer: after the first call the count is 2, one
    // of them the caller's.
    theStdinBuf->incRef();
    return theStdinBuf;
}

} // namespace

// ---------------------------------------------------------------------------
// Factories

UT_IStreamBuf *
UT_IStreamBuf::nullBuf()
{
    return new ut_NullStreamBuf();
}

UT_IStreamBuf *
UT_IStreamBuf::fileBuf(const char *path)
{
    return new ut_FilePtrStreamBuf(path);
}

UT_IStreamBuf *
UT_IStreamBuf::fileBuf(FILE *fp)
{
    if (fp == stdin)
        return stdinBuf();
    if (fp && ::isatty(::fileno(fp)))
        return new ut_StdinStreamBuf(fp);
    ut_FileStreamBuf *buf = new ut_FileStreamBuf(fp);
    if (!fp)
    {
        // setError records errno, so errno is set first; the caller still gets a buffer, one that
        // has already failed.
        errno = EBADF;
        buf->setError(nullptr);
    }
    return buf;
}

UT_IStreamBuf *
UT_IStreamBuf::istreamBuf(std::istream &is)
{
    if (&is == &std::cin)
        return stdinBuf();
    return new ut_StreamStreamBuf(&is);
}

UT_IStreamBuf *
UT_IStreamBuf::memoryBuf(const char *data, int64 size)
{
    return new ut_MemoryStreamBuf(data, size);
}

UT_IStreamBuf *
UT_IStreamBuf::rangeBuf(UT_IStreamBuf *src, int64 start, int64 length)
{
    return new ut_RangeStreamBuf(src, start, length);
}

UT_IStreamBuf *
UT_IStreamBuf::zlibBuf(UT_IStreamBuf *src)
{
    ut_ZLibStreamBuf *buf = new ut_ZLibStreamBuf(src);
    buf->initStream();
    return buf;
}

UT_IStreamBuf *
UT_IStreamBuf::gzipBuf(UT_IStreamBuf *src)
{
    ut_GZipStreamBuf *buf = new ut_GZipStreamBuf(src);
    // A bad header leaves the buffer failed: the first read reports it.
    buf->initStream();
    return buf;
}

void
UT_IStreamBuf::setStdinCompatible(bool state)
{
    theStdinCompatible = state;
}

// ---------------------------------------------------------------------------
// Base

UT_IStreamBuf::UT_IStreamBuf()
    : myErrorStr(nullptr), myLoadData(nullptr), myLoadStart(0), myLoadPos(0),
      myLoadEnd(0), myRefCount(1), myErrno(0), myErrorFlag(false)
{
}

UT_IStreamBuf::~UT_IStreamBuf()
{
    ::free(myErrorStr);
}

bool
UT_IStreamBuf::closeFile()
{
    return true;
}

bool
UT_IStreamBuf::readOtherMemory(const char *, int64)
{
    return false;
}

void
UT_IStreamBuf::setError(const char *text)
{
    // The first error is kept: later ones leave its text and errno alone until the flag is
    // cleared.
    if (myErrorFlag)
        return;
    myErrorFlag = true;
    // Saved before free and strdup, which may change errno.
    myErrno = errno;
    ::free(myErrorStr);
    myErrorStr = text ? ::strdup(text) : nullptr;
}

const char *
UT_IStreamBuf::getErrorStr() const
{
    return myErrorStr ? myErrorStr : ::strerror(myErrno);
}

int64
UT_IStreamBuf::breadSlow(char *dest, int64 count)
{
    if (myErrorFlag || count <= 0)
        return 0;
    int64 n = 0;
    bool loaded = false;
    for (;;)
    {
        int avail = myLoadEnd - myLoadPos;
        if (avail > 0)
        {
            int64 take = count - n < avail ? count - n : avail;
            ::memcpy(dest + n, myLoadData + myLoadPos, (size_t)take);
            myLoadPos += (int)take;
            n += take;
        }
        if (n == count)
            return n;
        // A large rest bypasses the window and goes straight to dest. With 600 bytes loaded, a
        // read of 5000 copies 600 and asks the device for 4400; a read of 1500 copies 600 and
        // looks for its last 900 in a new window.
        if (count - n >= theSmallRead)
            break;
        // A small rest: fetch a window rather than a few bytes. When windows
        // came and the device then has nothing, the read is short, as one
        // device read that came short would be.
        if (!loadBuffer())
        {
            if (loaded || myErrorFlag)
                return n;
            break;
        }
        loaded = true;
    }
    // The window is used up; it must not serve a seek back after the
    // device has moved on past it.
    clearLoadBuffer();
    return n + read(dest + n, count - n);
}

int64
UT_IStreamBuf::tellg() const
{
    int64 pos = tellPos();
    if (pos < 0)
        return pos;
    // With the device at 4096 and 3996 bytes of the window unread, the reader is at 100.
    return pos - (myLoadEnd - myLoadPos);
}

bool
UT_IStreamBuf::seekg(int64 offset, int whence)
{
    myErrorFlag = false;
    if (whence == 1)
    {
        // Relative to what the reader has consumed, not to the device.
        int64 pos = tellg();
        if (pos >= 0)
        {
            // A huge relative offset must not wrap round to a position that looks valid, so it
            // fails with EINVAL.
            if (__builtin_add_overflow(offset, pos, &offset))
            {
                clearLoadBuffer();
                errno = EINVAL;
                setError(nullptr);
                return false;
            }
            whence = 0;
        }
        else
            offset -= myLoadEnd - myLoadPos;
    }
    if (whence == 0 && myLoadData)
    {
        // A target inside the current window needs no device seek.
        int64 dev = tellPos();
        // The window holds the bytes from dev - (myLoadEnd - myLoadStart) up to dev. With dev 8192
        // and indexes 0 to 4096, a seek to 5000 sets myLoadPos to 4096 - 3192 = 904; a seek to dev
        // itself leaves the window used up.
        if (dev >= 0 && offset <= dev && offset >= dev - (myLoadEnd - myLoadStart))
        {
            myLoadPos = myLoadEnd - (int)(dev - offset);
            return true;
        }
    }
    clearLoadBuffer();
    return seekPos(offset, whence);
}

bool
UT_IStreamBuf::loadBuffer()
{
    if (myErrorFlag)
        return false;
    int start = 0, end = 0;
    const char *data = loadBuffer(start, end);
    // An empty block counts as no block, so a true result guarantees a byte at myLoadPos. The old
    // window is replaced whole, so callers must have consumed it first.
    if (!data || myErrorFlag || end <= start)
    {
        clearLoadBuffer();
        return false;
    }
    myLoadData = data;
    myLoadStart = start;
    myLoadPos = start;
    myLoadEnd = end;
    return true;
}

int
UT_IStreamBuf::getcSlow()
{
    if (!loadBuffer())
        return -1;
    // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
    return (uchar)myLoadData[myLoadPos++];
}

int
UT_IStreamBuf::unwind(int n)
{
    if (n <= 0)
        return 0;
    // Only bytes still in the window can be given back: 3 bytes into a window, unwind(5) returns
    // 3.
    int back = myLoadPos - myLoadStart;
    if (n < back)
        back = n;
    myLoadPos -= back;
    return back;
}

const char *
UT_IStreamBuf::stealLoadBufferData(int &start, int &end, int most)
{
    if (myLoadPos >= myLoadEnd && !loadBuffer())
        return nullptr;
    // Part of the window is handed out in place and marked consumed: position 10, end 50 and most
    // 16 give the range 10 to 26. The caller must use it before the window is replaced.
    int avail = myLoadEnd - myLoadPos;
    if (most < avail)
        avail = most < 0 ? 0 : most;
    start = myLoadPos;
    end = myLoadPos + avail;
    myLoadPos = end;
    return myLoadData;
}

bool
UT_IStreamBuf::appendText(UT_WorkBuffer &buf, const char *data, int count)
{
    if (count <= 0)
        return true;
    // Summed in 64 bits, as two int lengths could overflow; an oversized piece is refused whole.
    if ((int64)buf.length() + count > theMaxText)
    {
        errno = EFBIG;
        setError("text too long");
        return false;
    }
    buf.append(data, count);
    return true;
}

bool
UT_IStreamBuf::getLine(UT_WorkBuffer &buf, int delim)
{
    buf.clear();
    if (myErrorFlag)
        return false;
    bool any = false;
    while (fill())
    {
        // A delimiter alone sets this too, so an empty line returns true, while a read at the end
        // of the data returns false.
        any = true;
        const char *s = myLoadData + myLoadPos;
        int n = myLoadEnd - myLoadPos;
        const char *p = (const char *)::memchr(s, (uchar)delim, (size_t)n);
        int len = p ? (int)(p - s) : n;
        if (!appendText(buf, s, len))
            return true;
        if (p)
        {
            myLoadPos += len + 1;
            break;
        }
        myLoadPos = myLoadEnd;
    }
    int len = buf.length();
    // Done on the assembled line, so a carriage return and newline split between two windows are
    // handled as well.
    if (delim == '\n' && len > 0 && !buf.isLocked() && buf.buffer()[len - 1] == '\r')
        buf.write(len - 1, '\0');
    return any;
}

bool
UT_IStreamBuf::skipLine(int delim)
{
    if (myErrorFlag)
        return false;
    bool any = false;
    while (fill())
    {
        any = true;
        const char *s = myLoadData + myLoadPos;
        int n = myLoadEnd - myLoadPos;
        const char *p = (const char *)::memchr(s, (uchar)delim, (size_t)n);
        if (p)
        {
            myLoadPos += (int)(p - s) + 1;
            break;
        }
        myLoadPos = myLoadEnd;
    }
    return any;
}

bool
UT_IStreamBuf::skipLeadingWhitespace()
{
    if (myErrorFlag)
        return false;
    while (fill())
    {
        while (myLoadPos < myLoadEnd)
        {
            // Stops on the byte without consuming it; getString and getNumber then read
            // myLoadData[myLoadPos] without another fill.
            if (!isSpace((uchar)myLoadData[myLoadPos]))
                return true;
            myLoadPos++;
        }
    }
    return false;
}

bool
UT_IStreamBuf::getWord(UT_WorkBuffer &buf)
{
    buf.clear();
    if (!skipLeadingWhitespace())
        return false;
    bool any = false;
    while (fill())
    {
        const char *s = myLoadData + myLoadPos;
        int n = myLoadEnd - myLoadPos;
        int i = 0;
        while (i < n && !isSpace((uchar)s[i]))
            i++;
        any = any || i > 0;
        if (!appendText(buf, s, i))
            return any;
        myLoadPos += i;
        // The whitespace that ended the word stays unread; with i == n the word may go on in the
        // next window.
        if (i < n)
            break;
    }
    return any;
}

bool
UT_IStreamBuf::getString(UT_WorkBuffer &buf)
{
    buf.clear();
    if (!skipLeadingWhitespace())
        return false;
    bool quoted = false;
    if (myLoadData[myLoadPos] == '"')
    {
        quoted = true;
        myLoadPos++;
    }
    for (;;)
    {
        // The end of the data ends a bare string; inside quotes it fails.
        if (!fill())
            return !quoted && !myErrorFlag;
        const char *s = myLoadData + myLoadPos;
        int n = myLoadEnd - myLoadPos;
        int i = 0;
        if (quoted)
            while (i < n && s[i] != '"' && s[i] != '\\')
                i++;
        else
            while (i < n && s[i] != '\\' && !isSpace((uchar)s[i]))
                i++;
        if (!appendText(buf, s, i))
            return false;
        myLoadPos += i;
        if (i == n)
            continue;
        if (s[i] == '\\')
        {
            myLoadPos++;
            // \" and \\ give the second character; any other backslash
            // stays and the next character is read normally.
            if (fill() && (myLoadData[myLoadPos] == '"' || myLoadData[myLoadPos] == '\\'))
                buf.append(myLoadData[myLoadPos++]);
            else
                buf.append('\\');
            continue;
        }
        if (quoted)
            myLoadPos++; // the closing quote
        // A bare string leaves the whitespace that ended it unread; an empty pair of quotes gives
        // true with no text.
        return true;
    }
}

bool
UT_IStreamBuf::getAll(UT_WorkBuffer &buf)
{
    buf.clear();
    if (myErrorFlag)
        return false;
    for (;;)
    {
        if (!appendText(buf, myLoadData + myLoadPos, myLoadEnd - myLoadPos))
            return false;
        myLoadPos = myLoadEnd;
        // Having nothing left to read is a success here, unlike in getLine.
        if (endOfBuffer())
            return true;
        // A refill that brings nothing usually means the device found its
        // end only now (a file whose length is a multiple of the block).
        if (!loadBuffer())
            return !myErrorFlag && endOfBuffer();
    }
}

bool
UT_IStreamBuf::getNumber(UT_WorkBuffer &buf, bool &real)
{
    real = false;
    if (!skipLeadingWhitespace())
    {
        buf.clear();
        return false;
    }
    uchar c = (uchar)myLoadData[myLoadPos];
    // Text that cannot start a number is taken as a whole word, so the caller's conversion can
    // reject it, or accept it as strtod does with "nan".
    if (!isDigit(c) && c != '.' && c != '+' && c != '-')
        return getWord(buf);

    buf.clear();
    buf.append((char)c);
    myLoadPos++;
    // sign is true only right after the exponent letter. So "1.5e-3,2" gives "1.5e-3" and leaves
    // the comma unread, while "12-3" gives 12 and, on the next call, -3.
    bool point = false, exponent = false, sign = false;
    int len = 1;
    while (fill())
    {
        c = (uchar)myLoadData[myLoadPos];
        if (isDigit(c))
            sign = false;
        else if ((c == '+' || c == '-') && sign)
            sign = false;
        else if (c == '.' && !point && !exponent)
        {
            point = true;
            real = true;
            sign = false;
        }
        else if (c == 'e' || c == 'E')
        {
            real = true;
            if (exponent)
                break;
            exponent = true;
            sign = true;
        }
        else
            break;
        if (len >= theMaxText)
        {
            errno = EFBIG;
            setError("text too long");
            break;
        }
        buf.append((char)c);
        len++;
        myLoadPos++;
    }
    return true;
}
