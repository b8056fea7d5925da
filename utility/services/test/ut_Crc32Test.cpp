#include "ut_Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

// zlib's crc32 is the reference: every length around the 16- and 64-byte
// steps of the folding, at every alignment, from any running value, and
// a long buffer updated in uneven pieces.
TEST(ut_Crc32Test, MatchesZlib)
{
    std::vector<uint8> data(1 << 20);
    uint32 x = 12345;
    for (uint8 &b : data)
    {
        x = x * 1664525u + 1013904223u;
        b = (uint8)(x >> 24);
    }
    int differ = 0;
    for (size_t length = 0; length < 400; ++length)
        for (size_t offset = 0; offset < 16; ++offset)
        {
            const uint32 start = (uint32)(length * 2654435761u);
            differ += ut_Crc32::update(start, data.data() + offset, length) !=
                      (uint32)crc32(start, data.data() + offset, (uInt)length);
        }
    EXPECT_EQ(differ, 0);

    const uint32 whole = (uint32)crc32(0, data.data(), (uInt)data.size());
    EXPECT_EQ(ut_Crc32::update(0, data.data(), data.size()), whole);
    uint32 pieces = 0;
    for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 7)
        pieces = ut_Crc32::update(pieces, data.data() + at, std::min(step, data.size() - at));
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(ut_Crc32::update(0x1234u, nullptr, 0), 0x1234u);
}
