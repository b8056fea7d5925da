#ifndef PXL_RASTER_H
#define PXL_RASTER_H

// An 8-bit RGBA raster, row 0 the top row (as image files store it).

#include "SYS_Types.h"

#include <vector>

class PXL_Raster
{
public:
    PXL_Raster() = default;
    PXL_Raster(int xres, int yres) { init(xres, yres); }

    void init(int xres, int yres);
    int getXres() const { return myXres; }
    int getYres() const { return myYres; }
    uint8 *getPixels() { return myPixels.data(); }
    const uint8 *getPixels() const { return myPixels.data(); }
    uint8 *getPixel(int x, int y) { return &myPixels[(size_t(y) * size_t(myXres) + size_t(x)) * 4]; }
    const uint8 *getPixel(int x, int y) const
    {
        return &myPixels[(size_t(y) * size_t(myXres) + size_t(x)) * 4];
    }
    size_t getSize() const { return myPixels.size(); }
    // Every pixel becomes (r, g, b, a).
    void clear(uint8 r, uint8 g, uint8 b, uint8 a);

private:
    std::vector<uint8> myPixels;
    int myXres = 0;
    int myYres = 0;
};

#endif
