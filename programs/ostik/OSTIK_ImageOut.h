#ifndef OSTIK_IMAGEOUT_H
#define OSTIK_IMAGEOUT_H

#include "SYS_Types.h"

#include <string>

// Where the rendered picture goes: RGBA bytes, written a scanline at a
// time from the top.  PNG files are written here directly; every other
// format goes through the image library, which ostik loads (with the
// outside libraries it needs) only when such a format is asked for.
class OSTIK_ImageOut
{
public:
    virtual ~OSTIK_ImageOut() = default;
    OSTIK_ImageOut(const OSTIK_ImageOut &) = delete;
    OSTIK_ImageOut &operator=(const OSTIK_ImageOut &) = delete;

    // A writer for the named file, or null (nothing written) with the
    // reason in failure().
    static OSTIK_ImageOut *open(const char *name, int width, int height);
    static const char *failure();
    // True when the name is one the PNG writer takes.
    static bool isPNG(const char *name);

    virtual bool write(int y, const uint8 *rgba) = 0;
    // Finishes the file; false when anything failed (then it is not made).
    virtual bool close() = 0;

protected:
    OSTIK_ImageOut() = default;
};

#endif
