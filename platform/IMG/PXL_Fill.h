#ifndef PXL_FILL_H
#define PXL_FILL_H

// Copies one component of every pixel of a raster into one component of
// another of the same size, mapping the source's black..white onto the
// destination's (both 8-bit here; equal points stand for 0..255).

#include "SYS_Types.h"

class PXL_Raster;

struct PXL_FillParms
{
    const PXL_Raster *source = nullptr;
    int sourceComponent = 0;
    int64 sourceBlack = 0, sourceWhite = 0;
    PXL_Raster *dest = nullptr;
    int destComponent = 0;
    int64 destBlack = 0, destWhite = 0;
};

class PXL_Fill
{
public:
    // False (nothing copied) when the rasters differ in size or a
    // component is not 0..3.
    static bool fill(const PXL_FillParms &parms);
};

#endif
