#ifndef ZCC_SourceStream_h
#define ZCC_SourceStream_h

#include <CPP_Stream.h>

#include <cstddef>
#include <cstdio>
#include <string>

// A source file of the compiler. An included file must be a regular file
// (a device, a pipe, a folder or standard input is refused); no line of
// any source may be longer than the bound (the source then ends with a
// read error that names the bound).
class ZCC_SourceStream : public CPP_Stream
{
public:
    ZCC_SourceStream(bool regularOnly, size_t maxLine);
    ~ZCC_SourceStream() override;

    bool open(const char *path) override;
    bool open(FILE *fp) override;
    bool open(UT_IStream *is) override;
    bool getLine(UT_WorkBuffer &buf) override;
    bool isOpen() const override { return myFile || myStream; }
    const char *getReadError() const override;

    // The longest source line: sixteen times the longest token
    // (CORVANE_ZCC_MAX_TOKEN).
    static size_t lineBound();

private:
    void close();

    FILE *myFile;
    UT_IStream *myStream;
    bool myOwnsFile;
    bool myRegularOnly;
    size_t myMaxLine;
    std::string myError;
};

#endif
