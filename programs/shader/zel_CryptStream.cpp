/*
 * Turns text into scrambled, optionally compressed blocks and back. Writing collects bytes in
 * myBuffer until 8192 are there or flush() is called, then compresses, scrambles and writes them
 * behind a header. Reading pulls lines through nextByte(), which fetches a block once the position
 * reaches BLOCK_SIZE. Both directions start from the same seed and carry the generator state from
 * block to block, so blocks must be read in the order they were written.
 */
#include "zel_CryptStream.h"

#include "ZEL_CryptKey.h"

#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

#include <cstring>
#include <ostream>
#include <zlib.h>

namespace
{
enum { MODE_NONE = -1, MODE_BLOCKS = 0, MODE_PLAIN = 1 };
const uint32 COMPRESSED_BIT = 0x10000u;
const int COMPRESS_AREA = 16384;
} // namespace

// Starting at BLOCK_SIZE marks the buffer as used up, so the first nextByte() reads a header.
zel_CryptStream::zel_CryptStream(FILE *fp, UT_IStream *is)
    : myBuffer(new uint8[BLOCK_SIZE]), myPosition(BLOCK_SIZE),
      myState(ZEL_CryptKey::get().mySeed), myInput(is), myOutput(nullptr),
      myFile(fp), myMode(MODE_NONE), myLength(0), myEnded(false),
      mySteps(0)
{
    ::memset(myPlain, 0, sizeof(myPlain));
}

zel_CryptStream::zel_CryptStream(std::ostream *os)
    : myBuffer(new uint8[BLOCK_SIZE]), myPosition(0),
      myState(ZEL_CryptKey::get().mySeed), myInput(nullptr), myOutput(os),
      myFile(nullptr), myMode(MODE_NONE), myLength(0), myEnded(false),
      mySteps(0)
{
    ::memset(myPlain, 0, sizeof(myPlain));
}

zel_CryptStream::~zel_CryptStream()
{
    // A writer's pending bytes go out here, so the output stream must still exist at this point.
    if (myOutput)
        flush();
    delete[] myBuffer;
}

void
zel_CryptStream::scramble(uint8 *block, int length, uint32 &state,
                          uint32 multiplier, uint32 addend)
{
    // The generator makes all 8192 steps even for a short block, which keeps writer and reader in
    // step. With length 3, the first 8189 steps change no byte, and bytes 2, 1 and 0 get steps
    // 8190, 8191 and 8192.
    for (int pos = BLOCK_SIZE - 1; pos >= 0; pos--)
    {
        state = state * multiplier + addend;
        if (pos < length)
            block[pos] ^= (uint8)(state & 0xFF);
    }
}

void
zel_CryptStream::reset()
{
    myPosition = BLOCK_SIZE;
    myMode = MODE_NONE;
}

void
zel_CryptStream::fail(const char *why)
{
    // The first reason is kept; later failures do not replace it.
    if (!myError.isstring())
        myError.harden(why);
    myEnded = true;
}

int
zel_CryptStream::readBytes(uint8 *data, int count)
{
    if (myFile)
        return (int)::fread(data, 1, (size_t)count, myFile);
    if (myInput)
        return (int)myInput->bread((char *)data, count);
    return 0;
}

bool
zel_CryptStream::readBlock()
{
    uint8 head[4];
    int got = readBytes(head, 4);
    if (got < 4)
    {
        if (got > 0)
            fail("truncated block header");
        else
            myEnded = true;
        return false;
    }
    uint32 word = ((uint32)head[0] << 24) | ((uint32)head[1] << 16) |
                  ((uint32)head[2] << 8) | (uint32)head[3];
    if ((word >> 20) != ZEL_CryptKey::BLOCK_TAG)
    {
        // The four bytes already read are text, so nextByte() returns them before reading on.
        myMode = MODE_PLAIN;
        ::memcpy(myPlain, head, 4);
        myPosition = 0;
        return true;
    }
    myMode = MODE_BLOCKS;
    // Length bits 19-17 move down one place to close the gap left by the compression bit. Bit 17
    // alone gives 65536, which the check below rejects before anything is read into work.
    uint32 n = ((word & 0xE0000u) >> 1) | (word & 0xFFFFu);
    if (n < 1 || n > BLOCK_SIZE)
    {
        fail("invalid block length");
        return false;
    }
    uint8 work[BLOCK_SIZE];
    if (readBytes(work, (int)n) < (int)n)
    {
        fail("truncated block");
        return false;
    }
    const ZEL_CryptKey &key = ZEL_CryptKey::get();
    // Descrambling comes before uncompress(), the reverse of the order in writeBlock().
    scramble(work, (int)n, myState, key.myMultiplier, key.myAddend);
    mySteps += BLOCK_SIZE;
    if (word & COMPRESSED_BIT)
    {
        uLongf size = BLOCK_SIZE;
        if (::uncompress(myBuffer, &size, work, n) != Z_OK || size == 0 ||
            size > BLOCK_SIZE)
        {
            fail("damaged compressed block");
            return false;
        }
        myLength = (int)size;
    }
    else
    {
        ::memcpy(myBuffer, work, n);
        myLength = (int)n;
    }
    myPosition = 0;
    return true;
}

int
zel_CryptStream::nextByte()
{
    if (myEnded)
        return -1;
    if (myPosition >= BLOCK_SIZE && !readBlock())
        return myError.isstring() ? -2 : -1;
    if (myMode == MODE_PLAIN)
    {
        if (myPosition < 4)
            return myPlain[myPosition++];
        int c = -1;
        if (myFile)
            c = ::fgetc(myFile);
        else if (myInput)
            c = myInput->getc();
        if (c < 0)
            myEnded = true;
        return c < 0 ? -1 : c;
    }
    // A block of fewer than 8192 decoded bytes is the last one, so no further header is looked
    // for.
    if (myPosition >= myLength && myLength < BLOCK_SIZE)
    {
        myEnded = true;
        return -1;
    }
    int c = myBuffer[myPosition++];
    if (c == 0)
    {
        myEnded = true;
        return -1;
    }
    if (myPosition >= myLength && myLength == BLOCK_SIZE)
        myPosition = BLOCK_SIZE;
    return c;
}

bool
zel_CryptStream::getLine(UT_WorkBuffer &buf)
{
    buf.clear();
    if (myEnded)
        return false;
    bool any = false;
    for (;;)
    {
        int c = nextByte();
        if (c == -2)
            return false;
        if (c < 0)
            return any;
        // Either character ends a line, so "a\r\nb" gives "a", an empty line and "b".
        if (c == '\n' || c == '\r')
            return true;
        buf.append((char)c);
        any = true;
    }
}

bool
zel_CryptStream::writeBlock()
{
    int n = myPosition;
    myPosition = 0;
    if (n <= 0)
        return true;
    uint32 word = ZEL_CryptKey::BLOCK_TAG << 20;
    uint8 packed[COMPRESS_AREA];
    uLongf size = sizeof(packed);
    // The compressed form is used only when it is smaller; otherwise the raw bytes are stored with
    // the bit clear.
    if (::compress(packed, &size, myBuffer, (uLong)n) == Z_OK &&
        (int)size < n)
    {
        ::memcpy(myBuffer, packed, size);
        n = (int)size;
        word |= COMPRESSED_BIT;
    }
    const ZEL_CryptKey &key = ZEL_CryptKey::get();
    scramble(myBuffer, n, myState, key.myMultiplier, key.myAddend);
    mySteps += BLOCK_SIZE;
    word |= (uint32)n;
    char head[4] = {(char)(word >> 24), (char)(word >> 16), (char)(word >> 8),
                    (char)word};
    if (!myOutput->write(head, 4) || !myOutput->write((const char *)myBuffer, n))
        return false;
    return true;
}

bool
zel_CryptStream::write(const char *text, int length)
{
    if (!myOutput)
        return false;
    for (int i = 0; i < length; i++)
    {
        myBuffer[myPosition++] = (uint8)text[i];
        if (myPosition == BLOCK_SIZE && !writeBlock())
            return false;
    }
    return true;
}

// A short block ends the text for the reader, so call this only when the section is complete. With
// nothing collected it writes no block and leaves the generator alone.
bool
zel_CryptStream::flush()
{
    if (!myOutput)
        return false;
    return writeBlock();
}
