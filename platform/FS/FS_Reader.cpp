/*
 * Opens a stream only for a regular file; otherwise the pointer stays null.
 */
#include "FS_Reader.h"

#include "UT_IFStream.h"

#include <sys/stat.h>

FS_Reader::FS_Reader(const char *path) : myStream(nullptr)
{
    struct stat st;
    if (!path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    UT_IFStream *is = new UT_IFStream(path, UT_ISTREAM_BINARY);
    if (is->isError())
    {
        delete is;
        return;
    }
    myStream = is;
}

FS_Reader::~FS_Reader()
{
    close();
}

void
FS_Reader::close()
{
    delete myStream;
    // Lets the destructor run after an explicit close without deleting twice.
    myStream = nullptr;
}
