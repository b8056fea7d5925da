/*
 * Leaves the writing to an owned UT_FileReplacer and borrows its stream, which is null unless open
 * succeeded.
 */
#include "FS_Writer.h"

#include "UT_FileReplacer.h"

#include <ostream>

FS_Writer::FS_Writer(const char *path, bool replace)
    : myOut(new UT_FileReplacer()), myStream(nullptr)
{
    if (myOut->open(path, !replace))
        myStream = myOut->getStream();
}

FS_Writer::~FS_Writer()
{
    close();
    delete myOut;
}

bool
FS_Writer::close()
{
    if (!myStream)
        return false;
    // Cleared first, so a second close returns false and does not commit again.
    myStream = nullptr;
    return myOut->commit();
}

void
FS_Writer::abandon()
{
    myStream = nullptr;
    myOut->abandon();
}

std::string
FS_Writer::getError() const
{
    return myOut->getError();
}

int
FS_Writer::getErrno() const
{
    return myOut->getErrno();
}
