/*
 * Writes a text to a stream as a length prefix and its bytes, assembling the prefix in a local
 * buffer so it goes out in one write.
 */
#include "UT_StringBinaryIO.h"

#include <cstring>
#include <ostream>

void
UTsaveStringBinary(std::ostream &os, const char *str, UT_STRING_BINARY_IO width)
{
    const uint64 len = str ? std::strlen(str) : 0;
    const int w = (int)width;

    // At most 1 + 2 + 4 + 8 prefix bytes.
    char prefix[15];
    int n = 0;
    auto put = [&](uint64 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            prefix[n++] = (char)((v >> (8 * i)) & 0xff);
    };

    // Each limit stays below the all-ones marker. At width 8, 300 bytes give ff 01 2c, and 70000
    // give ff ff ff 00 01 11 70.
    if (w <= 8 && len <= 253)
        put(len, 1);
    else if (w <= 16 && len <= 65533)
    {
        if (w <= 8)
            put(0xff, 1);
        put(len, 2);
    }
    else if (w <= 32 && len <= 4294967293ull)
    {
        if (w <= 8)
            put(0xff, 1);
        if (w <= 16)
            put(0xffff, 2);
        put(len, 4);
    }
    else
    {
        if (w <= 8)
            put(0xff, 1);
        if (w <= 16)
            put(0xffff, 2);
        if (w <= 32)
            put(0xffffffffu, 4);
        put(len, 8);
    }
    os.write(prefix, n);
    if (len)
        os.write(str, (std::streamsize)len);
}
