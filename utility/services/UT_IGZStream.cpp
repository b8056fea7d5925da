/*
 * Stacks a gzip decoder on the source stream's own buffer.
 */
#include "UT_IGZStream.h"

#include "UT_IStreamBuf.h"

UT_IGZStream::UT_IGZStream(UT_IStream &src)
    : UT_IStream(UT_IStreamBuf::gzipBuf(bufferOf(src)),
                 src.isBinary() ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII)
{
}
