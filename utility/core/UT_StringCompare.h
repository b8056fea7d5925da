#ifndef UT_STRINGCOMPARE_H
#define UT_STRINGCOMPARE_H

// Inline compares for the short names that packet and option reads meet
// by the million, where a library call costs more than the compare.

#include "SYS_Types.h"

#include <cstddef>
#include <cstring>

// True when the n bytes at a and b are the same (both at least n long).
inline bool
UTsameBytes(const char *a, const char *b, size_t n)
{
    for (; n >= 8; a += 8, b += 8, n -= 8)
    {
        uint64 x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; n; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

// std::strcmp(a, b) == 0 for NUL-terminated texts; each byte is read only
// while the texts agree, so neither is read past its end.
inline bool
UTsameText(const char *a, const char *b)
{
    for (; *a == *b; ++a, ++b)
        if (!*a)
            return true;
    return false;
}

#endif
