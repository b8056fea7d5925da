#ifndef OSTIK_IMGOUT_H
#define OSTIK_IMGOUT_H

#include "OSTIK_ImageOut.h"

class IMG_File;

// A picture written through the image library, in whatever format it
// picks for the file's name (and the formats of its plug-ins).
class OSTIK_IMGOut : public OSTIK_ImageOut
{
public:
    ~OSTIK_IMGOut() override;
    static OSTIK_ImageOut *open(const char *name, int width, int height);
    // Why the last open failed ("" after one that did not).
    static const char *failure();

    bool write(int y, const uint8 *rgba) override;
    bool close() override;

private:
    OSTIK_IMGOut() = default;

    IMG_File *myFile = nullptr;
};

#endif
