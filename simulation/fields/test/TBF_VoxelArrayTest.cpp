/*
 * Saves voxel arrays as tiled channels of a file and checks that they load back bit for bit, and
 * that load refuses a channel that does not fit. Files live in memory: fileBytes writes one
 * through a callback and returns its bytes, and openBytes reads them back. Save sets the channel's
 * resolution and tiling from the array, whereas load changes no sizes, so the receiving array must
 * first be given the saved resolution.
 */
#include "TBF_Channel.h"
#include "TBF_File.h"
#include "TBF_VoxelArray.h"
#include "UT_IStream.h"
#include "UT_VoxelArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace
{
// A file holding one channel written by fill(file), as bytes.
template <typename Fill>
std::string
fileBytes(const Fill &fill)
{
    std::ostringstream os;
    TBF_File file;
    // EXPECT, because gtest's ASSERT returns without a value and cannot be used in a function that
    // returns a string.
    EXPECT_TRUE(file.create(os, 0, TBF_COMPRESS_ZLIB));
    fill(file);
    // Must precede os.str(), so that whatever close still writes is among the returned bytes.
    EXPECT_TRUE(file.close());
    return os.str();
}

bool
openBytes(TBF_File &file, const std::string &bytes)
{
    // The stream ends with this call while callers load tiles later, so open has to have taken in
    // what it needs by the time it returns.
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    return file.open(is);
}

// Each axis advances the sine by a different step, so swapped axes or misplaced tiles change the
// values.
void
fillRamp(UT_VoxelArrayF &a)
{
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
                a.setValue(x, y, z, std::sin(0.37f * x + 1.3f * y - 0.71f * z) * 1e3f);
}
} // namespace

TEST(TBF_VoxelArray, TilesOfA20x5x1Array)
{
    UT_VoxelArrayF a;
    a.size(20, 5, 1);
    // The value spells out its voxel: 419 is x = 19, y = 4.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            a.setValue(x, y, 0, float(100 * y + x));
    TBF_File file;
    std::ostringstream os;
    ASSERT_TRUE(file.create(os, 0, TBF_COMPRESS_NONE));
    TBF_Channel *ch = TBF_VoxelArray<float>::addChannel(file, "scalarfield");
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->getStorage(), TBF_STORAGE_FLOAT32);
    ASSERT_TRUE(TBF_VoxelArray<float>::save(a, file, ch));
    // Tiles are at most 16 voxels along an axis and shrink to a shorter axis: 20, 5, 1 gives 16,
    // 5, 1, and so two tiles along x.
    EXPECT_EQ(ch->getTileSize(0), 16);
    EXPECT_EQ(ch->getTileSize(1), 5);
    EXPECT_EQ(ch->getTileSize(2), 1);
    ASSERT_EQ(ch->getTileCount(), 2);
    // Tile 0 holds x 0..15, tile 1 x 16..19, x fastest then y.
    float t0[16 * 5], t1[4 * 5];
    ASSERT_TRUE(ch->loadTile(file, 0, t0, sizeof(t0)));
    // The end tile is stored at its cut size, 4 x 5 values without padding, so index 4 is already
    // the next row: x = 16, y = 1.
    ASSERT_TRUE(ch->loadTile(file, 1, t1, sizeof(t1)));
    EXPECT_EQ(t0[0], 0.0f);
    EXPECT_EQ(t0[15], 15.0f);
    EXPECT_EQ(t0[16], 100.0f);
    EXPECT_EQ(t1[0], 16.0f);
    EXPECT_EQ(t1[3], 19.0f);
    EXPECT_EQ(t1[4], 116.0f);
    EXPECT_EQ(t1[19], 419.0f);
}

TEST(TBF_VoxelArray, EmptyArrayUses16CubedTiles)
{
    UT_VoxelArrayF a;
    a.size(0, 4, 4);
    const std::string bytes = fileBytes([&](TBF_File &f) {
        TBF_Channel *ch = TBF_VoxelArray<float>::addChannel(f, "c");
        // A failing ASSERT leaves only this callback; fileBytes still closes the file and returns.
        ASSERT_TRUE(TBF_VoxelArray<float>::save(a, f, ch));
        // With no voxels the tile size is 16 on every axis, even on those of length 4, where a
        // filled array would get 4.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ch->getTileSize(i), 16);
    });
    TBF_File in;
    ASSERT_TRUE(openBytes(in, bytes));
    UT_VoxelArrayF b;
    b.size(0, 4, 4);
    EXPECT_TRUE(TBF_VoxelArray<float>::load(b, in, in.getChannel("c")));
}

TEST(TBF_VoxelArray, RoundTripsBitsButNotBorderOrTolerance)
{
    UT_VoxelArrayF a;
    // Gives 3 x 2 x 1 tiles with cut ones at the far ends: 37 = 16 + 16 + 5 and 18 = 16 + 2.
    a.size(37, 18, 5);
    fillRamp(a);
    // Negative zero and NaN need the memcmp below: == would accept +0 for -0 and reject a NaN that
    // came back intact.
    a.setValue(3, 2, 1, -0.0f);
    a.setValue(4, 2, 1, std::nanf(""));
    a.setBorder(UT_VOXELBORDER_CONSTANT, 7.0f);
    a.setTolerance(0.5f);
    const std::string bytes = fileBytes([&](TBF_File &f) {
        ASSERT_TRUE(TBF_VoxelArray<float>::save(a, f, TBF_VoxelArray<float>::addChannel(f, "c")));
    });
    TBF_File in;
    ASSERT_TRUE(openBytes(in, bytes));
    UT_VoxelArrayF b;
    b.size(37, 18, 5);
    ASSERT_TRUE(TBF_VoxelArray<float>::load(b, in, in.getChannel("c")));
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 37; ++x)
            {
                const float u = a(x, y, z), v = b(x, y, z);
                ASSERT_EQ(std::memcmp(&u, &v, 4), 0) << x << " " << y << " " << z;
            }
    // The new array's own defaults, not the 7 and 0.5 set on the saved one.
    EXPECT_EQ(b.getBorderValue(), 0.0f);
    EXPECT_EQ(b.getTolerance(), 0.0f);

    UT_VoxelArrayI ia;
    ia.size(17, 3, 2);
    // x = 16 falls in the second tile, which is one voxel wide. The value 1 << 62 set next would
    // not survive 32-bit storage.
    ia.setValue(16, 2, 1, -1);
    ia.setValue(0, 0, 0, (long long)1 << 62);
    const std::string ibytes = fileBytes([&](TBF_File &f) {
        TBF_Channel *ch = TBF_VoxelArray<long long>::addChannel(f, "indexfield");
        EXPECT_EQ(ch->getStorage(), TBF_STORAGE_INT64);
        ASSERT_TRUE(TBF_VoxelArray<long long>::save(ia, f, ch));
    });
    TBF_File iin;
    ASSERT_TRUE(openBytes(iin, ibytes));
    UT_VoxelArrayI ib;
    ib.size(17, 3, 2);
    ASSERT_TRUE(TBF_VoxelArray<long long>::load(ib, iin, iin.getChannel("indexfield")));
    EXPECT_EQ(ib(16, 2, 1), -1);
    EXPECT_EQ(ib(0, 0, 0), (long long)1 << 62);
    EXPECT_EQ(ib(5, 1, 1), 0);
}

TEST(TBF_VoxelArray, RefusesOtherFormatsAndLayouts)
{
    UT_VoxelArrayF a;
    a.size(20, 5, 1);
    fillRamp(a);
    const std::string bytes = fileBytes([&](TBF_File &f) {
        ASSERT_TRUE(TBF_VoxelArray<float>::save(a, f, TBF_VoxelArray<float>::addChannel(f, "f")));
        TBF_Channel *two = f.addChannel("two", TBF_STORAGE_FLOAT32, 2, 0);
        EXPECT_FALSE(TBF_VoxelArray<float>::save(a, f, two));
        // Shared by the channels below. The resolution is set by hand on "two", as the refused
        // save is not relied on to do it, which leaves the component count as its mismatch.
        const int res[3] = {20, 5, 1}, tile[3] = {16, 5, 1};
        ASSERT_TRUE(two->setResolution(3, res, tile));
        // A flat channel of the right size but two dimensions.
        TBF_Channel *flat = f.addChannel("flat", TBF_STORAGE_FLOAT32, 1, 0);
        // Reads just the first two entries: 20 x 5 holds as many values as 20 x 5 x 1.
        ASSERT_TRUE(flat->setResolution(2, res, tile));
        // The right kind, tiled otherwise than a save would tile it.
        TBF_Channel *odd = f.addChannel("odd", TBF_STORAGE_FLOAT32, 1, 0);
        // Tiles 8 wide split 20 voxels into three tiles, not two.
        const int oddTile[3] = {8, 5, 1};
        ASSERT_TRUE(odd->setResolution(3, res, oddTile));
    });
    TBF_File in;
    ASSERT_TRUE(openBytes(in, bytes));
    const TBF_Channel *f = in.getChannel("f");
    UT_VoxelArrayI ints;
    ints.size(20, 5, 1);
    EXPECT_FALSE(TBF_VoxelArray<long long>::load(ints, in, f));
    EXPECT_FALSE(TBF_VoxelArray<long long>::checkDataFormat(f));
    EXPECT_TRUE(TBF_VoxelArray<float>::checkDataFormat(f));
    EXPECT_FALSE(TBF_VoxelArray<float>::checkDataFormat(nullptr));

    // Each refusal leaves the array as it was: wrong component count,
    // dimensions, tiling, or a resolution other than the array's.
    UT_VoxelArrayF b;
    b.size(20, 5, 1);
    b.constant(3.0f);
    EXPECT_FALSE(TBF_VoxelArray<float>::load(b, in, in.getChannel("two")));
    EXPECT_FALSE(TBF_VoxelArray<float>::load(b, in, in.getChannel("flat")));
    EXPECT_FALSE(TBF_VoxelArray<float>::load(b, in, in.getChannel("odd")));
    UT_VoxelArrayF c;
    // 21 voxels also make two tiles, so the tile count alone would not reveal this mismatch.
    c.size(21, 5, 1);
    c.constant(3.0f);
    EXPECT_FALSE(TBF_VoxelArray<float>::load(c, in, f));
    EXPECT_EQ(b(4, 4, 0), 3.0f);
    EXPECT_EQ(c.getXRes(), 21);
    EXPECT_EQ(c(20, 4, 0), 3.0f);
}

TEST(TBF_VoxelArray, MissingTileLeavesTheArray)
{
    // Only the first of two tiles was written.
    const std::string bytes = fileBytes([&](TBF_File &f) {
        TBF_Channel *ch = TBF_VoxelArray<float>::addChannel(f, "c");
        const int res[3] = {20, 5, 1}, tile[3] = {16, 5, 1};
        ASSERT_TRUE(ch->setResolution(3, res, tile));
        float values[16 * 5];
        for (float &v : values)
            v = 9.0f;
        // Tile 1, holding x = 16 to 19, is never saved.
        ASSERT_TRUE(ch->saveTile(f, 0, values, -1));
    });
    TBF_File in;
    ASSERT_TRUE(openBytes(in, bytes));
    UT_VoxelArrayF a;
    a.size(20, 5, 1);
    a.constant(1.0f);
    EXPECT_FALSE(TBF_VoxelArray<float>::load(a, in, in.getChannel("c")));
    // This voxel belongs to the tile that was saved with 9, so reading 1 shows that load does not
    // keep a partial result.
    EXPECT_EQ(a(0, 0, 0), 1.0f);
}
