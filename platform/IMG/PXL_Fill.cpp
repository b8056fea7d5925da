/*
 * Builds a 256-entry table mapping a source byte to a destination byte, then runs one component of
 * each pixel through it. The other three destination components keep their values.
 */
#include "PXL_Fill.h"

#include "PXL_Raster.h"

#include <algorithm>
#include <cmath>

bool
PXL_Fill::fill(const PXL_FillParms &p)
{
    if (!p.source || !p.dest || p.source->getXres() != p.dest->getXres() ||
        p.source->getYres() != p.dest->getYres() || p.sourceComponent < 0 || p.sourceComponent > 3 ||
        p.destComponent < 0 || p.destComponent > 3)
        return false;
    // Equal points become 0..255, so they cannot make the divisor below zero.
    const double sb = p.sourceBlack != p.sourceWhite ? double(p.sourceBlack) : 0.0;
    const double sw = p.sourceBlack != p.sourceWhite ? double(p.sourceWhite) : 255.0;
    const double db = p.destBlack != p.destWhite ? double(p.destBlack) : 0.0;
    const double dw = p.destBlack != p.destWhite ? double(p.destWhite) : 255.0;
    const bool same = sb == db && sw == dw;
    uint8 table[256];
    for (int v = 0; v < 256; ++v)
    {
        // Mapping 16..235 onto 0..255 sends 126 to 110 / 219 * 255 = 128.08, stored as 128; 0
        // gives -18.6, clamped to 0.
        const double u = same ? v : db + (v - sb) / (sw - sb) * (dw - db);
        table[v] = uint8(std::clamp(std::floor(u + 0.5), 0.0, 255.0));
    }
    const size_t n = size_t(p.source->getXres()) * size_t(p.source->getYres());
    const uint8 *src = p.source->getPixels() + p.sourceComponent;
    uint8 *dst = p.dest->getPixels() + p.destComponent;
    for (size_t i = 0; i < n; ++i)
        dst[i * 4] = table[src[i * 4]];
    return true;
}
