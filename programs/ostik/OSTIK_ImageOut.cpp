/*
 * Chooses the picture writer by file name, PNG or the module for other formats, and keeps one
 * shared failure text that each open() resets.
 */
#include "OSTIK_ImageOut.h"

#include "OSTIK_ModuleOut.h"
#include "OSTIK_PNGOut.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

bool
OSTIK_ImageOut::isPNG(const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    // The ending matches in upper or lower case, and a bare ".png" is refused.
    return n > 4 && !strcasecmp(name + n - 4, ".png");
}

namespace
{
std::string theFailure;
}

const char *
OSTIK_ImageOut::failure()
{
    return theFailure.c_str();
}

OSTIK_ImageOut *
OSTIK_ImageOut::open(const char *name, int width, int height)
{
    theFailure.clear();
    if (!name || !*name || width < 1 || height < 1)
    {
        theFailure = "no image name or size";
        return nullptr;
    }
    // Cleared so that an old errno is not reported as the reason.
    errno = 0;
    OSTIK_ImageOut *out = nullptr;
    if (isPNG(name))
    {
        out = OSTIK_PNGOut::open(name, width, height);
        if (!out)
            theFailure = errno ? std::strerror(errno) : "the file cannot be written";
        return out;
    }
    // other formats: the image library, loaded for them
    out = OSTIK_ModuleOut::open(name, width, height, theFailure);
    return out;
}
