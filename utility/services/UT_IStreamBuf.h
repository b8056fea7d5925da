#ifndef UT_ISTREAMBUF_H
#define UT_ISTREAMBUF_H

// The device side of an input stream: a reference-counted source of bytes
// with a load buffer (a window of bytes already fetched) that the text reads
// consume in place.  Buffers are made only by the static factories; range,
// zlib and gzip buffers stack on another buffer and hold a reference to it.

#include "SYS_Types.h"

#include <cstdio>
#include <cstring>
#include <iosfwd>

class UT_WorkBuffer;

class UT_IStreamBuf
{
public:
    // Each factory returns a buffer carrying one reference for the caller.
    static UT_IStreamBuf *nullBuf();
    // Opens path for binary reading; when that fails the buffer is failed.
    static UT_IStreamBuf *fileBuf(const char *path);
    // Standard input gives the shared standard-input buffer; a terminal a
    // line-reading buffer; a null FILE a failed buffer.
    static UT_IStreamBuf *fileBuf(FILE *fp);
    // std::cin gives the shared standard-input buffer.
    static UT_IStreamBuf *istreamBuf(std::istream &is);
    // Borrows data (not copied); null is an empty block.
    static UT_IStreamBuf *memoryBuf(const char *data, int64 size);
    // length bytes of src from start; seeks src to start.
    static UT_IStreamBuf *rangeBuf(UT_IStreamBuf *src, int64 start, int64 length);
    // Decode zlib or gzip data read from src's current position.
    static UT_IStreamBuf *zlibBuf(UT_IStreamBuf *src);
    static UT_IStreamBuf *gzipBuf(UT_IStreamBuf *src);

    // Makes the shared standard-input buffer read line by line even when
    // standard input is not a terminal (takes effect at its creation).
    static void setStdinCompatible(bool state);

    void incRef() { myRefCount++; }
    // Drops one reference; the last one destroys the buffer.
    void decRef()
    {
        if (--myRefCount <= 0)
            delete this;
    }
    int getRefCount() const { return myRefCount; }

    // The first error wins: later calls change nothing until seekg.
    void setError(const char *text);
    bool isError() const { return myErrorFlag; }
    // The error text, or the system message of the saved errno.
    const char *getErrorStr() const;

    // Bytes delivered (0 when failed): the load buffer first, then the device.
    int64 bread(char *dest, int64 count)
    {
        // Most reads are small and inside the load window.
        if (count > 0)
        {
            if (const char *p = viewWindow(count))
            {
                ::memcpy(dest, p, (size_t)count);
                return count;
            }
        }
        return breadSlow(dest, count);
    }
    // The next count bytes in place when the load window holds them all,
    // consumed; null (nothing consumed) otherwise or when failed.
    const char *viewWindow(int64 count)
    {
        if (count < 0 || count > (int64)(myLoadEnd - myLoadPos) || myErrorFlag)
            return nullptr;
        const char *p = myLoadData + myLoadPos;
        myLoadPos += (int32)count;
        return p;
    }
    // Logical position: the device position less the unread bytes.
    int64 tellg() const;
    // whence 0 from the start, 1 from the logical position, 2 from the end.
    // Clears the error first.
    bool seekg(int64 offset, int whence);

    // Replaces the load buffer; false when failed or nothing came.
    bool loadBuffer();
    void clearLoadBuffer()
    {
        myLoadData = nullptr;
        myLoadStart = myLoadPos = myLoadEnd = 0;
    }
    // Nothing unread and nothing more to come (end of data or failed).
    bool atEnd() const
    {
        return myLoadPos >= myLoadEnd && (myErrorFlag || endOfBuffer());
    }

    // Next byte 0..255, or -1 when none is left.
    int getc()
    {
        if (myLoadPos < myLoadEnd)
            return (uchar)myLoadData[myLoadPos++];
        return getcSlow();
    }
    int peekc()
    {
        if (myLoadPos < myLoadEnd)
            return (uchar)myLoadData[myLoadPos];
        return streamPeek();
    }
    // Moves back by at most n bytes within the load buffer; the distance moved.
    int unwind(int n);
    // Hands out the unread load window (loading one when it is used up), at
    // most `most` bytes, and consumes it.  start and end index the result.
    const char *stealLoadBufferData(int &start, int &end, int most);

    // Text reads over the load buffer.
    bool getLine(UT_WorkBuffer &buf, int delim);
    bool skipLine(int delim);
    bool skipLeadingWhitespace();
    bool getWord(UT_WorkBuffer &buf);
    bool getString(UT_WorkBuffer &buf);
    bool getAll(UT_WorkBuffer &buf);
    // One number token (or a word when it starts like none); real tells
    // whether it held a point or an exponent.
    bool getNumber(UT_WorkBuffer &buf, bool &real);

    // Only the path buffer has a file to close.
    virtual bool closeFile();
    // Only a memory buffer can be pointed at other bytes (from their
    // start, the error cleared); the others say false.
    virtual bool readOtherMemory(const char *data, int64 size);

protected:
    UT_IStreamBuf();
    virtual ~UT_IStreamBuf();

    // The device: bytes straight into dest.
    virtual int64 read(char *dest, int64 count) = 0;
    virtual int streamPeek() = 0;
    // A new load window: data with bytes [start, end), or null.
    virtual const char *loadBuffer(int &start, int &end) = 0;
    virtual int64 tellPos() const = 0;
    virtual bool seekPos(int64 offset, int whence) = 0;
    virtual bool endOfBuffer() const = 0;

private:
    UT_IStreamBuf(const UT_IStreamBuf &) = delete;
    UT_IStreamBuf &operator=(const UT_IStreamBuf &) = delete;

    int getcSlow();
    int64 breadSlow(char *dest, int64 count);
    // True when unread bytes wait, loading a new window when needed.
    bool fill() { return myLoadPos < myLoadEnd || loadBuffer(); }
    // Appends to a text read's target; fails the buffer when the text
    // would outgrow what a work buffer holds.
    bool appendText(UT_WorkBuffer &buf, const char *data, int count);

    char *myErrorStr;
    const char *myLoadData;
    int32 myLoadStart;
    int32 myLoadPos;
    int32 myLoadEnd;
    int32 myRefCount;
    int myErrno;
    bool myErrorFlag;
};

#endif
