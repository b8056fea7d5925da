#ifndef UT_TEMPSTREAM_H
#define UT_TEMPSTREAM_H

// Collects output of an expected size in memory when half of the free
// memory exceeds it, else in a new temporary file (UTcreateTempFileName)
// that is removed when the stream is destroyed.  When the file cannot be
// made, the stream is in the failed state and writes do nothing.

#include "SYS_Types.h"

#include <iosfwd>

class UT_OStrStream;
class UT_String;

class UT_TempStream
{
public:
    explicit UT_TempStream(int64 expectedSize);
    ~UT_TempStream();

    UT_TempStream(const UT_TempStream &) = delete;
    UT_TempStream &operator=(const UT_TempStream &) = delete;

    // The stream to write to: the memory stream or the file.
    std::ostream *getStream();

    // Writes everything collected so far to os; writing may go on after.
    void copyStream(std::ostream &os);

private:
    UT_OStrStream *myMemory;   // owned, or null
    std::fstream *myFile;      // owned, or null
    UT_String *myName;         // owned; only for a file this stream created
};

#endif
