#ifndef CPP_STREAM_H
#define CPP_STREAM_H

// One source of physical lines for the preprocessor: a named file, an open
// FILE or a UT_IStream.  The manager's newStream() picks the kind, so an
// owner can read other forms of source (scrambled sections, memory).

#include <cstdio>

class UT_IStream;
class UT_WorkBuffer;

class CPP_Stream
{
public:
    CPP_Stream() = default;
    virtual ~CPP_Stream();

    CPP_Stream(const CPP_Stream &) = delete;
    CPP_Stream &operator=(const CPP_Stream &) = delete;

    // Each open detaches whatever was attached first.
    virtual bool open(const char *path) = 0;
    virtual bool open(FILE *fp) = 0;
    virtual bool open(UT_IStream *is) = 0;
    // The next physical line without its line end; false at the end.
    virtual bool getLine(UT_WorkBuffer &buf) = 0;
    virtual bool isOpen() const = 0;
    // True once the stream has met a scrambled section.
    virtual bool isScrambled() const { return false; }
    // Why the source ended before its end (damaged data), else null.
    virtual const char *getReadError() const { return nullptr; }

    // "stdin" and "stdin.zel" name the shared standard-input stream.
    static bool isStdinName(const char *name);
    // The shared stream over stdin (raw bytes), made on first use.
    static UT_IStream *getStdinStream();
    // Replaces the shared stream; the caller keeps ownership of both.
    static void setStdinStream(UT_IStream *is);
};

#endif
