/*
 * Stacks a zlib decoding buffer on another stream's buffer and reads through it.
 */
#include "UT_IZStream.h"

#include "UT_IStreamBuf.h"

UT_IZStream::UT_IZStream(UT_IStream &src)
    : UT_IStream(UT_IStreamBuf::zlibBuf(bufferOf(src)),
                 src.isBinary() ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII)
{
}
