#ifndef UT_ZLIBSTREAMBUF_H
#define UT_ZLIBSTREAMBUF_H

#include "UT_IStreamBuf.h"

#include <zlib.h>

// Decodes zlib data read from another buffer (held by one reference).
// Reads of at least an output block inflate straight into the caller's
// memory; smaller ones are served from the output block, which each
// inflate fills whole (long outputs keep zlib's back references inside
// the block rather than in its window).  A failure met while filling the
// block ahead of the reader is reported once the bytes before it are read.
class ut_ZLibStreamBuf : public UT_IStreamBuf
{
public:
    explicit ut_ZLibStreamBuf(UT_IStreamBuf *src);

    // Sets up decoding at the source's position; false (and the buffer
    // failed) when that is impossible.
    virtual bool initStream();
    // Back to the start of the data.
    virtual bool zstreamReset();
    // Decodes and drops count bytes.
    bool zstreamSeek(int64 count);

protected:
    ~ut_ZLibStreamBuf() override;

    int64 read(char *dest, int64 count) override;
    int streamPeek() override;
    const char *loadBuffer(int &start, int &end) override;
    int64 tellPos() const override;
    bool seekPos(int64 offset, int whence) override;
    bool endOfBuffer() const override;

    // At the end of one deflate stream: true when decoding goes on (another
    // member follows).  The zlib form stops.
    virtual bool streamEnd();

    // Fails the buffer for good: later reads fail again with the same text
    // until a reset.  While the output block is filled ahead, the failure
    // waits until the block's bytes are read.
    void fail(const char *text);
    // Sets the buffer's error again for a standing failure, or fails it
    // when decoding was never set up.
    void recheck();
    // Reports the failure that waited for the block's bytes to be read.
    void reportLaterFail();
    // Inflates into dest until count bytes came, the data ended or
    // decoding failed; the bytes produced (CRC counted).
    int64 decode(char *dest, int64 count);
    // Refills the output block when it is used up; false when nothing more
    // comes (a waiting failure is reported then).
    bool fillOutput();
    // Resets the decoder and the input to the source position pos.
    bool restartAt(int64 pos);

    // Raw input bytes (after the decoder's unread input): a fetch of the
    // next input block, the next byte (-1 when none), count bytes.
    bool fetchInput();
    int inputByte();
    bool inputBytes(uint8 *dest, int count);

    UT_IStreamBuf *mySource;
    z_stream myZ;
    int64 myStreamStart;
    int64 myPosition;
    int myHeld;
    // Blocks start small and double, up to their bound, each time one is
    // filled whole: a short stream costs little.
    Bytef *myInBlock;
    char *myOutBlock;
    int myInSize;
    int myOutSize;
    // Decoded bytes of the output block not yet handed out.
    int myOutPos;
    int myOutEnd;
    const char *myFailText;
    // A failure met while filling ahead, reported when the block runs out.
    const char *myLaterFail;
    bool myFillingAhead;
    uLong myCrc;
    uint32 mySize;
    bool myCheckCrc;
    bool myInflateInit;
    bool myReady;
    bool myEnd;
};

#endif
