#ifndef SIM_READAHEADSTREAM_H
#define SIM_READAHEADSTREAM_H

// Internal: an input stream that reads another one ahead, in blocks, on a
// worker thread, so that decoding (a gzip stream's inflate and checksum)
// runs beside the caller's parsing.  It reads the source from its current
// position on and delivers the same bytes, the same end and the source's
// failure at the point where it happened; positions and seeks are the
// source's (a seek stops the worker, seeks the source and starts again).
// The source must be left alone until this stream is destroyed.
//
// Where no thread can be started, or the process-wide job count
// (UT_ThreadedAlgorithm) is one, the caller reads the blocks itself.

#include "UT_IStream.h"

class sim_ReadAheadStream : public UT_IStream
{
public:
    // A stream reading src ahead from its current position.
    explicit sim_ReadAheadStream(UT_IStream &src);
    ~sim_ReadAheadStream() override;

    // True while a worker thread reads the source: from the first read that
    // finds the source longer than one block (a short stream takes none).
    bool isThreaded() const;

private:
    class Buf;
    Buf *myAhead;
};

#endif
