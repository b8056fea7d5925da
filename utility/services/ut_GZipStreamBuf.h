#ifndef UT_GZIPSTREAMBUF_H
#define UT_GZIPSTREAMBUF_H

#include "ut_ZLibStreamBuf.h"

// Decodes gzip data: every member of a multi-member file in turn, each
// checked against its trailer (CRC-32 and length).  Data after the last
// member that does not start a new member is ignored.
class ut_GZipStreamBuf : public ut_ZLibStreamBuf
{
public:
    explicit ut_GZipStreamBuf(UT_IStreamBuf *src);

    bool initStream() override;
    bool zstreamReset() override;

protected:
    ~ut_GZipStreamBuf() override {}

    bool streamEnd() override;

private:
    // A member header; with magic false the two magic bytes were read
    // already.
    bool parseHeader(bool magic);

    int64 myDataStart;
};

#endif
