/*
 * Checks TBF_File and TBF_Channel by writing files into string streams and reading the bytes back.
 * Values come from formulas over voxel coordinates, so tileValues can rebuild what a tile should
 * hold both when saveChannel stores it and when expectChannel compares it. Nothing reaches the
 * stream before close, so a test closes the writer before it takes the bytes. The damage tests
 * patch the bytes of writeSample at fixed offsets, which ties them to its channel names, their
 * order and their layouts.
 */
#include "TBF_Channel.h"
#include "TBF_File.h"

#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One channel shape, shared by the save and compare helpers. Only the first dims entries of res
// and tile count; the rest just fill the arrays.
struct Layout
{
    int dims;
    int res[3];
    int tile[3];
};

// A deterministic value for voxel (x, y, z), component c.
float
floatAt(int x, int y, int z, int c)
{
    // Each term is a multiple of 0.25 and the sums stay within a few thousand, so the float is
    // exact and tiles can be compared byte by byte.
    return (float)(x * 0.5 - y * 1.25 + z * 3.0 + c * 1000.0);
}

long long
intAt(int x, int y, int z, int c)
{
    // With x above 0 the value needs more than 32 bits, so a narrowed number would show in the
    // comparison. The origin gives -1 for component 0, which brings in negative numbers.
    return ((long long)x << 40) - ((long long)y << 20) + z * 7919LL - c - 1;
}

int
voxels(const int *r, int dims)
{
    // Stopping at dims keeps the 0 entries of the shorter layouts out of the product: {3, 4, 0}
    // with dims 2 gives 12.
    int n = 1;
    for (int i = 0; i < dims; ++i)
        n *= r[i];
    return n;
}

// Fills one tile's block over its own resolution, components together,
// x fastest.
template <typename T, typename F>
std::vector<T>
tileValues(const TBF_Channel &ch, int tile, F valueAt)
{
    // The presets hold for any axis the two calls leave alone, so a 1D or 2D tile still passes
    // once through the outer loops below.
    int r[3] = {1, 1, 1}, c[3] = {0, 0, 0};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a vector.
    EXPECT_TRUE(ch.getTileResolution(tile, r));
    EXPECT_TRUE(ch.mapTileToCoord(tile, c));
    int o[3];
    // The tile's first voxel is its tile coordinate times the tile size. In the first layout tile
    // 1 has coordinate (1, 0, 0), so it starts at x = 16 and, being 4 x 5 x 1, yields 20 values.
    for (int i = 0; i < 3; ++i)
        o[i] = c[i] * (i < ch.getDimensions() ? ch.getTileSize(i) : 1);
    std::vector<T> v;
    for (int z = 0; z < r[2]; ++z)
        for (int y = 0; y < r[1]; ++y)
            for (int x = 0; x < r[0]; ++x)
                for (int k = 0; k < ch.getComponents(); ++k)
                    v.push_back(valueAt(o[0] + x, o[1] + y, o[2] + z, k));
    return v;
}

// Adds a channel, lays it out and then saves each tile, in that order because the tile count comes
// from the layout. A failed ASSERT here leaves only this helper, not the test that called it.
template <typename T, typename F>
void
saveChannel(TBF_File &file, const char *name, int storage, int components,
            const Layout &l, F valueAt)
{
    TBF_Channel *ch = file.addChannel(name, storage, components, 0);
    ASSERT_NE(ch, nullptr);
    ASSERT_TRUE(ch->setResolution(l.dims, l.res, l.tile));
    for (int t = 0; t < ch->getTileCount(); ++t)
    {
        std::vector<T> v = tileValues<T>(*ch, t, valueAt);
        // v holds just this tile's own values, fewer than a whole tile at an edge; -1 is passed in
        // place of a byte count.
        ASSERT_TRUE(ch->saveTile(file, t, v.data(), -1));
    }
}

// Compares the channel's description first and its tiles second. T must be the C++ type that
// matches storage, since the tiles are compared as raw bytes.
template <typename T, typename F>
void
expectChannel(const TBF_File &file, const char *name, int storage, int components,
              const Layout &l, F valueAt)
{
    const TBF_Channel *ch = file.getChannel(name);
    ASSERT_NE(ch, nullptr) << name;
    EXPECT_EQ(ch->getStorage(), storage);
    EXPECT_EQ(ch->getComponents(), components);
    ASSERT_EQ(ch->getDimensions(), l.dims);
    int expected = 1;
    for (int i = 0; i < l.dims; ++i)
    {
        EXPECT_EQ(ch->getResolution(i), l.res[i]);
        EXPECT_EQ(ch->getTileSize(i), l.tile[i]);
        // Rounds up, so a partly filled last tile counts: 37 voxels in tiles of 16 give (37 + 15)
        // / 16 = 3.
        expected *= (l.res[i] + l.tile[i] - 1) / l.tile[i];
    }
    EXPECT_EQ(ch->getTileCount(), expected);

    // The buffer fits a whole tile, and edge tiles fill only its front. In the first layout it
    // holds 80 floats, but tile 1 uses 20.
    const int full = voxels(l.tile, l.dims) * components;
    std::vector<T> buffer(full);
    for (int t = 0; t < ch->getTileCount(); ++t)
    {
        ASSERT_TRUE(ch->loadTile(file, t, buffer.data(), (int64)(full * sizeof(T))));
        std::vector<T> want = tileValues<T>(*ch, t, valueAt);
        // The length comes from want, not from buffer, because what lies past an edge tile's
        // values is left over from an earlier tile.
        ASSERT_EQ(0, std::memcmp(buffer.data(), want.data(), want.size() * sizeof(T)))
            << name << " tile " << t;
    }
}

// The last two entries have two dimensions and one: 3 x 3 tiles, then 4 tiles of which the last is
// 4 wide. The damage tests use the first entry through writeSample, so changing it shifts their
// offsets and sizes.
const Layout theLayouts[] = {
    {3, {20, 5, 1}, {16, 5, 1}},   // two tiles along x, the second 4 wide
    {3, {37, 18, 33}, {16, 16, 16}}, // edge tiles on every axis
    {3, {16, 16, 16}, {16, 16, 16}}, // exactly one tile
    {2, {7, 9, 0}, {3, 4, 0}},
    {1, {100, 0, 0}, {32, 0, 0}},
};

// Two tiles along x and z, the second ones 2 and 1 wide.
const Layout theSmallLayout = {3, {18, 3, 17}, {16, 3, 16}};

// Makes the common input of the damage tests. The 11-letter name, the 10-letter name and the three
// dimensions of both channels are built into the offsets those tests patch, so a change here must
// be carried over to them.
std::string
writeSample(int compression)
{
    std::ostringstream os;
    TBF_File file;
    EXPECT_TRUE(file.create(os, 0, compression));
    saveChannel<float>(file, "scalarfield", TBF_STORAGE_FLOAT32, 1, theLayouts[0], floatAt);
    saveChannel<long long>(file, "indexfield", TBF_STORAGE_INT64, 1, theSmallLayout, intAt);
    EXPECT_TRUE(file.close());
    return os.str();
}

bool
openBytes(TBF_File &file, const std::string &bytes)
{
    // The stream lives only for this call, while tests load tiles after it has returned. The file
    // must therefore hold its tile blocks itself once open succeeds.
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    return file.open(is);
}

// Overwrites four bytes in place, high byte first as the file stores its numbers. The string keeps
// its length, so at + 4 must not pass its end.
void
putU32At(std::string &s, size_t at, uint32 v)
{
    s[at] = (char)(v >> 24);
    s[at + 1] = (char)(v >> 16);
    s[at + 2] = (char)(v >> 8);
    s[at + 3] = (char)v;
}
} // namespace

// Stores each layout as a float and an integer channel with varying component counts, then reads
// the lot back under both compressions.
TEST(TBF_File, ChannelsRoundTripWithEdgeTilesAndBothCompressions)
{
    for (int compression : {TBF_COMPRESS_ZLIB, TBF_COMPRESS_NONE})
    {
        std::ostringstream os;
        TBF_File out;
        ASSERT_TRUE(out.create(os, 7, compression));
        int n = 0;
        for (const Layout &l : theLayouts)
        {
            std::string fname = "f" + std::to_string(n), iname = "i" + std::to_string(n);
            // The component count follows from n, here 1, 2, 3, 1, 2 over the five layouts. The
            // reading loop works it out again from k, so both formulas must stay the same.
            saveChannel<float>(out, fname.c_str(), TBF_STORAGE_FLOAT32, 1 + n % 3, l, floatAt);
            saveChannel<long long>(out, iname.c_str(), TBF_STORAGE_INT64, 1 + n % 2, l, intAt);
            ++n;
        }
        ASSERT_TRUE(out.close());
        EXPECT_EQ(out.getNumChannels(), 0);

        TBF_File in;
        ASSERT_TRUE(openBytes(in, os.str()));
        EXPECT_FALSE(in.isWriting());
        EXPECT_EQ(in.getFileType(), 7);
        EXPECT_EQ(in.getCompression(), compression);
        ASSERT_EQ(in.getNumChannels(), 2 * n);
        // Looked up out of their order.
        for (int k = n - 1; k >= 0; --k)
        {
            const Layout &l = theLayouts[k];
            std::string fname = "f" + std::to_string(k), iname = "i" + std::to_string(k);
            expectChannel<long long>(in, iname.c_str(), TBF_STORAGE_INT64, 1 + k % 2, l, intAt);
            expectChannel<float>(in, fname.c_str(), TBF_STORAGE_FLOAT32, 1 + k % 3, l, floatAt);
        }
        EXPECT_EQ(in.getChannel("missing"), nullptr);
        // Closing a file that was read writes nothing but still drops its channels, as the next
        // lookup shows.
        EXPECT_TRUE(in.close());
        EXPECT_EQ(in.getChannel("f0"), nullptr);
    }
}

// Checks the tile arithmetic against numbers worked out by hand, without saving any values.
TEST(TBF_File, TileGeometry)
{
    std::ostringstream os;
    TBF_File file;
    ASSERT_TRUE(file.create(os, 0, TBF_COMPRESS_ZLIB));
    TBF_Channel *ch = file.addChannel("c", TBF_STORAGE_FLOAT32, 1, 0);
    ASSERT_NE(ch, nullptr);
    const int res[3] = {20, 5, 1}, tile[3] = {16, 5, 1};
    ASSERT_TRUE(ch->setResolution(3, res, tile));
    ASSERT_EQ(ch->getTileCount(), 2);
    int r[3], c[3];
    ASSERT_TRUE(ch->getTileResolution(1, r));
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r[1], 5);
    EXPECT_EQ(r[2], 1);
    ASSERT_TRUE(ch->mapTileToCoord(1, c));
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 0);
    // A whole tile of 16 x 5 x 1 floats of 4 bytes takes 320 bytes.
    EXPECT_EQ(ch->getTileBytes(0), 16 * 5 * 4);
    // Two tiles make 0 and 1 the valid numbers, so 2 and -1 are both refused.
    EXPECT_FALSE(ch->getTileResolution(2, r));
    EXPECT_FALSE(ch->mapTileToCoord(-1, c));

    // 3 x 2 x 2 tiles: tile 7 is (1, 0, 1).
    const int res2[3] = {40, 20, 17}, tile2[3] = {16, 16, 16};
    ASSERT_TRUE(ch->setResolution(3, res2, tile2));
    EXPECT_EQ(ch->getTileCount(), 12);
    // The first axis runs fastest: 7 = 1 + 3 * (0 + 2 * 1).
    ASSERT_TRUE(ch->mapTileToCoord(7, c));
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 1);
    // Tile 11 is the last one, at (2, 1, 1), and is cut on each axis: 40 - 32 = 8, 20 - 16 = 4 and
    // 17 - 16 = 1.
    ASSERT_TRUE(ch->getTileResolution(11, r));
    EXPECT_EQ(r[0], 8);
    EXPECT_EQ(r[1], 4);
    EXPECT_EQ(r[2], 1);
}

// A channel can have no tiles in two ways: a layout with zero resolution, or no layout at all. The
// first must come back with its three dimensions and tile sizes, the second with 0 dimensions.
TEST(TBF_File, EmptyAndUnlaidChannelsRoundTrip)
{
    std::ostringstream os;
    TBF_File out;
    ASSERT_TRUE(out.create(os, 0, TBF_COMPRESS_ZLIB));
    TBF_Channel *empty = out.addChannel("empty", TBF_STORAGE_FLOAT32, 1, 3);
    const int res[3] = {0, 0, 0}, tile[3] = {16, 16, 16};
    ASSERT_TRUE(empty->setResolution(3, res, tile));
    EXPECT_EQ(empty->getTileCount(), 0);
    ASSERT_NE(out.addChannel("unlaid", TBF_STORAGE_INT64, 1, 0), nullptr);
    ASSERT_TRUE(out.close());

    TBF_File in;
    ASSERT_TRUE(openBytes(in, os.str()));
    const TBF_Channel *e = in.getChannel("empty");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getDimensions(), 3);
    EXPECT_EQ(e->getTileCount(), 0);
    EXPECT_EQ(e->getTileSize(2), 16);
    EXPECT_EQ(e->getTypeInfo(), 3);
    const TBF_Channel *u = in.getChannel("unlaid");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getDimensions(), 0);
    EXPECT_EQ(u->getTileCount(), 0);
}

// Wraps a file between two words to show that open starts at the stream's current position and
// consumes exactly the file's own bytes.
TEST(TBF_File, EmbeddedInAStreamAndReadToItsEnd)
{
    const std::string body = writeSample(TBF_COMPRESS_ZLIB);
    const std::string bytes = "head" + body + "tail";
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    // The fifth byte stays 0, so the four bytes read form a C string for the comparison below.
    char word[5] = {0};
    ASSERT_EQ(is.bread(word, 4), 4);
    TBF_File file;
    ASSERT_TRUE(file.open(is));
    ASSERT_EQ(is.bread(word, 4), 4);
    EXPECT_STREQ(word, "tail");
    expectChannel<float>(file, "scalarfield", TBF_STORAGE_FLOAT32, 1, theLayouts[0], floatAt);
}

// Saves tiles out of order, one of them twice, and leaves tile 1 out. The later save must win, and
// the gap must survive the round trip as a tile that does not load.
TEST(TBF_File, UnsavedAndResavedTiles)
{
    std::ostringstream os;
    TBF_File out;
    ASSERT_TRUE(out.create(os, 0, TBF_COMPRESS_ZLIB));
    TBF_Channel *ch = out.addChannel("c", TBF_STORAGE_FLOAT32, 1, 0);
    const int res[3] = {40, 1, 1}, tile[3] = {16, 1, 1};
    ASSERT_TRUE(ch->setResolution(3, res, tile));
    std::vector<float> a(16, 1.0f), b(16, 2.0f), got(16, 0.0f);
    // 40 voxels in tiles of 16 leave 8 for tile 2, so only the first 8 of the 16 floats belong to
    // it.
    ASSERT_TRUE(ch->saveTile(out, 2, a.data(), -1)); // 8 wide
    ASSERT_TRUE(ch->saveTile(out, 0, a.data(), 16 * sizeof(float)));
    ASSERT_TRUE(ch->saveTile(out, 2, b.data(), -1));
    // Readable while writing.
    ASSERT_TRUE(ch->loadTile(out, 2, got.data(), -1));
    EXPECT_EQ(got[7], 2.0f);
    ASSERT_TRUE(out.close());

    TBF_File in;
    ASSERT_TRUE(openBytes(in, os.str()));
    const TBF_Channel *c = in.getChannel("c");
    ASSERT_NE(c, nullptr);
    // The marker -5 is a value no tile holds, so it shows which elements a load has written.
    std::fill(got.begin(), got.end(), -5.0f);
    ASSERT_TRUE(c->loadTile(in, 0, got.data(), -1));
    EXPECT_EQ(got[15], 1.0f);
    std::fill(got.begin(), got.end(), -5.0f);
    // Tile 1 was never saved. The load fails and, as the next check shows, leaves the buffer
    // alone.
    EXPECT_FALSE(c->loadTile(in, 1, got.data(), -1));
    EXPECT_EQ(got[0], -5.0f);
    ASSERT_TRUE(c->loadTile(in, 2, got.data(), -1));
    EXPECT_EQ(got[0], 2.0f);
    EXPECT_EQ(got[7], 2.0f);
    EXPECT_EQ(got[8], -5.0f); // past the 8-wide tile: untouched
}

// Goes through calls that must fail, mixed with valid ones that show the objects remain usable
// after a refusal.
TEST(TBF_File, RefusedCalls)
{
    std::ostringstream os;
    TBF_File file, other;
    EXPECT_EQ(file.addChannel("c", TBF_STORAGE_FLOAT32, 1, 0), nullptr); // not created
    EXPECT_FALSE(file.create(os, 0, 2));
    ASSERT_TRUE(file.create(os, 0, TBF_COMPRESS_ZLIB));
    ASSERT_TRUE(other.create(os, 0, TBF_COMPRESS_ZLIB));

    EXPECT_EQ(file.addChannel(nullptr, TBF_STORAGE_FLOAT32, 1, 0), nullptr);
    EXPECT_EQ(file.addChannel("", TBF_STORAGE_FLOAT32, 1, 0), nullptr);
    EXPECT_EQ(file.addChannel("c", 5, 1, 0), nullptr);
    EXPECT_EQ(file.addChannel("c", TBF_STORAGE_FLOAT32, 0, 0), nullptr);
    EXPECT_EQ(file.addChannel("c", TBF_STORAGE_FLOAT32, TBF_Channel::MAX_COMPONENTS + 1, 0),
              nullptr);
    EXPECT_EQ(file.addChannel(std::string(TBF_File::MAX_NAME_LENGTH + 1, 'n').c_str(),
                              TBF_STORAGE_FLOAT32, 1, 0),
              nullptr);
    TBF_Channel *ch = file.addChannel("c", TBF_STORAGE_FLOAT32, 1, 0);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(file.addChannel("c", TBF_STORAGE_INT64, 1, 0), nullptr);

    const int res[3] = {20, 5, 1}, tile[3] = {16, 5, 1};
    const int bad[3] = {20, -1, 1}, zeroTile[3] = {16, 0, 1};
    // One tile of bigTile would take 4096 * 4096 * 4 bytes, or 64 MiB. With tiles of one voxel,
    // huge asks for 2^60 tiles, a product that does not fit in 32 bits.
    const int bigTile[3] = {4096, 4096, 1}, huge[3] = {1 << 30, 1 << 30, 1}, ones[3] = {1, 1, 1};
    EXPECT_FALSE(ch->setResolution(0, res, tile));
    EXPECT_FALSE(ch->setResolution(4, res, tile));
    EXPECT_FALSE(ch->setResolution(3, bad, tile));
    EXPECT_FALSE(ch->setResolution(3, res, zeroTile));
    EXPECT_FALSE(ch->setResolution(3, res, bigTile));
    EXPECT_FALSE(ch->setResolution(3, huge, ones));
    // None of the refused layouts may leave a trace: the channel is still without dimensions.
    EXPECT_EQ(ch->getDimensions(), 0);
    ASSERT_TRUE(ch->setResolution(3, res, tile));

    std::vector<float> v(16 * 5, 0.5f);
    // A channel works only with the file it was added to, even when another file is also open for
    // writing.
    EXPECT_FALSE(ch->saveTile(other, 0, v.data(), -1));
    EXPECT_FALSE(ch->saveTile(file, 2, v.data(), -1));
    EXPECT_FALSE(ch->saveTile(file, -1, v.data(), -1));
    // Tile 0 takes 320 bytes, so a stated size of 319 is one too few.
    EXPECT_FALSE(ch->saveTile(file, 0, v.data(), 16 * 5 * 4 - 1));
    EXPECT_FALSE(ch->saveTile(file, 0, nullptr, -1));
    ASSERT_TRUE(ch->saveTile(file, 0, v.data(), -1));
    EXPECT_FALSE(ch->loadTile(other, 0, v.data(), -1));
    EXPECT_FALSE(ch->loadTile(file, 0, v.data(), 16 * 5 * 4 - 1));
    EXPECT_TRUE(ch->loadTile(file, 0, v.data(), 16 * 5 * 4));

    // A failed stream is reported by close.
    std::ostringstream broken;
    TBF_File b;
    ASSERT_TRUE(b.create(broken, 0, TBF_COMPRESS_NONE));
    // The stream breaks after create has accepted it, so close is the first call that can notice.
    // The create that follows must refuse it at once.
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(b.close());
    EXPECT_FALSE(b.create(broken, 0, TBF_COMPRESS_NONE));

    // A read file takes no new channels or layouts.
    TBF_File in;
    ASSERT_TRUE(openBytes(in, writeSample(TBF_COMPRESS_ZLIB)));
    EXPECT_EQ(in.addChannel("x", TBF_STORAGE_FLOAT32, 1, 0), nullptr);
    EXPECT_FALSE(in.getChannel("scalarfield")->saveTile(in, 0, v.data(), -1));
    EXPECT_FALSE(in.getChannel("scalarfield")->setResolution(3, res, tile));
}

// Cuts the file at each possible length, from nothing to one byte short. The same TBF_File is used
// throughout, so each failed open must leave the two loaded channels as they were.
TEST(TBF_File, TruncatedFilesFailAndKeepWhatWasLoaded)
{
    for (int compression : {TBF_COMPRESS_ZLIB, TBF_COMPRESS_NONE})
    {
        const std::string good = writeSample(compression);
        TBF_File file;
        ASSERT_TRUE(openBytes(file, good));
        // Keeps the loop affordable, since it copies and parses a prefix for each length. The raw
        // sample takes 125 bytes of header and table, 408 for the float tiles and 7360 for the
        // integer tiles, 7893 in all.
        ASSERT_LT(good.size(), 8000u);
        for (size_t n = 0; n < good.size(); ++n)
            ASSERT_FALSE(openBytes(file, good.substr(0, n))) << n;
        EXPECT_EQ(file.getNumChannels(), 2);
        expectChannel<float>(file, "scalarfield", TBF_STORAGE_FLOAT32, 1, theLayouts[0], floatAt);
        expectChannel<long long>(file, "indexfield", TBF_STORAGE_INT64, 1, theSmallLayout, intAt);
    }
}

// Changes one header field at a time and expects open to fail, with a fresh TBF_File for each
// entry of the table.
TEST(TBF_File, DamagedHeadersAreRefused)
{
    const std::string good = writeSample(TBF_COMPRESS_ZLIB);
    // Offsets: magic 0, version 4, type 8, compression 12, count 16; the
    // first channel's name length at 20, its 11 name bytes, then storage
    // 33, components 37, type info 41, dimensions 45, resolution 49..57,
    // tile size 61..69; the second channel follows at 73.
    ASSERT_EQ(good.substr(22, 11), "scalarfield");
    struct Patch
    {
        size_t at;
        uint32 value;
    };
    const Patch patches[] = {
        {0, 0x12345678},   // magic
        {4, 2},            // version
        {12, 9},           // compression
        {16, 4097},        // channel count past the limit
        {16, 0xffffffffu}, // channel count
        {16, 3},           // more channels than written
        {33, 5},           // storage
        {37, 0},           // components
        {37, 65},
        {45, 4},           // dimensions
        {45, 0xffffffffu},
        {49, 0xfffffffeu}, // negative resolution
        {61, 0},           // tile size
        {61, 1u << 20},    // tile past the byte limit
        {49, 0x7fffffff},  // tile count past the limit with tile size 1
    };
    for (const Patch &p : patches)
    {
        std::string bad = good;
        putU32At(bad, p.at, p.value);
        // This case needs two huge axes at once. It also sets the second resolution to 2^31 - 1
        // and the first two tile sizes to 1, asking for almost 2^62 tiles.
        if (p.at == 49 && p.value == 0x7fffffff)
        {
            putU32At(bad, 53, 0x7fffffff);
            putU32At(bad, 61, 1);
            putU32At(bad, 65, 1);
        }
        TBF_File file;
        EXPECT_FALSE(openBytes(file, bad)) << p.at << " " << p.value;
    }

    // Name length 0, a NUL in the name, and a repeated name.
    std::string bad = good;
    // Both bytes of the 16-bit name length are cleared, turning 11 into 0.
    bad[20] = 0;
    bad[21] = 0;
    TBF_File file;
    EXPECT_FALSE(openBytes(file, bad));
    bad = good;
    // Offset 25 is the fourth letter of the first name. The stored length stays 11, so only the
    // NUL inside the name is wrong.
    bad[25] = 0;
    EXPECT_FALSE(openBytes(file, bad));
    // Two channels renamed alike.
    std::ostringstream os;
    TBF_File out;
    ASSERT_TRUE(out.create(os, 0, TBF_COMPRESS_NONE));
    // addChannel refuses a name already in use, so the repeated name has to be patched into the
    // finished bytes. Both names have two letters, which keeps the offsets unchanged.
    ASSERT_NE(out.addChannel("ab", TBF_STORAGE_FLOAT32, 1, 0), nullptr);
    ASSERT_NE(out.addChannel("cd", TBF_STORAGE_FLOAT32, 1, 0), nullptr);
    ASSERT_TRUE(out.close());
    std::string two = os.str();
    ASSERT_TRUE(openBytes(file, two));
    // The first entry has no dimensions and ends after its four int32 fields, so the second name
    // starts at 20 + 2 + 2 + 16 + 2 = 42.
    const size_t second = 20 + 2 + 2 + 4 * 4 + 2;
    ASSERT_EQ(two.substr(second, 2), "cd");
    two.replace(second, 2, "ab");
    EXPECT_FALSE(openBytes(file, two));
}

// Separates damage that open detects, a wrong block length, from damage that shows only when a
// tile is inflated.
TEST(TBF_File, DamagedTileBlocks)
{
    for (int compression : {TBF_COMPRESS_ZLIB, TBF_COMPRESS_NONE})
    {
        const std::string good = writeSample(compression);
        // The first tile record of the first channel follows the table.
        size_t table = 20;
        // The two table entries take 2 + 11 + 16 + 24 = 53 and 52 bytes, which puts the first
        // tile's length at offset 125.
        table += 2 + 11 + 4 * 4 + 3 * 4 * 2;
        table += 2 + 10 + 4 * 4 + 3 * 4 * 2;
        // The casts to uint8 matter where char is signed: a byte of 0x80 or more would otherwise
        // be extended with ones and spoil the sum.
        const uint32 length = ((uint32)(uint8)good[table] << 24) |
                              ((uint32)(uint8)good[table + 1] << 16) |
                              ((uint32)(uint8)good[table + 2] << 8) | (uint8)good[table + 3];
        ASSERT_GT(length, 0u);
        if (compression == TBF_COMPRESS_NONE)
        {
            EXPECT_EQ(length, 16u * 5u * 4u);
        }

        // A length past what the tile allows, or one longer than the stream.
        std::string bad = good;
        // A raw block must have exactly 320 bytes, so 321 is already wrong. A compressed length
        // has no such fixed value, so it is made larger than the whole stream.
        putU32At(bad, table, compression == TBF_COMPRESS_NONE ? length + 1 : 0x00ffffffu);
        TBF_File file;
        EXPECT_FALSE(openBytes(file, bad));
        if (compression == TBF_COMPRESS_NONE)
        {
            putU32At(bad, table, length - 1);
            EXPECT_FALSE(openBytes(file, bad));
            // Raw bytes carry nothing to check their content against, so the rest applies to zlib
            // only.
            continue;
        }

        // Damaged compressed bytes: the file opens, the tile does not load
        // and the caller's buffer stays as it was.
        bad = good;
        // Starting at 2 leaves the two-byte zlib header intact and damages the data behind it. The
        // block's length does not change, so open still succeeds.
        for (uint32 i = 2; i < length; i += 3)
            bad[table + 4 + i] = (char)(bad[table + 4 + i] ^ 0x5a);
        ASSERT_TRUE(openBytes(file, bad));
        const TBF_Channel *ch = file.getChannel("scalarfield");
        std::vector<float> got(16 * 5, 42.0f);
        EXPECT_FALSE(ch->loadTile(file, 0, got.data(), -1));
        for (float f : got)
            ASSERT_EQ(f, 42.0f);
        // Each tile is compressed on its own, so damage to tile 0 does not reach tile 1.
        EXPECT_TRUE(ch->loadTile(file, 1, got.data(), -1));

        // A valid zlib block of the wrong size.
        std::ostringstream os;
        TBF_File out;
        ASSERT_TRUE(out.create(os, 0, TBF_COMPRESS_ZLIB));
        TBF_Channel *c = out.addChannel("c", TBF_STORAGE_FLOAT32, 1, 0);
        const int res[3] = {16, 5, 1};
        ASSERT_TRUE(c->setResolution(3, res, res));
        std::vector<float> v(16 * 5, 1.0f);
        ASSERT_TRUE(c->saveTile(out, 0, v.data(), -1));
        ASSERT_TRUE(out.close());
        std::string s = os.str();
        // Claim 15 x 5 voxels: the block inflates past the tile.
        const size_t resAt = 20 + 2 + 1 + 16;
        // Resolution and tile size shrink together, so there is still one tile, now of 15 * 5 * 4
        // = 300 bytes. Its block inflates to 320, which open does not notice and loadTile must
        // refuse.
        putU32At(s, resAt, 15);
        putU32At(s, resAt + 12, 15);
        ASSERT_TRUE(openBytes(file, s));
        EXPECT_FALSE(file.getChannel("c")->loadTile(file, 0, v.data(), -1));
    }
}
