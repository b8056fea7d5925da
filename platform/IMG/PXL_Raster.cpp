#include "PXL_Raster.h"

void
PXL_Raster::init(int xres, int yres)
{
    myXres = xres > 0 ? xres : 0;
    myYres = yres > 0 ? yres : 0;
    myPixels.assign(size_t(myXres) * size_t(myYres) * 4, 0);
    myIncomplete = 0;
    myWindow[0] = myWindow[1] = 0;
    myWindow[2] = myWindow[3] = -1;
}

void
PXL_Raster::clear(uint8 r, uint8 g, uint8 b, uint8 a)
{
    for (size_t i = 0; i < myPixels.size(); i += 4)
    {
        myPixels[i] = r;
        myPixels[i + 1] = g;
        myPixels[i + 2] = b;
        myPixels[i + 3] = a;
    }
}
