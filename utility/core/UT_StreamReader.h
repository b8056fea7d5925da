#ifndef UT_STREAMREADER_H
#define UT_STREAMREADER_H

// The reads that the classes of the utility core load themselves through
// (UT_String, UT_WorkBuffer, UT_MersenneTwister).  The input stream of the
// utility services, UT_IStream, implements it; the core knows no stream
// class of its own.

#include "SYS_Types.h"

class UT_String;
class UT_WorkBuffer;

// Smallest length prefix of the binary string form, in bits.  Up to 8 acts
// as 8, up to 16 as 16, up to 32 as 32, anything larger as 64.
enum UT_ISTREAM_RLE_IO
{
    UT_ISTREAM_8BIT_IO = 8,
    UT_ISTREAM_16BIT_IO = 16,
    UT_ISTREAM_32BIT_IO = 32,
    UT_ISTREAM_64BIT_IO = 64
};

class UT_StreamReader
{
public:
    virtual ~UT_StreamReader() {}

    // True when the stream reads the binary forms, false for text.
    virtual bool isBinary() const = 0;

    // One line up to delim into buf (emptied first); false at the end or
    // on a failed stream.
    virtual bool getLine(UT_WorkBuffer &buf, int delim) = 0;
    // One string token (quoted or bare) into buf; false when none is left.
    virtual bool getString(UT_WorkBuffer &buf) = 0;
    // The length-prefixed binary string form; on failure str is unchanged.
    virtual bool readBinaryString(UT_String &str, UT_ISTREAM_RLE_IO width) = 0;

    // count big-endian 32-bit numbers; the number of whole ones read.
    virtual int64 bread(int *data, int64 count) = 0;
    // count unsigned numbers in text; the number read.
    virtual int64 aread(unsigned int *data, int64 count) = 0;
};

#endif
