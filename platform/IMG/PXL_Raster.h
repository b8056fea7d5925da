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
    // Not every row could be read (-1), or all were (0).
    void setIncomplete(int state) { myIncomplete = state; }
    bool isIncomplete() const { return myIncomplete != 0; }
    // The inclusive pixels that hold data (the whole raster unless set).
    void setDataWindow(int x1, int y1, int x2, int y2)
    {
        myWindow[0] = x1;
        myWindow[1] = y1;
        myWindow[2] = x2;
        myWindow[3] = y2;
    }
    void getDataWindow(int &x1, int &y1, int &x2, int &y2) const
    {
        const bool set = myWindow[2] >= myWindow[0];
        x1 = set ? myWindow[0] : 0;
        y1 = set ? myWindow[1] : 0;
        x2 = set ? myWindow[2] : myXres - 1;
        y2 = set ? myWindow[3] : myYres - 1;
    }

private:
    std::vector<uint8> myPixels;
    int myXres = 0;
    int myYres = 0;
    int myIncomplete = 0;
    int myWindow[4] = {0, 0, -1, -1};
};

#endif
