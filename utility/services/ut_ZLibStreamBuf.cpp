/*
 * Inflates source data on demand and keeps the caller's position in decoded bytes. read,
 * loadBuffer and zstreamSeek use up the output block and then call fillOutput, which runs decode;
 * large reads call decode directly, and decode pulls input through fetchInput. initStream must
 * succeed before anything is decoded. A byte decoded by a peek waits in myHeld and goes out ahead
 * of later output. Seeking back restarts the decoder at the start of the data and decodes again.
 */
#include "ut_ZLibStreamBuf.h"
#include "ut_Crc32.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
const int theInBlockSize = 256 * 1024;
// Twice the input block, as zlib's own file reader has it.
const int theOutBlockSize = 2 * theInBlockSize;
const int theFirstBlockSize = 16 * 1024;

// A block twice the size (up to the bound) when the last fill took it whole.
template <typename T>
void
growBlock(T *&block, int &size, int bound)
{
    if (size >= bound)
        return;
    // If realloc fails the old block stays valid and in use, so growth is optional.
    if (T *bigger = (T *)::realloc(block, (size_t)size * 2))
    {
        block = bigger;
        size *= 2;
    }
}
// Largest output handed to one inflate call.
const int64 theMaxInflate = 1 << 30;
} // namespace

ut_ZLibStreamBuf::ut_ZLibStreamBuf(UT_IStreamBuf *src)
    : mySource(src), myStreamStart(0), myPosition(0), myHeld(-1),
      myInBlock((Bytef *)::malloc(theFirstBlockSize)),
      myOutBlock((char *)::malloc(2 * theFirstBlockSize)),
      myInSize(theFirstBlockSize), myOutSize(2 * theFirstBlockSize), myOutPos(0), myOutEnd(0),
      myFailText(nullptr), myLaterFail(nullptr), myFillingAhead(false), myCrc(0),
      mySize(0), myCheckCrc(false), myInflateInit(false), myReady(false), myEnd(false)
{
    ::memset(&myZ, 0, sizeof(myZ));
    mySource->incRef();
    // Taken at construction, so zstreamReset comes back here wherever the source has moved since.
    myStreamStart = mySource->tellg();
}

ut_ZLibStreamBuf::~ut_ZLibStreamBuf()
{
    if (myInflateInit)
        inflateEnd(&myZ);
    ::free(myInBlock);
    ::free(myOutBlock);
    mySource->decRef();
}

bool
ut_ZLibStreamBuf::initStream()
{
    int status = inflateInit(&myZ);
    if (status != Z_OK)
    {
        fail(zError(status));
        return false;
    }
    myInflateInit = true;
    myReady = true;
    return true;
}

// Only the pointer is kept, so text must outlive the buffer; string literals and zError results
// do.
void
ut_ZLibStreamBuf::fail(const char *text)
{
    if (myFillingAhead)
    {
        if (!myLaterFail)
            myLaterFail = text;
        myEnd = true;
        return;
    }
    myFailText = text;
    myEnd = true;
    errno = EIO;
    setError(text);
}

// The seek comes first, so a refused one leaves the decoding state as it was. Dropping avail_in to
// 0 makes the next decode fetch from the new position.
bool
ut_ZLibStreamBuf::restartAt(int64 pos)
{
    if (!myInflateInit || !mySource->seekg(pos, 0))
        return false;
    if (inflateReset(&myZ) != Z_OK)
        return false;
    myZ.next_in = myInBlock;
    myZ.avail_in = 0;
    myPosition = 0;
    myHeld = -1;
    myOutPos = myOutEnd = 0;
    myEnd = false;
    myFailText = nullptr;
    myLaterFail = nullptr;
    myCrc = crc32(0L, Z_NULL, 0);
    mySize = 0;
    return true;
}

bool
ut_ZLibStreamBuf::zstreamReset()
{
    return myReady && restartAt(myStreamStart);
}

bool
ut_ZLibStreamBuf::fetchInput()
{
    // Checking first keeps a file source from failing at its end.
    if (mySource->atEnd())
        return false;
    int64 n = mySource->bread((char *)myInBlock, myInSize);
    if (n == myInSize)
        growBlock(myInBlock, myInSize, theInBlockSize);
    // Set after growBlock, since realloc may have moved the block.
    myZ.next_in = myInBlock;
    myZ.avail_in = (uInt)(n > 0 ? n : 0);
    return n > 0;
}

int
ut_ZLibStreamBuf::inputByte()
{
    if (myZ.avail_in == 0 && !fetchInput())
        return -1;
    myZ.avail_in--;
    return *myZ.next_in++;
}

// Crosses input blocks as needed; on false, the bytes found so far are already consumed.
bool
ut_ZLibStreamBuf::inputBytes(uint8 *dest, int count)
{
    while (count > 0)
    {
        if (myZ.avail_in == 0 && !fetchInput())
            return false;
        int n = count < (int)myZ.avail_in ? count : (int)myZ.avail_in;
        ::memcpy(dest, myZ.next_in, (size_t)n);
        myZ.next_in += n;
        myZ.avail_in -= (uInt)n;
        dest += n;
        count -= n;
    }
    return true;
}

bool
ut_ZLibStreamBuf::streamEnd()
{
    return false;
}

void
ut_ZLibStreamBuf::recheck()
{
    if (myFailText)
    {
        // A decoding failure stays until the stream is reset.
        errno = EIO;
        setError(myFailText);
    }
    else if (!myReady)
    {
        if (!isError())
            fail("compressed stream not initialised");
    }
}

void
ut_ZLibStreamBuf::reportLaterFail()
{
    if (const char *text = myLaterFail)
    {
        myLaterFail = nullptr;
        fail(text);
    }
}

int64
ut_ZLibStreamBuf::decode(char *dest, int64 count)
{
    int64 n = 0;
    while (n < count && !myEnd)
    {
        if (myZ.avail_in == 0 && !fetchInput())
        {
            fail("unexpected end of compressed data");
            break;
        }
        // avail_out is a uInt, so a 3 GiB request is split into calls of at most 1 GiB.
        int64 room = count - n < theMaxInflate ? count - n : theMaxInflate;
        Bytef *out = (Bytef *)dest + n;
        myZ.next_out = out;
        myZ.avail_out = (uInt)room;
        int status = inflate(&myZ, Z_NO_FLUSH);
        uInt produced = (uInt)room - myZ.avail_out;
        if (myCheckCrc && produced)
        {
            myCrc = ut_Crc32::update((uint32)myCrc, out, produced);
            mySize += (uint32)produced;
        }
        n += produced;
        if (status == Z_OK)
            continue;
        if (status == Z_STREAM_END)
        {
            // A streamEnd that returns true must leave the decoder ready, as the loop goes
            // straight on to inflate.
            if (!streamEnd())
                myEnd = true;
            continue;
        }
        if (status == Z_BUF_ERROR && myZ.avail_in == 0)
            continue; // needs more input
        fail(zError(status));
    }
    return n;
}

bool
ut_ZLibStreamBuf::fillOutput()
{
    if (myOutPos < myOutEnd)
        return true;
    // A peeked byte leads the block.
    int lead = 0;
    if (myHeld >= 0)
    {
        myOutBlock[0] = (char)myHeld;
        myHeld = -1;
        lead = 1;
    }
    int64 n = 0;
    if (!myEnd)
    {
        // Makes fail store the error, so the bytes decoded before it are still handed out.
        myFillingAhead = true;
        n = decode(myOutBlock + lead, myOutSize - lead);
        myFillingAhead = false;
    }
    // Worked out before growBlock changes myOutSize; a held byte plus 32767 decoded ones fills a
    // 32768-byte block.
    const bool whole = lead + n == myOutSize;
    myOutPos = 0;
    myOutEnd = lead + (int)n;
    if (myOutEnd > 0)
    {
        // the next fill goes into a larger block (the bytes are copied)
        if (whole && myOutSize < theOutBlockSize)
            growBlock(myOutBlock, myOutSize, theOutBlockSize);
        return true;
    }
    reportLaterFail();
    return false;
}

int64
ut_ZLibStreamBuf::read(char *dest, int64 count)
{
    if (count <= 0)
        return 0;
    int64 n = 0;
    if (myHeld >= 0)
    {
        dest[n++] = (char)myHeld;
        myHeld = -1;
    }
    // Comes after the held byte, which is delivered even when a failure stands.
    recheck();
    // With an empty 32768-byte block, a request for 100000 bytes decodes straight into dest, while
    // one for 100 fills the block and copies from it.
    while (n < count)
    {
        if (myOutPos < myOutEnd)
        {
            int64 take = count - n < myOutEnd - myOutPos ? count - n : myOutEnd - myOutPos;
            ::memcpy(dest + n, myOutBlock + myOutPos, (size_t)take);
            myOutPos += (int)take;
            n += take;
        }
        else if (count - n >= myOutSize && !myEnd)
            n += decode(dest + n, count - n);
        else if (!fillOutput())
            break;
    }
    myPosition += n;
    return n;
}

int
ut_ZLibStreamBuf::streamPeek()
{
    if (myHeld >= 0)
        return myHeld;
    if (myOutPos < myOutEnd)
        return (uchar)myOutBlock[myOutPos];
    // Decoded on its own: the block may still back the caller's window.
    recheck();
    char c;
    if (myEnd || decode(&c, 1) != 1)
    {
        reportLaterFail();
        return -1;
    }
    // myPosition is not advanced: the byte counts once a read, load or seek takes it.
    myHeld = (uchar)c;
    return myHeld;
}

const char *
ut_ZLibStreamBuf::loadBuffer(int &start, int &end)
{
    if (myOutPos == myOutEnd)
    {
        recheck();
        if (!fillOutput())
            return nullptr;
    }
    start = myOutPos;
    end = myOutEnd;
    // The whole window counts as consumed once handed out, and it lasts only until the next fill,
    // which reuses or moves the block.
    myPosition += end - start;
    myOutPos = myOutEnd;
    return myOutBlock;
}

int64
ut_ZLibStreamBuf::tellPos() const
{
    return myPosition;
}

// Seeking from the end is refused, as the decoded length is not known in advance. From position
// 1000, an offset of -200 gives target 800, so the stream is reset to 0 and 800 bytes are decoded
// and dropped.
bool
ut_ZLibStreamBuf::seekPos(int64 offset, int whence)
{
    if (!myReady)
        return false;
    int64 target;
    if (whence == 0)
        target = offset;
    else if (whence == 1)
    {
        if (__builtin_add_overflow(myPosition, offset, &target))
            return false;
    }
    else
        return false;
    if (target < 0)
        return false;
    if (target < myPosition && !zstreamReset())
        return false;
    return zstreamSeek(target - myPosition);
}

bool
ut_ZLibStreamBuf::zstreamSeek(int64 count)
{
    recheck();
    if (count > 0 && myHeld >= 0)
    {
        myHeld = -1;
        ++myPosition;
        --count;
    }
    while (count > 0)
    {
        if (myOutPos < myOutEnd)
        {
            int take = count < myOutEnd - myOutPos ? (int)count : myOutEnd - myOutPos;
            myOutPos += take;
            myPosition += take;
            count -= take;
        }
        else if (!fillOutput())
            break;
    }
    // Short data leaves count above 0, with the position where the bytes ran out.
    return count == 0;
}

bool
ut_ZLibStreamBuf::endOfBuffer() const
{
    // A waiting failure keeps this false, so the reader calls again and receives it.
    return myEnd && myHeld < 0 && myOutPos == myOutEnd && !myLaterFail;
}
