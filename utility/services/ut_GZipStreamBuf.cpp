/*
 * Handles the gzip framing around raw deflate data. initStream parses the first header and sets up
 * inflate; at the end of each member's data streamEnd checks the trailer and prepares for a
 * following member. Input is taken through myZ, so header, data and trailer bytes come from one
 * sequence.
 */
#include "ut_GZipStreamBuf.h"

namespace
{
enum
{
    GZ_FHCRC = 0x02,
    GZ_FEXTRA = 0x04,
    GZ_FNAME = 0x08,
    GZ_FCOMMENT = 0x10,
    GZ_RESERVED = 0xE0
};

const char *const theBadHeader = "bad gzip header";
} // namespace

ut_GZipStreamBuf::ut_GZipStreamBuf(UT_IStreamBuf *src)
    : ut_ZLibStreamBuf(src), myDataStart(0)
{
    myCheckCrc = true;
}

// Leaves the input at the first deflate byte. Optional fields must be consumed in the order extra,
// name, comment, header CRC, because nothing marks where each begins.
bool
ut_GZipStreamBuf::parseHeader(bool magic)
{
    uint8 head[10];
    if (magic)
    {
        if (!inputBytes(head, 10) || head[0] != 0x1F || head[1] != 0x8B)
            return false;
    }
    else if (!inputBytes(head + 2, 8))
        return false;
    int flags = head[3];
    if (head[2] != Z_DEFLATED || (flags & GZ_RESERVED))
        return false;
    if (flags & GZ_FEXTRA)
    {
        uint8 len[2];
        if (!inputBytes(len, 2))
            return false;
        // The length is little-endian: bytes 0x02 0x01 mean 258 bytes to skip.
        for (int skip = len[0] | (len[1] << 8); skip > 0; --skip)
            if (inputByte() < 0)
                return false;
    }
    // The shift goes from 0x08 to 0x10, so name and comment share this loop; each ends at a zero
    // byte.
    for (int field = GZ_FNAME; field <= GZ_FCOMMENT; field <<= 1)
    {
        if (!(flags & field))
            continue;
        int c;
        do
        {
            c = inputByte();
            if (c < 0)
                return false;
        } while (c != 0);
    }
    if (flags & GZ_FHCRC)
    {
        uint8 crc[2];
        if (!inputBytes(crc, 2))
            return false;
    }
    return true;
}

bool
ut_GZipStreamBuf::initStream()
{
    myZ.next_in = myInBlock;
    myZ.avail_in = 0;
    if (!parseHeader(true))
    {
        fail(theBadHeader);
        return false;
    }
    int64 pos = mySource->tellg();
    // The source has been read ahead of the parser. After a 10-byte header in a 100-byte block,
    // pos is 100, avail_in 90 and the data starts at 10. A negative position is kept as it is.
    myDataStart = pos < 0 ? pos : pos - myZ.avail_in;
    // Negative window bits select raw deflate, so zlib leaves header and trailer to this class.
    int status = inflateInit2(&myZ, -MAX_WBITS);
    if (status != Z_OK)
    {
        fail(zError(status));
        return false;
    }
    myInflateInit = true;
    myReady = true;
    myCrc = crc32(0L, Z_NULL, 0);
    mySize = 0;
    return true;
}

bool
ut_GZipStreamBuf::zstreamReset()
{
    return myReady && restartAt(myDataStart);
}

// True means another member is ready to decode. False ends the stream, with fail called only for a
// bad trailer, header or reset, not for plain trailing data.
bool
ut_GZipStreamBuf::streamEnd()
{
    uint8 t[8];
    if (!inputBytes(t, 8))
    {
        fail("truncated gzip trailer");
        return false;
    }
    uint32 crc = (uint32)t[0] | ((uint32)t[1] << 8) | ((uint32)t[2] << 16) |
                 ((uint32)t[3] << 24);
    uint32 size = (uint32)t[4] | ((uint32)t[5] << 8) | ((uint32)t[6] << 16) |
                  ((uint32)t[7] << 24);
    if (crc != (uint32)myCrc)
    {
        fail("gzip data CRC mismatch");
        return false;
    }
    if (size != mySize)
    {
        fail("gzip data length mismatch");
        return false;
    }

    // Another member follows only when the next bytes are a gzip magic.
    if (inputByte() != 0x1F || inputByte() != 0x8B)
        return false;
    if (!parseHeader(false))
    {
        fail(theBadHeader);
        return false;
    }
    // Resets the decoder but keeps the pending input, which already holds the new member's data.
    int status = inflateReset(&myZ);
    if (status != Z_OK)
    {
        fail(zError(status));
        return false;
    }
    // Each trailer covers its own member only, so both running values start over.
    myCrc = crc32(0L, Z_NULL, 0);
    mySize = 0;
    return true;
}
