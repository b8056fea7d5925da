#include "OSTIK_ImageOut.h"

#include "OSTIK_ModuleOut.h"
#include "OSTIK_PNGOut.h"

#include <cstring>
#include <strings.h>

bool
OSTIK_ImageOut::isPNG(const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    return n > 4 && !strcasecmp(name + n - 4, ".png");
}

OSTIK_ImageOut *
OSTIK_ImageOut::open(const char *name, int width, int height)
{
    if (!name || !*name || width < 1 || height < 1)
        return nullptr;
    if (isPNG(name))
        return OSTIK_PNGOut::open(name, width, height);
    // other formats: the image library, loaded for them
    return OSTIK_ModuleOut::open(name, width, height);
}
