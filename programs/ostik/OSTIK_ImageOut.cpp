#include "OSTIK_ImageOut.h"

#include "OSTIK_ModuleOut.h"
#include "OSTIK_PNGOut.h"

#include <cstring>
#include <strings.h>

namespace
{
OSTIK_ImageOut::Opener theOpener = &OSTIK_ModuleOut::open;
} // namespace

bool
OSTIK_ImageOut::isPNG(const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    return n > 4 && !strcasecmp(name + n - 4, ".png");
}

void
OSTIK_ImageOut::setOpener(Opener opener)
{
    theOpener = opener ? opener : &OSTIK_ModuleOut::open;
}

OSTIK_ImageOut *
OSTIK_ImageOut::open(const char *name, int width, int height)
{
    if (!name || !*name || width < 1 || height < 1)
        return nullptr;
    if (isPNG(name))
        return OSTIK_PNGOut::open(name, width, height);
    return theOpener(name, width, height);
}
