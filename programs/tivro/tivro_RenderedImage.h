#ifndef TIVRO_RENDEREDIMAGE_H
#define TIVRO_RENDEREDIMAGE_H

// An image that arrived over the render socket, with the comment shown
// for its frame and the frame at which it was placed last.  Every live
// image is in a process-wide registry (images are made on the listener
// thread too), which the server's exit uses to remove the disk files of
// images paged out.

#include "TIL_DeepRaster.h"

#include <string>
#include <vector>

class tivro_RenderedImage : public TIL_DeepRaster
{
public:
    tivro_RenderedImage();
    ~tivro_RenderedImage() override;

    // Same resolution and planes.
    bool matches(const tivro_RenderedImage &other) const { return TIL_DeepRaster::matches(other); }
    // The other's pixels, layout and frame.
    void copy(const tivro_RenderedImage &other)
    {
        TIL_DeepRaster::copy(other);
        frame = other.frame;
    }

    // The live images, oldest first.
    static std::vector<tivro_RenderedImage *> getLiveImages();
    // Removes the disk file of every live image paged out (its pixels are
    // gone with it).
    static void removeDiskFiles();

    std::string comment;
    int frame = 0;
};

#endif
