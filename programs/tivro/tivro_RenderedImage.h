#ifndef TIVRO_RENDEREDIMAGE_H
#define TIVRO_RENDEREDIMAGE_H

// An image that arrived over the render socket, with the comment shown
// for its frame and the frame at which it was placed last.

#include "TIL_DeepRaster.h"

#include <string>

class tivro_RenderedImage : public TIL_DeepRaster
{
public:
    tivro_RenderedImage() = default;
    ~tivro_RenderedImage() override = default;

    // Same resolution and planes.
    bool matches(const tivro_RenderedImage &other) const { return TIL_DeepRaster::matches(other); }
    // The other's pixels, layout and frame.
    void copy(const tivro_RenderedImage &other)
    {
        TIL_DeepRaster::copy(other);
        frame = other.frame;
    }

    std::string comment;
    int frame = 0;
};

#endif
