#ifndef TIL_RASTER_H
#define TIL_RASTER_H

// A raster of a plane: how its components are packed (0 single, 1 dual,
// 3 RGB, 4 RGBA) and the data format, over an 8-bit RGBA raster.

#include "PXL_Raster.h"

class TIL_Raster : public PXL_Raster
{
public:
    enum
    {
        PACK_SINGLE = 0,
        PACK_DUAL = 1,
        PACK_RGB = 3,
        PACK_RGBA = 4
    };

    TIL_Raster(int packing, int format, int xres, int yres)
        : PXL_Raster(xres, yres), myPacking(packing), myFormat(format)
    {
    }
    int getPacking() const { return myPacking; }
    int getFormat() const { return myFormat; }
    // The packing of a plane of n components.
    static int packingFor(int components)
    {
        return components <= 1 ? PACK_SINGLE : components == 2 ? PACK_DUAL : components == 3 ? PACK_RGB : PACK_RGBA;
    }

private:
    int myPacking;
    int myFormat;
};

#endif
