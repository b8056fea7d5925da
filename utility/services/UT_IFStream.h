#ifndef UT_IFSTREAM_H
#define UT_IFSTREAM_H

#include "UT_IStream.h"

// An input stream on a file named by path.
class UT_IFStream : public UT_IStream
{
public:
    // Not open: nothing to read.
    UT_IFStream();
    UT_IFStream(const char *path, UT_ISTREAM_READTYPE type);
    ~UT_IFStream() override {}

    // Closes the current file, then opens path; true when the stream is
    // not failed.
    bool open(const char *path, UT_ISTREAM_READTYPE type);
    bool close();
};

#endif
