#ifndef ZEL_CRYPTSTREAM_H
#define ZEL_CRYPTSTREAM_H

// The block scrambler (writing) or descrambler (reading) of one scrambled
// section.  A block is a 4-byte big-endian header (tag in bits 31-20,
// compression in bit 16, payload length 1..8192 in bits 19-17 and 15-0)
// and the payload, XORed with an LCG keystream of 8192 steps per block.
// Where a header is expected but the tag is missing, the rest of the
// section is read as plain text.

#include "SYS_Types.h"
#include "UT_String.h"

#include <cstdio>
#include <iosfwd>

class UT_IStream;
class UT_WorkBuffer;

class zel_CryptStream
{
public:
    enum { BLOCK_SIZE = 8192 };

    // Reading from a FILE or else a stream (neither is owned).
    zel_CryptStream(FILE *fp, UT_IStream *is);
    // Writing to the stream (not owned).
    explicit zel_CryptStream(std::ostream *os);
    ~zel_CryptStream();

    zel_CryptStream(const zel_CryptStream &) = delete;
    zel_CryptStream &operator=(const zel_CryptStream &) = delete;

    // The next block starts with a header; the generator state stays.
    void reset();
    // The next line (ended by a newline, a carriage return or the end of
    // the text, none stored); false at the end or on a damaged block.
    bool getLine(UT_WorkBuffer &buf);
    // Writes whole blocks as 8192 bytes are collected.
    bool write(const char *text, int length);
    // The collected bytes as the last block.
    bool flush();

    // Why reading stopped early, or null.
    const char *getError() const { return myError.buffer(); }
    // Generator steps made so far.
    int64 getSteps() const { return mySteps; }

    // Scrambles or descrambles one block in place: 8192 generator steps,
    // positions 8191 down to 0, bytes below length XORed.
    static void scramble(uint8 *block, int length, uint32 &state,
                         uint32 multiplier, uint32 addend);

private:
    bool readBlock();
    int readBytes(uint8 *data, int count);
    // The next byte, -1 at the end of the text, -2 on a damaged block.
    int nextByte();
    bool writeBlock();
    void fail(const char *why);

    uint8 *myBuffer;
    int myPosition;
    uint32 myState;
    UT_IStream *myInput;
    std::ostream *myOutput;
    FILE *myFile;
    int myMode;

    int myLength;       // decoded bytes of the current block
    bool myEnded;       // the text has ended
    uint8 myPlain[4];   // first bytes of a plain section
    int64 mySteps;
    UT_String myError;
};

#endif
