#ifndef IMG_RASTER_H
#define IMG_RASTER_H

// An 8-bit RGBA raster, row 0 the top row.  It owns its pixels or wraps
// pixels that belong to someone else (setNewRaster with own false); a
// wrapped raster never frees them.

#include "SYS_Types.h"

#include <vector>

struct UT_RGBA
{
    uint8 r, g, b, a;
};

class IMG_Raster
{
public:
    IMG_Raster();
    // An owned raster of xres by yres pixels, all zero.
    IMG_Raster(int xres, int yres);

    IMG_Raster(const IMG_Raster &) = delete;
    IMG_Raster &operator=(const IMG_Raster &) = delete;

    // Wraps pixels (xres by yres, or none when null) without owning them.
    void setNewRaster(const UT_RGBA *pixels, int xres = 0, int yres = 0);

    int getXres() const { return myXres; }
    int getYres() const { return myYres; }
    const UT_RGBA *getPixels() const { return myPixels; }
    // Null for a wrapped raster.
    UT_RGBA *getOwnedPixels() { return myOwned.empty() ? nullptr : myOwned.data(); }
    UT_RGBA getPixel(int x, int y) const;

private:
    std::vector<UT_RGBA> myOwned;
    const UT_RGBA *myPixels;
    int myXres;
    int myYres;
};

#endif
