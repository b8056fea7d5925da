/*
 * Counts a raster's 8-bit values into bins per channel. compute() and getCount() both ask
 * countsChannel() which channels the component selects, so a channel left out reads as 0.
 */
#include "IMGUI_Histogram.h"

#include "PXL_Raster.h"

IMGUI_Histogram::IMGUI_Histogram() : myBins(), myPixels(0), myComponent(-1), myStale(true) {}

void
IMGUI_Histogram::setPlaneComponent(int component)
{
    myComponent = component >= -1 && component <= 3 ? component : -1;
}

bool
IMGUI_Histogram::countsChannel(int channel) const
{
    if (channel < 0 || channel > 3)
        return false;
    // With -1 the three colours are counted and alpha is left out.
    return myComponent == -1 ? channel < 3 : channel == myComponent;
}

void
IMGUI_Histogram::compute(const PXL_Raster &raster)
{
    for (auto &c : myBins)
        c.fill(0);
    myPixels = 0;
    int x1, y1, x2, y2;
    raster.getDataWindow(x1, y1, x2, y2);
    // The data window may reach outside the raster, so it is cut to the pixels that exist; if
    // nothing remains, the loops do not run and the counts stay 0.
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 >= raster.getXres())
        x2 = raster.getXres() - 1;
    if (y2 >= raster.getYres())
        y2 = raster.getYres() - 1;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
        {
            const uint8_t *p = raster.getPixel(x, y);
            for (int c = 0; c < 4; ++c)
                if (countsChannel(c))
                    ++myBins[size_t(c)][p[c]];
            ++myPixels;
        }
    myStale = false;
}

uint64_t
IMGUI_Histogram::getCount(int channel, int value) const
{
    if (!countsChannel(channel) || value < 0 || value >= BINS)
        return 0;
    return myBins[size_t(channel)][size_t(value)];
}
