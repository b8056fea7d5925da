#ifndef SIM_INFLATESTREAM_H
#define SIM_INFLATESTREAM_H

// Internal: the gzip data that another stream reads, from its current
// position on, decoded.  The bytes, their end and the failures are those of
// UT_IGZStream (every member in turn, a member followed by anything but a
// gzip magic ends the data).  Members of up to 2 MB (a cache spill's) are
// inflated whole by libdeflate into one reused buffer; at the first member
// that does not decode so (a larger one, or a damaged one) the rest is read
// by UT_IGZStream, its inflate running ahead on a worker thread
// (sim_ReadAheadStream).  Forward reads only: a seek fails the stream.
// The source must be left alone until this stream is destroyed.

#include "UT_IStream.h"

class sim_InflateStream : public UT_IStream
{
public:
    explicit sim_InflateStream(UT_IStream &src);
    ~sim_InflateStream() override;

    // True once the rest is read through UT_IGZStream.
    bool isStreaming() const;

private:
    class Buf;
    Buf *myBuf;
};

#endif
