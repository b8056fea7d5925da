/*
 * Passes lines through from whichever one source is attached, a C file or a UT_IStream. Each open
 * closes the previous source first, and only a file opened by path is marked as owned and closed
 * again.
 */
#include "cpp_DefStream.h"

#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

// Until an open call, lines come from standard input, which is not owned.
cpp_DefStream::cpp_DefStream() : myFile(stdin), myStream(nullptr), myOwnsFile(0)
{
}

cpp_DefStream::~cpp_DefStream()
{
    close();
}

void
cpp_DefStream::close()
{
    if (myOwnsFile && myFile)
        ::fclose(myFile);
    myFile = nullptr;
    myStream = nullptr;
    myOwnsFile = 0;
}

bool
cpp_DefStream::open(const char *path)
{
    close();
    myFile = path ? ::fopen(path, "rb") : nullptr;
    myOwnsFile = myFile != nullptr;
    return myFile != nullptr;
}

bool
cpp_DefStream::open(FILE *fp)
{
    close();
    myFile = fp;
    return isOpen();
}

bool
cpp_DefStream::open(UT_IStream *is)
{
    close();
    myStream = is;
    return isOpen();
}

bool
cpp_DefStream::getLine(UT_WorkBuffer &buf)
{
    if (myFile)
        return buf.getline(myFile);
    if (myStream)
        return myStream->getLine(buf, '\n');
    return false;
}
