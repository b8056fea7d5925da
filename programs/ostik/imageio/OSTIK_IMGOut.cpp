/*
 * Creates an image file through the image library and passes rows to it. A failed open returns
 * null and leaves its reason in one string shared by all pictures, so it must be read before the
 * next open.
 */
#include "OSTIK_IMGOut.h"

#include "IMG_File.h"
#include "IMG_Format.h"
#include "IMG_Stat.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace
{
std::string theFailure;
}

const char *
OSTIK_IMGOut::failure()
{
    return theFailure.c_str();
}

OSTIK_ImageOut *
OSTIK_IMGOut::open(const char *name, int width, int height)
{
    theFailure.clear();
    if (!IMG_Format::findFormat(name))
    {
        theFailure = "no image format takes this file name";
        return nullptr;
    }
    IMG_Stat stat(unsigned(width), unsigned(height), IMG_DataType(1), IMG_ColorModel(8));
    // Cleared so that an older error is not reported as the reason when create fails without
    // setting errno.
    errno = 0;
    IMG_File *file = IMG_File::create(name, stat);
    if (!file)
    {
        theFailure = errno ? std::strerror(errno) : "the image cannot be written in this format";
        return nullptr;
    }
    OSTIK_IMGOut *out = new OSTIK_IMGOut;
    out->myFile = file;
    return out;
}

OSTIK_IMGOut::~OSTIK_IMGOut()
{
    // Still set only if close was not called.
    if (myFile)
    {
        myFile->close();
        delete myFile;
    }
}

bool
OSTIK_IMGOut::write(int y, const uint8 *rgba)
{
    return myFile && myFile->write(y, rgba);
}

bool
OSTIK_IMGOut::close()
{
    if (!myFile)
        return false;
    const bool ok = myFile->close();
    delete myFile;
    // Keeps the destructor from closing and deleting the file again, and makes later writes return
    // false.
    myFile = nullptr;
    return ok;
}
