#ifndef UT_ISTREAM_H
#define UT_ISTREAM_H

// The input stream: text or binary reads over a shared input buffer
// (UT_IStreamBuf).  Binary numbers are big-endian; failures set a sticky
// error flag that the reads check.

#include "SYS_Types.h"
#include "UT_IStreamBuf.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"
#include "UT_StreamReader.h"

#include <cstdio>
#include <cstring>
#include <iosfwd>

class UT_String;
class UT_WorkBuffer;

// Read mode: 0 text, any other value binary.
enum UT_ISTREAM_READTYPE
{
    UT_ISTREAM_ASCII = 0,
    UT_ISTREAM_BINARY = 1
};

// The reads the utility core loads its classes through (UT_StreamReader)
// are final here, so a call on a UT_IStream is a direct call.
class UT_IStream : public UT_StreamReader
{
public:
    // The buffer chosen for the FILE (standard input: the shared buffer).
    UT_IStream(FILE *fp, UT_ISTREAM_READTYPE type);
    // std::cin gets the shared standard-input buffer.
    UT_IStream(std::istream &is, UT_ISTREAM_READTYPE type);
    // Over the caller's bytes, not copied; null is an empty block.
    UT_IStream(const char *data, int64 size, UT_ISTREAM_READTYPE type);
    // Over the work buffer's text, not copied.
    UT_IStream(const UT_WorkBuffer &buf, UT_ISTREAM_READTYPE type);
    // Adopts buf with the reference it carries.
    UT_IStream(UT_IStreamBuf *buf, UT_ISTREAM_READTYPE type);
    // Opens path for binary reading (null: nothing to read); the stream
    // is failed when the file cannot be opened.
    explicit UT_IStream(const char *path);
    ~UT_IStream() override;

    UT_IStream(const UT_IStream &) = delete;
    UT_IStream &operator=(const UT_IStream &) = delete;

    static void setStdinCompatible(bool state);

    void setLabel(const char *label);
    const char *getLabel() const { return myLabel; }

    bool isBinary() const final { return myIsBinary; }
    void pushBinary(UT_ISTREAM_READTYPE type);
    void popBinary();

    // Names of the operations in progress (not copied), for diagnostics.
    void pushOperation(const char *name);
    void popOperation();

    // Reads data from now on (not copied), from its start, the error
    // cleared; a memory stream that alone holds its buffer keeps it.
    void readMemory(const char *data, int64 size);

    void setError() { myError = true; }
    void clearError() { myError = false; }
    bool isError() const { return myError; }
    bool isGood() const { return !myError; }

    int64 tellg() const { return myBuf->tellg(); }
    // whence 0 from the start, 1 from the current position, 2 from the end.
    // Clears the error first; true when the stream is not failed.
    bool seekg(int64 offset, int whence = 0);
    // Failed, or nothing left to read.
    bool isEof() const;

    // New streams the caller deletes: a byte range of this stream's buffer
    // (seeks it to start), and zlib and gzip decoders over it.
    UT_IStream *getSubStream(int64 start, int64 length);
    UT_IStream *getZlibStream();
    UT_IStream *getGzipStream();

    // Text reads; each empties buf first (unless it is locked).
    bool getLine(UT_WorkBuffer &buf, int delim = '\n') final;
    bool skipLine(int delim = '\n');
    bool skipLeadingWhitespace();
    bool getWord(UT_WorkBuffer &buf);
    bool getString(UT_WorkBuffer &buf) final;
    bool getAll(UT_WorkBuffer &buf);
    bool getNonCommentWord(UT_WorkBuffer &buf, int comment = '#');
    // The number of lines consumed, the one returned in buf included.
    int getNonCommentLine(UT_WorkBuffer &buf, int comment = '#', bool strip = true);

    // Bytes 0..255, or -1 at the end.  These ignore the error flag.
    int getc();
    int peek();
    int unwind(int n);

    // Binary reads: the number of whole elements read, converted from
    // big-endian.
    int64 bread(char *data, int64 count)
    {
        // Most reads are small and inside the buffer's window.
        if (count > 0)
            if (const char *in = viewBytes(count))
            {
                std::memcpy(data, in, (size_t)count);
                return count;
            }
        return breadSlow(data, count);
    }
    int64 bread(short *data, int64 count);
    int64 bread(int *data, int64 count) final;
    int64 bread(long long *data, int64 count);
    int64 bread(int64 *data, int64 count);
    int64 bread(float *data, int64 count);
    int64 bread(double *data, int64 count);

    // The next count bytes in place, consumed, when the buffer holds them
    // all already; null (nothing consumed) otherwise.  They stay valid
    // until the next read or seek.
    const char *viewBytes(int64 count)
    {
        return myError ? nullptr : myBuf->viewWindow(count);
    }

    // Text reads of numbers: the number of elements read.
    int64 aread(short *data, int64 count);
    int64 aread(unsigned short *data, int64 count);
    int64 aread(int *data, int64 count);
    int64 aread(unsigned int *data, int64 count) final;
    int64 aread(long long *data, int64 count);
    int64 aread(unsigned long long *data, int64 count);
    int64 aread(int64 *data, int64 count);
    int64 aread(uint64 *data, int64 count);
    int64 aread(float *data, int64 count);
    int64 aread(double *data, int64 count);

    // A string in the given mode: binary reads the 16-bit-prefixed form,
    // text one string token.  The text is released first and stays null
    // on failure.
    bool readString(UT_String &str, bool binary);
    // The length-prefixed binary form; on failure str is unchanged.
    bool readBinaryString(UT_String &str, UT_ISTREAM_RLE_IO width) final;

protected:
    void initCommon(UT_ISTREAM_READTYPE type);
    void setReadType(UT_ISTREAM_READTYPE type) { myIsBinary = type != UT_ISTREAM_ASCII; }
    // Replaces the buffer (adopting buf's reference).
    void setBuffer(UT_IStreamBuf *buf);
    static UT_IStreamBuf *bufferOf(const UT_IStream &is) { return is.myBuf; }

    // Takes the buffer's error into the stream's.
    void checkBuffer();

private:
    // The text reads' pattern: false at once on a failed stream, else the
    // buffer's read, its error taken into the stream's.
    template <typename Read> bool guardedRead(Read read);
    int64 breadSlow(char *data, int64 count);
    template <typename T> int64 breadSwap(T *data, int64 count);
    template <typename T> int64 areadInt(T *data, int64 count, bool sign);
    template <typename T> int64 areadReal(T *data, int64 count);

    UT_IntArray myReadTypeStack;
    UT_PtrArray<const char *> myOperationStack;
    UT_IStreamBuf *myBuf;
    char *myLabel;
    bool myIsBinary;
    bool myError;
};

#endif
