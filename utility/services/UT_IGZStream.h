#ifndef UT_IGZSTREAM_H
#define UT_IGZSTREAM_H

#include "UT_IStream.h"

// Decodes the gzip data that the source stream reads, from its current
// position on, in the source's read mode.  Concatenated members read as
// one stream; a damaged member or trailer fails the stream.
class UT_IGZStream : public UT_IStream
{
public:
    explicit UT_IGZStream(UT_IStream &src);
    ~UT_IGZStream() override {}
};

#endif
