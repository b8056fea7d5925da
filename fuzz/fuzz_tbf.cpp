// Tiled binary files opened from arbitrary bytes.  A file that opens has
// every tile of every channel loaded into a buffer of the channel's whole
// tile size (from its declared tile sizes); the channel names are taken
// from the input's channel table.  The same input cut one byte short of
// what open consumed must fail and leave the file as it was.

#include "TBF_Channel.h"
#include "TBF_File.h"
#include "UT_IStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_tbf: %s\n", what);
        std::abort();
    }
}

uint32_t
get(const uint8_t *p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The channel names of a table that open accepted.
std::vector<std::string>
channelNames(const uint8_t *data, size_t size)
{
    std::vector<std::string> names;
    size_t at = 16;
    check(size >= 20, "short header");
    const uint32_t count = get(data + at, 4);
    at += 4;
    for (uint32_t n = 0; n < count; ++n)
    {
        check(at + 2 <= size, "short table");
        const size_t length = get(data + at, 2);
        at += 2;
        check(at + length + 16 <= size, "short channel");
        names.emplace_back((const char *)data + at, length);
        at += length + 12;
        const uint32_t dimensions = get(data + at, 4);
        at += 4 + 8 * (size_t)dimensions;
    }
    return names;
}

void
loadTiles(const TBF_File &file, const TBF_Channel &c)
{
    int64 tileBytes = (int64)TBF_Channel::getStorageSize(c.getStorage()) * c.getComponents();
    int64 tiles = c.getDimensions() > 0 ? 1 : 0;
    for (int i = 0; i < c.getDimensions(); ++i)
    {
        check(c.getTileSize(i) >= 1 && c.getResolution(i) >= 0, "bad axis");
        tileBytes *= c.getTileSize(i);
        tiles *= c.getTileCount(i);
    }
    check(tileBytes <= TBF_Channel::MAX_TILE_BYTES, "tile past the limit");
    check(tiles == c.getTileCount(), "tile counts disagree");

    // Not zeroed: tiles can be large and loads only write.
    std::unique_ptr<uint8[]> values(new uint8[(size_t)tileBytes]);
    for (int t = 0; t < c.getTileCount(); ++t)
    {
        const int64 bytes = c.getTileBytes(t);
        check(bytes > 0 && bytes <= tileBytes, "bad tile bytes");
        check(!c.loadTile(file, t, values.get(), bytes - 1), "loaded into a short buffer");
        c.loadTile(file, t, values.get(), tileBytes);
    }
    check(c.getTileBytes(c.getTileCount()) == 0, "tile past the end has bytes");
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TBF_File file;
    UT_IStream is((const char *)data, (int64)size, UT_ISTREAM_BINARY);
    if (!file.open(is))
    {
        check(file.getNumChannels() == 0, "failed open kept channels");
        return 0;
    }
    check(!file.isWriting(), "opened file is writing");
    const int64 used = is.tellg();
    check(used > 0 && used <= (int64)size, "bad position after open");

    const std::vector<std::string> names = channelNames(data, (size_t)used);
    check((int)names.size() == file.getNumChannels(), "channel count differs");
    for (const std::string &name : names)
    {
        const TBF_Channel *c = file.getChannel(name.c_str());
        check(c != nullptr, "channel missing");
        loadTiles(file, *c);
    }

    // Cut short: refused, and the file keeps its channels.
    UT_IStream cut((const char *)data, used - 1, UT_ISTREAM_BINARY);
    check(!file.open(cut), "opened a cut file");
    check(file.getNumChannels() == (int)names.size(), "failed open lost channels");
    return 0;
}
