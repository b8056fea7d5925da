/*
 * Opens a path for the inherited reading code and takes over closing the FILE, which the base
 * class leaves open.
 */
#include "ut_FilePtrStreamBuf.h"

#include <cerrno>

ut_FilePtrStreamBuf::ut_FilePtrStreamBuf(const char *path)
    : ut_FileStreamBuf(nullptr)
{
    if (path)
        myFile = ::fopen(path, "rb");
    else
        errno = ENOENT;
    if (!myFile)
        setError(nullptr);
}

ut_FilePtrStreamBuf::~ut_FilePtrStreamBuf()
{
    if (myFile)
        ::fclose(myFile);
}

bool
ut_FilePtrStreamBuf::closeFile()
{
    if (!myFile)
        return true;
    int status = ::fclose(myFile);
    // fclose ends the stream even when it fails; clearing the pointer keeps the destructor from
    // closing it again.
    myFile = nullptr;
    if (status != 0)
    {
        setError(nullptr);
        return false;
    }
    return true;
}
