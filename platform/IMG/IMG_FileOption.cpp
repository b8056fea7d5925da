/*
 * Tests an option's text against its menu when it has one, otherwise against its numeric kind and
 * range.
 */
#include "IMG_FileOption.h"

#include <cerrno>
#include <cstdlib>

bool
IMG_FileOption::isValid(const char *value) const
{
    if (!value)
        return false;
    if (myMenu.entries() > 0)
        return myMenu.findToken(value) >= 0;
    if (myKind == IMG_OPTION_INT || myKind == IMG_OPTION_FLOAT)
    {
        char *end = nullptr;
        // The strto calls set errno when out of range but never reset it, so a stale value would
        // reject good numbers.
        errno = 0;
        double v = myKind == IMG_OPTION_INT ? double(std::strtol(value, &end, 10))
                                            : std::strtod(value, &end);
        // Rejects empty text and trailing characters, as in "12x".
        if (end == value || *end || errno)
            return false;
        if (hasRange() && (v < myMin || v > myMax))
            return false;
    }
    return true;
}
