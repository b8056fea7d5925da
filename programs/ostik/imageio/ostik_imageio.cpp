// The image formats module ostik loads for pictures other than PNG: the
// image library behind three C entry points.

#include "OSTIK_IMGOut.h"

extern "C" {

__attribute__((visibility("default"))) void *
ostik_imageio_open(const char *name, int width, int height)
{
    return OSTIK_IMGOut::open(name, width, height);
}

// Why the last open failed.
__attribute__((visibility("default"))) const char *
ostik_imageio_failure()
{
    return OSTIK_IMGOut::failure();
}

__attribute__((visibility("default"))) int
ostik_imageio_write(void *file, int y, const unsigned char *rgba)
{
    return static_cast<OSTIK_ImageOut *>(file)->write(y, rgba) ? 1 : 0;
}

// Finishes the file and frees it; 0 when anything failed.
__attribute__((visibility("default"))) int
ostik_imageio_close(void *file)
{
    OSTIK_ImageOut *out = static_cast<OSTIK_ImageOut *>(file);
    const bool ok = out->close();
    delete out;
    return ok ? 1 : 0;
}
}
