#ifndef UT_STRINGBINARYIO_H
#define UT_STRINGBINARYIO_H

// The writing side of the length-prefixed binary string form, which
// UT_IStream::readBinaryString reads back with the same width.

#include "SYS_Types.h"

#include <iosfwd>

// Smallest length-prefix width of the binary string form, in bits.  Any
// value up to 8 acts as 8, up to 16 as 16, up to 32 as 32, above as 64.
enum UT_STRING_BINARY_IO
{
    UT_STRING_8BIT_IO = 8,
    UT_STRING_16BIT_IO = 16,
    UT_STRING_32BIT_IO = 32,
    UT_STRING_64BIT_IO = 64
};

// The length (0 for null) in the smallest prefix that holds it, each wider
// prefix announced by the all-ones value of the narrower ones, then the
// text bytes without a terminator.  Multi-byte prefixes are big-endian.
void UTsaveStringBinary(std::ostream &os, const char *str,
                        UT_STRING_BINARY_IO width);

#endif
