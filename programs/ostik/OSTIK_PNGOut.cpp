/*
 * Writes RGBA rows as a PNG into a replacement file that close() commits. open() has start()
 * create the libpng state and the header, write() takes the rows in order from 0, and close()
 * commits when as many rows as the height went out without a failure, and otherwise abandons the
 * file. Failures reported by the libpng callbacks are gathered in myFailed.
 */
#include "OSTIK_PNGOut.h"

#include "UT_FileReplacer.h"

#include <png.h>

#include <cerrno>

// Defined here, where UT_FileReplacer is a complete type, as the unique_ptr member needs for its
// deletion.
OSTIK_PNGOut::OSTIK_PNGOut() = default;

OSTIK_PNGOut::~OSTIK_PNGOut()
{
    png_structp png = static_cast<png_structp>(myPng);
    png_infop info = static_cast<png_infop>(myInfo);
    if (png)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    // an unfinished file is removed with the replacer
}

OSTIK_ImageOut *
OSTIK_PNGOut::open(const char *name, int width, int height)
{
    OSTIK_PNGOut *out = new OSTIK_PNGOut;
    if (!out->start(name, width, height))
    {
        delete out;
        return nullptr;
    }
    return out;
}

// libpng reports failures through these; errors leave by the jump buffer
// set in each call that goes into libpng.
void
OSTIK_PNGOut::onError(void *png, const char *)
{
    OSTIK_PNGOut *self = static_cast<OSTIK_PNGOut *>(png_get_error_ptr(static_cast<png_structp>(png)));
    self->myFailed = true;
    // libpng does not expect its error handler to return, so control goes back to the setjmp of
    // the call in progress.
    std::longjmp(self->myJump, 1);
}

void
OSTIK_PNGOut::onWarning(void *, const char *)
{
}

void
OSTIK_PNGOut::onWrite(void *png, uint8 *data, size_t len)
{
    OSTIK_PNGOut *self = static_cast<OSTIK_PNGOut *>(png_get_io_ptr(static_cast<png_structp>(png)));
    // A failed write is recorded and libpng carries on, so callers test myFailed after libpng
    // returns normally as well.
    if (!self->myFile->write(data, len))
        self->myFailed = true;
}

void
OSTIK_PNGOut::onFlush(void *)
{
}

bool
OSTIK_PNGOut::start(const char *name, int width, int height)
{
    myWidth = width;
    myHeight = height;
    myFile.reset(new UT_FileReplacer);
    if (!myFile->open(name))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this,
                                              reinterpret_cast<png_error_ptr>(&onError),
                                              reinterpret_cast<png_error_ptr>(&onWarning));
    if (!png)
        return false;
    myPng = png;
    png_infop info = png_create_info_struct(png);
    if (!info)
        return false;
    myInfo = info;
    // a write that fails from here on fails the picture when it is closed
    if (setjmp(myJump))
        return true;
    png_set_write_fn(png, this, reinterpret_cast<png_rw_ptr>(&onWrite),
                     reinterpret_cast<png_flush_ptr>(&onFlush));
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // as the image library writes them: no offset, no row filters
    png_set_oFFs(png, info, 0, 0, PNG_OFFSET_PIXEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    return true;
}

bool
OSTIK_PNGOut::write(int y, const uint8 *rgba)
{
    // rows go out in order, top first
    if (myFailed || myClosed || y != myNextRow || y >= myHeight)
        return false;
    if (setjmp(myJump))
        return false;
    png_write_row(static_cast<png_structp>(myPng), rgba);
    // Not reached after a jump, so a failed row leaves the count short and close() abandons the
    // file.
    ++myNextRow;
    return !myFailed;
}

bool
OSTIK_PNGOut::close()
{
    if (myClosed)
        return false;
    // Set before the outcome is known: a second close() returns false and can neither commit nor
    // abandon again.
    myClosed = true;
    if (myFailed || myNextRow != myHeight)
    {
        myFile->abandon();
        return false;
    }
    if (setjmp(myJump))
    {
        myFile->abandon();
        return false;
    }
    png_write_end(static_cast<png_structp>(myPng), static_cast<png_infop>(myInfo));
    if (myFailed)
    {
        myFile->abandon();
        return false;
    }
    return myFile->commit();
}
