#ifndef PXL_RASTER_H
#define PXL_RASTER_H

// An 8-bit RGBA raster, row 0 the top row (as image files store it).
// Pixel memory of rasters that go away is kept for the next raster of the
// same size (a few frames' worth), so frames played one after another
// reuse it instead of mapping and clearing fresh pages; fresh memory for
// a frame comes mapped with its pages already made.

#include "SYS_Types.h"

#include <cstddef>

class PXL_Raster
{
public:
    PXL_Raster() = default;
    PXL_Raster(int xres, int yres) { init(xres, yres); }
    PXL_Raster(const PXL_Raster &other);
    PXL_Raster &operator=(const PXL_Raster &other);
    PXL_Raster(PXL_Raster &&other) noexcept;
    PXL_Raster &operator=(PXL_Raster &&other) noexcept;
    ~PXL_Raster();

    // xres x yres pixels, all 0.
    void init(int xres, int yres);
    // xres x yres pixels left as they are, for a caller that writes every
    // one of them.
    void initForOverwrite(int xres, int yres);
    int getXres() const { return myXres; }
    int getYres() const { return myYres; }
    uint8 *getPixels() { return myPixels; }
    const uint8 *getPixels() const { return myPixels; }
    uint8 *getPixel(int x, int y) { return myPixels + (size_t(y) * size_t(myXres) + size_t(x)) * 4; }
    const uint8 *getPixel(int x, int y) const
    {
        return myPixels + (size_t(y) * size_t(myXres) + size_t(x)) * 4;
    }
    size_t getSize() const { return mySize; }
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
    // Room for bytes pixel bytes (the memory held is reused when it fits).
    void reserveBytes(size_t bytes);
    void release();
    static uint8 *takeMemory(size_t bytes);
    static uint8 *allocate(size_t bytes);
    static void deallocate(uint8 *memory, size_t bytes);
    static void keepMemory(uint8 *memory, size_t bytes);

    uint8 *myPixels = nullptr;
    size_t mySize = 0;
    size_t myCapacity = 0;
    int myXres = 0;
    int myYres = 0;
    int myIncomplete = 0;
    int myWindow[4] = {0, 0, -1, -1};
};

#endif
