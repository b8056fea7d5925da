#ifndef IMGUI_HISTOGRAM_H
#define IMGUI_HISTOGRAM_H

// The histogram of a viewer's image: 256 bins per channel of the 8-bit
// image, for the selected component (0 red, 1 green, 2 blue, 3 alpha) or,
// with -1, for red, green and blue each.  A change of the component or of
// the plane marks it stale; it counts again on the next image given.

#include <array>
#include <cstdint>

class PXL_Raster;

class IMGUI_Histogram
{
public:
    enum { BINS = 256 };

    IMGUI_Histogram();

    // -1 to 3; anything else is -1.
    void setPlaneComponent(int component);
    int getPlaneComponent() const { return myComponent; }
    // The component or the plane changed: the counts are stale.
    void planeMaskChanged() { myStale = true; }
    bool isStale() const { return myStale; }

    // Counts the raster's pixels in its data window.
    void compute(const PXL_Raster &raster);
    // Pixels of channel (0..3) at value; 0 for a channel not counted.
    uint64_t getCount(int channel, int value) const;
    // Whether channel is counted for the component.
    bool countsChannel(int channel) const;
    uint64_t getPixelCount() const { return myPixels; }

private:
    std::array<std::array<uint64_t, BINS>, 4> myBins;
    uint64_t myPixels;
    int myComponent;
    bool myStale;
};

#endif
