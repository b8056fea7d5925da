#ifndef SPY_BYTESOURCE_H
#define SPY_BYTESOURCE_H

// Where the key decoder takes its bytes from.
class SPY_ByteSource
{
public:
    enum { TIMEOUT = -1, INTERRUPTED = -2 };
    virtual ~SPY_ByteSource() {}
    // The next byte 0..255; TIMEOUT after timeoutMs (-1: wait forever) or
    // at the end of input; INTERRUPTED when a signal arrived.
    virtual int readByte(int timeoutMs) = 0;
};

#endif
