/*
 * Holds pixels that are either owned in a vector or borrowed; reads go through myPixels in both
 * cases, and a raster without pixels is 0 by 0.
 */
#include "IMG_Raster.h"

IMG_Raster::IMG_Raster() : myPixels(nullptr), myXres(0), myYres(0) {}

IMG_Raster::IMG_Raster(int xres, int yres) : myPixels(nullptr), myXres(0), myYres(0)
{
    if (xres > 0 && yres > 0)
    {
        myOwned.assign(size_t(xres) * size_t(yres), UT_RGBA{0, 0, 0, 0});
        myPixels = myOwned.data();
        myXres = xres;
        myYres = yres;
    }
}

void
IMG_Raster::setNewRaster(const UT_RGBA *pixels, int xres, int yres)
{
    myOwned.clear();
    myOwned.shrink_to_fit();
    myPixels = pixels;
    myXres = pixels ? xres : 0;
    myYres = pixels ? yres : 0;
}

UT_RGBA
IMG_Raster::getPixel(int x, int y) const
{
    if (!myPixels || x < 0 || y < 0 || x >= myXres || y >= myYres)
        return UT_RGBA{0, 0, 0, 0};
    // Rows follow each other without padding: at width 4, pixel (1, 2) is index 9.
    return myPixels[size_t(y) * size_t(myXres) + size_t(x)];
}
