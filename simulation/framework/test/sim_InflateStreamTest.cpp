#include "sim_InflateStream.h"

#include "SimTestStreams.h"

#include "SYS_Types.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Bytes that compress, but not trivially.
std::string
sample(size_t n, uint32 seed)
{
    std::string s(n, '\0');
    uint32 x = seed;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        s[i] = (i % 53) < 30 ? (char)('a' + i % 19) : (char)(x >> 24);
    }
    return s;
}

// One gzip member of the bytes, made by libdeflate at level 6.
std::string
libdeflateMember(const std::string &in)
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(6);
    std::string out(libdeflate_gzip_compress_bound(c, in.size()), '\0');
    const size_t got = libdeflate_gzip_compress(c, in.data(), in.size(), &out[0], out.size());
    EXPECT_GT(got, 0u);
    out.resize(got);
    libdeflate_free_compressor(c);
    return out;
}

// Members of these sizes (a negative size: made by zlib instead), their
// bytes concatenated in raw.
std::string
members(const std::vector<int> &sizes, std::string &raw)
{
    std::string gz;
    raw.clear();
    uint32 seed = 5;
    for (int size : sizes)
    {
        const std::string part = sample((size_t)(size < 0 ? -size : size), seed++);
        gz += size < 0 ? simtest::zlibOneShot(part) : libdeflateMember(part);
        raw += part;
    }
    return gz;
}

} // namespace

// The bytes zlib inflates from every member, whatever the reads: small
// members whole, a large one (and all after it) streamed.
TEST(sim_InflateStreamTest, DeliversWhatZlibInflatesFromEveryMember)
{
    struct Case
    {
        const char *what;
        std::vector<int> sizes;
        bool streams;
    };
    const Case cases[] = {
        {"spill members of 1 MB and a short last one", {1 << 20, 1 << 20, 1 << 20, 70001}, false},
        {"one small zlib member", {-5000}, false},
        {"an empty member between others", {300000, 0, 200}, false},
        {"one member over 2 MB", {-(5 << 20)}, true},
        {"a large member after small ones", {1 << 20, 4000, -(3 << 20), 1 << 20, 10}, true},
    };
    const std::vector<std::vector<int64>> patterns = {{1 << 16}, {5, 0, 3000, 1 << 20}, {8 << 20}};
    for (const Case &c : cases)
    {
        std::string raw;
        const std::string gz = members(c.sizes, raw);
        EXPECT_EQ(simtest::inflateMembers(gz), raw) << c.what;
        for (const std::vector<int64> &sizes : patterns)
        {
            UT_IStream src(gz.data(), (int64)gz.size(), UT_ISTREAM_BINARY);
            sim_InflateStream in(src);
            const std::string got = simtest::readAll(in, sizes);
            EXPECT_TRUE(got == raw) << c.what << ": " << got.size() << " of " << raw.size();
            EXPECT_FALSE(in.isError()) << c.what;
            EXPECT_TRUE(in.isEof()) << c.what;
            EXPECT_EQ(in.isStreaming(), c.streams) << c.what;
        }
    }
}

// Bytes after a member that are not a gzip magic end the data; damaged or
// cut data fail the stream, after the members before the damage (a
// damaged body may inflate to other bytes before its check fails).
TEST(sim_InflateStreamTest, EndsAtForeignBytesAndFailsOnDamage)
{
    std::string raw;
    const std::string gz = members({400000, 300000}, raw);
    const size_t first = libdeflateMember(raw.substr(0, 400000)).size();
    struct Case
    {
        const char *what;
        std::string data;
        bool fails;
        size_t whole;  // bytes that must come whole
        bool garbles;  // what follows them may differ
    };
    std::string crc = gz;
    crc[first - 6] ^= 0x40;
    std::string len = gz;
    len[gz.size() - 2] ^= 0x01;
    std::string flags = gz;
    flags[first + 3] = (char)0xE0;
    std::string body = gz;
    body[first + 200] ^= 0x55;
    const Case cases[] = {
        {"nothing", "", true, 0, false},
        {"junk after the members", gz + "PK\x03\x04 not gzip", false, raw.size(), false},
        {"one byte of a magic after them", gz + "\x1f", false, raw.size(), false},
        {"a first member's CRC", crc, true, 0, false},
        {"the last member's length", len, true, 400000, false},
        {"a second member's flags", flags, true, 400000, false},
        {"a second member's body", body, true, 400000, true},
        {"cut inside the second member", gz.substr(0, first + 5000), true, 400000, false},
        {"cut inside the first member", gz.substr(0, first / 2), true, 0, false},
        {"cut in a trailer", gz.substr(0, gz.size() - 3), true, 400000, false},
    };
    for (const Case &c : cases)
    {
        UT_IStream src(c.data.data(), (int64)c.data.size(), UT_ISTREAM_BINARY);
        sim_InflateStream in(src);
        const std::string got = simtest::readAll(in, {1 << 16});
        EXPECT_EQ(in.isError(), c.fails) << c.what;
        EXPECT_GE(got.size(), c.whole) << c.what;
        const size_t same = c.garbles ? std::min(got.size(), c.whole) : got.size();
        EXPECT_TRUE(raw.compare(0, same, got, 0, same) == 0) << c.what;
        if (!c.fails)
        {
            EXPECT_EQ(got.size(), raw.size()) << c.what;
        }
    }
}
