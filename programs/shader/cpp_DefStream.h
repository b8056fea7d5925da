#ifndef CPP_DEFSTREAM_H
#define CPP_DEFSTREAM_H

// The default source: a C stream (opened by name, or handed in) or a
// UT_IStream.  A handed FILE or stream is never closed here.

#include "CPP_Stream.h"

class cpp_DefStream : public CPP_Stream
{
public:
    cpp_DefStream();
    ~cpp_DefStream() override;

    bool open(const char *path) override;
    bool open(FILE *fp) override;
    bool open(UT_IStream *is) override;
    bool getLine(UT_WorkBuffer &buf) override;
    bool isOpen() const override { return myFile || myStream; }

private:
    void close();

    FILE *myFile;
    UT_IStream *myStream;
    int myOwnsFile;
};

#endif
