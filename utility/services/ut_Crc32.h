#ifndef UT_CRC32_H
#define UT_CRC32_H

#include "SYS_Types.h"

#include <cstddef>

// The CRC-32 of gzip and zlib's crc32 (same start value 0 and chaining),
// folded with carry-less multiplies where the processor has them.
class ut_Crc32
{
public:
    static uint32 update(uint32 crc, const uint8 *data, size_t length);
};

#endif
