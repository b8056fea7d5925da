#ifndef UT_IZSTREAM_H
#define UT_IZSTREAM_H

#include "UT_IStream.h"

// Decodes the zlib data that the source stream reads, from its current
// position on, in the source's read mode.  It holds its own reference to
// the source's buffer, so the source stream may go first.
class UT_IZStream : public UT_IStream
{
public:
    explicit UT_IZStream(UT_IStream &src);
    ~UT_IZStream() override {}
};

#endif
