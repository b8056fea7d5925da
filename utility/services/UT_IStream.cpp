/*
 * Reads text tokens, numbers and length-prefixed strings out of a reference-counted UT_IStreamBuf,
 * and keeps the stream's own mode and error flag on top of it. A constructor first sets the plain
 * fields through initCommon, then takes a buffer, so myBuf is set before a read can use it. Binary
 * reads fetch raw bytes and swap them to host order; number reads fetch a token and convert it
 * with the C library. checkBuffer carries a buffer's failure up into the sticky flag, which seekg
 * and readMemory reset.
 */
#include "UT_IStream.h"

#include "UT_IStreamBuf.h"
#include "UT_String.h"
#include "UT_Swap.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace
{

// Texts up to this length are read on the stack; longer ones grow in
// steps as their bytes arrive, so a corrupt length costs no memory.
const int64 theStackString = 4096;
const int64 theFirstStringChunk = 64 * 1024;

inline UT_ISTREAM_READTYPE
readType(bool binary)
{
    return binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII;
}

// Reverses the byte order of n elements on a little-endian host.
template <typename T, typename S>
void
fromBigEndian(T *data, int64 n)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(sizeof(T) == sizeof(S), "swap type size");
    S *p = reinterpret_cast<S *>(data);
    while (n > 0)
    {
        int chunk = n > INT_MAX ? INT_MAX : (int)n;
        UTswapBytes(p, chunk);
        p += chunk;
        n -= chunk;
    }
#else
    (void)data;
    (void)n;
#endif
}

template <typename T> struct SwapAs;
template <> struct SwapAs<short> { typedef int16 type; };
template <> struct SwapAs<int> { typedef int32 type; };
template <> struct SwapAs<long long> { typedef int64 type; };
template <> struct SwapAs<long> { typedef int64 type; };
template <> struct SwapAs<float> { typedef float type; };
template <> struct SwapAs<double> { typedef double type; };

// A real token for an integer element: to single precision, + 0.5, floor,
// then to the type (out-of-range values saturate at the 64-bit limits).
int64
roundedReal(const char *text, char **end)
{
    // Halves round upwards: "2.5" becomes 3.0 and gives 3, while "-2.5" becomes -2.0 and gives -2.
    float f = ::floorf((float)::strtod(text, end) + 0.5f);
    if (f != f)
        return 0;
    // This float literal rounds to 2^63, one past INT64_MAX, so a value that reaches the cast
    // below fits in an int64.
    if (f >= 9.2233720e18f)
        return INT64_MAX;
    if (f <= -9.2233720e18f)
        return INT64_MIN;
    return (int64)f;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

void
UT_IStream::initCommon(UT_ISTREAM_READTYPE type)
{
    // The pointers are cleared before anything else, because setLabel frees the old label.
    myBuf = nullptr;
    myLabel = nullptr;
    myError = false;
    myIsBinary = type != UT_ISTREAM_ASCII;
}

UT_IStream::UT_IStream(FILE *fp, UT_ISTREAM_READTYPE type)
{
    initCommon(type);
    myBuf = UT_IStreamBuf::fileBuf(fp);
}

UT_IStream::UT_IStream(std::istream &is, UT_ISTREAM_READTYPE type)
{
    initCommon(type);
    myBuf = UT_IStreamBuf::istreamBuf(is);
}

UT_IStream::UT_IStream(const char *data, int64 size, UT_ISTREAM_READTYPE type)
{
    initCommon(type);
    myBuf = UT_IStreamBuf::memoryBuf(data, size);
}

// The stream keeps pointing into buf's storage, so buf must outlive it and must not be changed
// meanwhile.
UT_IStream::UT_IStream(const UT_WorkBuffer &buf, UT_ISTREAM_READTYPE type)
{
    initCommon(type);
    myBuf = UT_IStreamBuf::memoryBuf(buf.buffer(), buf.length());
}

UT_IStream::UT_IStream(UT_IStreamBuf *buf, UT_ISTREAM_READTYPE type)
{
    initCommon(type);
    // Other methods use myBuf without a null test, so a missing buffer is replaced by a null
    // buffer object.
    myBuf = buf ? buf : UT_IStreamBuf::nullBuf();
}

UT_IStream::UT_IStream(const char *path)
{
    initCommon(UT_ISTREAM_BINARY);
    // Having no file is a valid state here: the error flag stays clear.
    if (!path)
    {
        myBuf = UT_IStreamBuf::nullBuf();
        return;
    }
    setLabel(path);
    myBuf = UT_IStreamBuf::fileBuf(path);
    checkBuffer();
}

UT_IStream::~UT_IStream()
{
    ::free(myLabel);
    if (myBuf)
        myBuf->decRef();
}

// Releases the old buffer's reference and adopts buf's; buf must bring a reference of its own,
// which the destructor later gives back.
void
UT_IStream::setBuffer(UT_IStreamBuf *buf)
{
    if (myBuf)
        myBuf->decRef();
    myBuf = buf;
}

void
UT_IStream::readMemory(const char *data, int64 size)
{
    // With a second holder, repointing the buffer would change the data under that holder, so a
    // new memory buffer is made. One is also made when the current buffer turns the request down,
    // as the base class does.
    if (myBuf->getRefCount() != 1 || !myBuf->readOtherMemory(data, size))
        setBuffer(UT_IStreamBuf::memoryBuf(data, size));
    myError = false;
}

void
UT_IStream::checkBuffer()
{
    // The error moves one way: a buffer without an error does not reset myError, so an earlier
    // failure stays.
    if (myBuf->isError())
        myError = true;
}

void
UT_IStream::setStdinCompatible(bool state)
{
    UT_IStreamBuf::setStdinCompatible(state);
}

void
UT_IStream::setLabel(const char *label)
{
    ::free(myLabel);
    myLabel = label ? ::strdup(label) : nullptr;
}

void
UT_IStream::pushBinary(UT_ISTREAM_READTYPE type)
{
    myReadTypeStack.append(myIsBinary ? 1 : 0);
    myIsBinary = type != UT_ISTREAM_ASCII;
}

void
UT_IStream::popBinary()
{
    unsigned n = myReadTypeStack.entries();
    if (n == 0)
        return;
    myIsBinary = myReadTypeStack(n - 1) != 0;
    myReadTypeStack.entries(n - 1);
}

void
UT_IStream::pushOperation(const char *name)
{
    myOperationStack.append(name);
}

void
UT_IStream::popOperation()
{
    unsigned n = myOperationStack.entries();
    if (n)
        myOperationStack.removeAt(n - 1);
}

// ---------------------------------------------------------------------------
// Position

bool
UT_IStream::seekg(int64 offset, int whence)
{
    myError = false;
    if (!myBuf->seekg(offset, whence))
        myError = true;
    return !myError;
}

bool
UT_IStream::isEof() const
{
    // A failed stream counts as ended, so a loop that runs until isEof stops on an error too.
    return myError || myBuf->atEnd();
}

UT_IStream *
UT_IStream::getSubStream(int64 start, int64 length)
{
    return new UT_IStream(UT_IStreamBuf::rangeBuf(myBuf, start, length),
                          readType(myIsBinary));
}

UT_IStream *
UT_IStream::getZlibStream()
{
    return new UT_IStream(UT_IStreamBuf::zlibBuf(myBuf), readType(myIsBinary));
}

UT_IStream *
UT_IStream::getGzipStream()
{
    return new UT_IStream(UT_IStreamBuf::gzipBuf(myBuf), readType(myIsBinary));
}

// ---------------------------------------------------------------------------
// Text

template <typename Read>
bool
UT_IStream::guardedRead(Read read)
{
    if (myError)
        return false;
    bool ok = read();
    // A read may deliver data and still hit an error: its result is returned as it is, and the
    // flag stops the next call.
    checkBuffer();
    return ok;
}

bool
UT_IStream::getLine(UT_WorkBuffer &buf, int delim)
{
    return guardedRead([&] { return myBuf->getLine(buf, delim); });
}

bool
UT_IStream::skipLine(int delim)
{
    return guardedRead([&] { return myBuf->skipLine(delim); });
}

bool
UT_IStream::skipLeadingWhitespace()
{
    return guardedRead([&] { return myBuf->skipLeadingWhitespace(); });
}

bool
UT_IStream::getWord(UT_WorkBuffer &buf)
{
    return guardedRead([&] { return myBuf->getWord(buf); });
}

bool
UT_IStream::getString(UT_WorkBuffer &buf)
{
    return guardedRead([&] { return myBuf->getString(buf); });
}

bool
UT_IStream::getAll(UT_WorkBuffer &buf)
{
    return guardedRead([&] { return myBuf->getAll(buf); });
}

bool
UT_IStream::getNonCommentWord(UT_WorkBuffer &buf, int comment)
{
    // getWord stops before the whitespace that ends a word, so skipLine drops just the rest of the
    // comment's own line, even when the comment is a bare '#'.
    while (myBuf->getWord(buf))
    {
        if ((uchar)buf.buffer()[0] != comment)
            return true;
        myBuf->skipLine('\n');
    }
    return false;
}

int
UT_IStream::getNonCommentLine(UT_WorkBuffer &buf, int comment, bool strip)
{
    // Blank lines vanish in the whitespace skip and are not counted: a comment line, a blank line
    // and then "  foo" return 2, with "foo" in buf.
    int lines = 0;
    for (;;)
    {
        if (!myBuf->skipLeadingWhitespace() || !myBuf->getLine(buf, '\n'))
        {
            // Emptied so that the last comment's text is not taken for a result; the count still
            // includes the comments passed.
            buf.clear();
            return lines;
        }
        lines++;
        if (buf.length() == 0 || (uchar)buf.buffer()[0] == comment)
            continue;
        if (strip)
            buf.stripComments((char)comment);
        return lines;
    }
}

int
UT_IStream::getc()
{
    return myBuf->getc();
}

int
UT_IStream::peek()
{
    return myBuf->peekc();
}

int
UT_IStream::unwind(int n)
{
    return myBuf->unwind(n);
}

// ---------------------------------------------------------------------------
// Binary numbers

int64
UT_IStream::breadSlow(char *data, int64 count)
{
    if (myError || count <= 0)
        return 0;
    int64 n = myBuf->bread(data, count);
    checkBuffer();
    return n;
}

template <typename T>
int64
UT_IStream::breadSwap(T *data, int64 count)
{
    if (myError || count <= 0)
        return 0;
    // Keeps count * sizeof(T) within int64.
    if (count > INT64_MAX / (int64)sizeof(T))
        count = INT64_MAX / (int64)sizeof(T);
    // The division counts whole elements: 10 bytes left for three ints give 10 / 4 = 2, and only
    // those two are swapped.
    int64 n = myBuf->bread(reinterpret_cast<char *>(data), count * (int64)sizeof(T)) /
              (int64)sizeof(T);
    fromBigEndian<T, typename SwapAs<T>::type>(data, n);
    checkBuffer();
    return n;
}

int64 UT_IStream::bread(short *data, int64 count) { return breadSwap(data, count); }
int64 UT_IStream::bread(int *data, int64 count) { return breadSwap(data, count); }
int64 UT_IStream::bread(long long *data, int64 count) { return breadSwap(data, count); }
int64 UT_IStream::bread(int64 *data, int64 count) { return breadSwap(data, count); }
int64 UT_IStream::bread(float *data, int64 count) { return breadSwap(data, count); }
int64 UT_IStream::bread(double *data, int64 count) { return breadSwap(data, count); }

// ---------------------------------------------------------------------------
// Text numbers

template <typename T>
int64
UT_IStream::areadInt(T *data, int64 count, bool sign)
{
    UT_WorkBuffer token;
    int64 n = 0;
    for (; n < count; ++n)
    {
        bool real;
        if (!myBuf->getNumber(token, real))
            break;
        const char *text = token.buffer();
        char *end = nullptr;
        // Types narrower than 8 bytes round a real token through roundedReal, while 8-byte types
        // let strtoll or strtoull stop at the point. So "2.7" gives 3 in an int and 2 in an int64.
        const bool wide = sizeof(T) == 8;
        if (real && !wide)
            data[n] = (T)roundedReal(text, &end);
        else if (sign)
            data[n] = (T)(wide ? ::strtoll(text, &end, 10) : ::strtol(text, &end, 10));
        else
            data[n] = (T)(wide ? ::strtoull(text, &end, 10) : ::strtoul(text, &end, 10));
        // Nothing converted means the token is no number. It has been consumed, and data[n] is
        // overwritten but not counted.
        if (end == text)
            break;
    }
    return n;
}

template <typename T>
int64
UT_IStream::areadReal(T *data, int64 count)
{
    UT_WorkBuffer token;
    int64 n = 0;
    for (; n < count; ++n)
    {
        bool real;
        if (!myBuf->getNumber(token, real))
            break;
        const char *text = token.buffer();
        char *end = nullptr;
        // Doubles too pass through single precision.
        float f = (float)::strtod(text, &end);
        // Tested before the store, so a bad token leaves data[n] untouched, unlike in areadInt.
        if (end == text)
            break;
        data[n] = (T)f;
    }
    return n;
}

int64 UT_IStream::aread(short *data, int64 count) { return areadInt(data, count, true); }
int64 UT_IStream::aread(unsigned short *data, int64 count) { return areadInt(data, count, false); }
int64 UT_IStream::aread(int *data, int64 count) { return areadInt(data, count, true); }
int64 UT_IStream::aread(unsigned int *data, int64 count) { return areadInt(data, count, false); }
int64 UT_IStream::aread(long long *data, int64 count) { return areadInt(data, count, true); }
int64 UT_IStream::aread(unsigned long long *data, int64 count) { return areadInt(data, count, false); }
int64 UT_IStream::aread(int64 *data, int64 count) { return areadInt(data, count, true); }
int64 UT_IStream::aread(uint64 *data, int64 count) { return areadInt(data, count, false); }
int64 UT_IStream::aread(float *data, int64 count) { return areadReal(data, count); }
int64 UT_IStream::aread(double *data, int64 count) { return areadReal(data, count); }

// ---------------------------------------------------------------------------
// Strings

bool
UT_IStream::readString(UT_String &str, bool binary)
{
    // The mode is switched for this call only. popBinary must run on both outcomes, so ok is
    // carried down to it instead of returning early.
    pushBinary(readType(binary));
    str.freeData();
    bool ok;
    if (myIsBinary)
        ok = readBinaryString(str, UT_ISTREAM_16BIT_IO);
    else
    {
        UT_WorkBuffer buf;
        ok = getString(buf);
        if (ok)
            str.harden(buf.buffer(), buf.length());
    }
    popBinary();
    return ok;
}

bool
UT_IStream::readBinaryString(UT_String &str, UT_ISTREAM_RLE_IO width)
{
    if (myError)
        return false;

    // The length: the first prefix whose value is not all ones.
    int64 len = -1;
    uint8 b[8];
    // Prefixes widen on demand, starting at width: all ones mean that the next larger prefix
    // follows. When the 8-bit prefix is tried, a length of 5 is the byte 05 and 300 is FF 01 2C;
    // 255 has to be FF 00 FF, as FF alone is the escape.
    if ((int)width <= 8)
    {
        if (myBuf->bread((char *)b, 1) != 1)
        {
            checkBuffer();
            return false;
        }
        if (b[0] != 0xFF)
            len = b[0];
    }
    if (len < 0 && (int)width <= 16)
    {
        if (myBuf->bread((char *)b, 2) != 2)
        {
            checkBuffer();
            return false;
        }
        uint32 v = ((uint32)b[0] << 8) | b[1];
        if (v != 0xFFFF)
            len = v;
    }
    if (len < 0 && (int)width <= 32)
    {
        if (myBuf->bread((char *)b, 4) != 4)
        {
            checkBuffer();
            return false;
        }
        uint32 v = ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | b[3];
        if (v != 0xFFFFFFFFu)
            len = v;
    }
    if (len < 0)
    {
        if (myBuf->bread((char *)b, 8) != 8)
        {
            checkBuffer();
            return false;
        }
        uint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | b[i];
        // The last prefix has no escape; a value with its top bit set turns negative here and is
        // rejected below.
        len = (int64)v;
    }
    // Negative, or more than a string can hold: the data is corrupt.
    if (len < 0 || len >= INT_MAX)
    {
        myError = true;
        return false;
    }

    if (len <= theStackString)
    {
        char text[theStackString + 1];
        // str is written only once the text is complete, so a short read leaves it unchanged.
        bool ok = myBuf->bread(text, len) == len;
        checkBuffer();
        if (ok)
            str.harden(text, (int)len);
        return ok;
    }

    // Long texts grow as their bytes arrive.
    int64 cap = len < theFirstStringChunk ? len : theFirstStringChunk;
    int64 got = 0;
    char *text = (char *)::malloc((size_t)cap);
    while (got < len)
    {
        if (got == cap)
        {
            // Doubles until half of len is passed, then jumps to len, so the block never exceeds
            // the text: for 200000 bytes it is 65536, 131072, then 200000.
            cap = cap > len / 2 ? len : cap * 2;
            text = (char *)::realloc(text, (size_t)cap);
        }
        int64 n = myBuf->bread(text + got, cap - got);
        if (n <= 0)
            break;
        got += n;
    }
    checkBuffer();
    if (got == len)
        str.harden(text, (int)len);
    ::free(text);
    return got == len;
}
