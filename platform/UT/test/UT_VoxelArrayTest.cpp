/*
 * Checks a voxel array stored in tiles of up to 16 voxels a side, where a tile is constant, raw or
 * held by a registered compression engine. Values go in through setValue or an iterator and are
 * read back by index, by position with blending, or from the tile. The tests cover tile layout,
 * border rules, copying, how iterators share tiles among jobs and when tiles change form. Settings
 * such as border and tolerance belong to the array, so they may be set before or after its size.
 */
#include "UT_VoxelArray.h"
#include "UT_VoxelArrayIterator.h"
#include "UT_VoxelTileCompress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// A different slope on each axis makes swapped axes show. The values are multiples of 0.25, which
// floats hold exactly at these sizes, and blending between neighbours reproduces the ramp.
float
linear(int x, int y, int z)
{
    return 0.5f + 2.0f * x - 1.0f * y + 0.25f * z;
}

// The array must have its size already, as the loops run over its current resolution.
void
fillLinear(UT_VoxelArray<float> &a)
{
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
                a.setValue(x, y, z, linear(x, y, z));
}
} // namespace

TEST(UT_VoxelArray, SizeLaysOutTilesWithRemainders)
{
    UT_VoxelArray<float> a;
    EXPECT_EQ(a.getBorder(), UT_VOXELBORDER_STREAK);
    EXPECT_EQ(a.numTiles(), 0);
    a.setTolerance(0.5f);
    a.setBorder(UT_VOXELBORDER_CONSTANT, 7.0f);
    // 17 voxels need a tile of 16 and one of 1, and 33 need 16, 16 and 1, so there are 2 * 1 * 3 =
    // 6 tiles and those at the far end are smaller.
    a.size(17, 1, 33);
    EXPECT_EQ(a.getTileRes(0), 2);
    EXPECT_EQ(a.getTileRes(1), 1);
    EXPECT_EQ(a.getTileRes(2), 3);
    EXPECT_EQ(a.getTile(0, 0, 0)->xres(), 16);
    EXPECT_EQ(a.getTile(1, 0, 0)->xres(), 1);
    EXPECT_EQ(a.getTile(1, 0, 2)->zres(), 1);
    EXPECT_EQ(a.getTile(1, 0, 1)->zres(), 16);
    EXPECT_TRUE(a.getTile(1, 0, 2)->isConstant());
    EXPECT_EQ(a(16, 0, 32), 0.0f);
    // Settings survive a resize.
    EXPECT_EQ(a.getTolerance(), 0.5f);
    EXPECT_EQ(a.getBorderValue(), 7.0f);

    // Linear tile numbering and back.
    for (int i = 0; i < a.numTiles(); ++i)
    {
        int tx, ty, tz;
        a.linearTileToXYZ(i, tx, ty, tz);
        EXPECT_EQ(a.xyzTileToLinear(tx, ty, tz), i);
        EXPECT_EQ(a.getTile(tx, ty, tz), a.getLinearTile(i));
    }
    int tx, ty, tz;
    // x runs fastest, so with 2 tiles in x and 1 in y, tile 5 is 1 + 2 * (0 + 1 * 2).
    a.linearTileToXYZ(5, tx, ty, tz);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(ty, 0);
    EXPECT_EQ(tz, 2);
}

TEST(UT_VoxelArray, BorderRules)
{
    UT_VoxelArray<float> a;
    a.size(4, 4, 4);
    fillLinear(a);
    // At (9, -6, 4) with resolution 4, repeating wraps to (1, 2, 0), the negative index wrapping
    // upward, while streaking clamps to (3, 0, 3). The last case lies inside, where the border has
    // no say.
    struct Case
    {
        UT_VoxelBorderType type;
        int x, y, z;
        float expect;
    } cases[] = {
        {UT_VOXELBORDER_CONSTANT, -1, 0, 0, 9.0f},
        {UT_VOXELBORDER_REPEAT, -1, 0, 0, linear(3, 0, 0)},
        {UT_VOXELBORDER_STREAK, -1, 0, 0, linear(0, 0, 0)},
        {UT_VOXELBORDER_REPEAT, 9, -6, 4, linear(1, 2, 0)},
        {UT_VOXELBORDER_STREAK, 9, -6, 4, linear(3, 0, 3)},
        {UT_VOXELBORDER_CONSTANT, 1, 2, 3, linear(1, 2, 3)},
    };
    for (const Case &c : cases)
    {
        a.setBorder(c.type, 9.0f);
        EXPECT_EQ(a.getValue(c.x, c.y, c.z), c.expect) << c.type << " " << c.x;
    }

    // No voxels: the border value for every index, whatever the rule.
    UT_VoxelArray<long long> empty;
    empty.setBorder(UT_VOXELBORDER_STREAK, -5);
    EXPECT_EQ(empty.getValue(0, 0, 0), -5);
    empty.size(0, 3, 3);
    EXPECT_EQ(empty.getValue(0, 1, 1), -5);
    // With no voxels the iterator has nothing to visit and is at its end from the start.
    UT_VoxelArrayIterator<long long> it(&empty);
    EXPECT_TRUE(it.atEnd());
}

TEST(UT_VoxelArray, TrilinearIsExactOnLinearData)
{
    UT_VoxelArray<float> a;
    a.size(20, 7, 18);
    fillLinear(a);
    // Positions strictly inside the sample centres, across tile seams.
    const float pts[][3] = {{0.5f, 0.5f, 0.5f}, {0.799f, 0.13f, 0.91f}, {0.07f, 0.8f, 0.2f}};
    for (const auto &p : pts)
    {
        const UT_Vector3 pos(p[0], p[1], p[2]);
        // Voxel i has its centre at (i + 0.5) / res, so a position maps back to index space as p *
        // res - 0.5. The second point gives 15.48 in x and 15.88 in z, between the last voxel of
        // one tile and the first of the next.
        const float cx = p[0] * 20 - 0.5f, cy = p[1] * 7 - 0.5f, cz = p[2] * 18 - 0.5f;
        const float expect = 0.5f + 2.0f * cx - cy + 0.25f * cz;
        EXPECT_NEAR(a(pos), expect, 1e-4f);
    }
    // At a sample centre the voxel itself.
    UT_Vector3 centre;
    EXPECT_TRUE(a.indexToPos(16, 3, 15, centre));
    EXPECT_NEAR(a(centre), linear(16, 3, 15), 1e-5f);
    // Below the first centre the streak border flattens the ramp.
    EXPECT_NEAR(a(UT_Vector3(0.0f, 0.5f, 0.5f)), a(UT_Vector3(0.5f / 20, 0.5f, 0.5f)), 1e-5f);
}

// Every lookup, whether its eight voxels sit in one raw tile, straddle a
// tile seam, touch a constant tile or fall outside, blends the eight
// voxels the border rule gives with the weights of q = pos * res - 0.5.
TEST(UT_VoxelArray, TrilinearMatchesTheBlendOfEightVoxels)
{
    UT_VoxelArray<float> a;
    a.size(37, 20, 33);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> val(-2.0f, 2.0f);
    for (int z = 0; z < 33; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 37; ++x)
                a.setValue(x, y, z, val(rng));
    // Gives lookups that mix a constant tile with raw neighbours.
    a.getTile(1, 0, 1)->makeConstant(0.75f);
    ASSERT_FALSE(a.getTile(1, 0, 1)->isRaw());
    std::uniform_real_distribution<float> pos(-0.1f, 1.1f);
    // The reference result, read voxel by voxel through getValue so that the border rule applies.
    // It blends along x, then y, then z; another order could round differently and fail the exact
    // comparison below.
    auto blend = [&](const UT_Vector3 &p) {
        int i[3];
        float f[3];
        for (int k = 0; k < 3; ++k)
        {
            const float q = p[k] * (float)a.getRes(k) - 0.5f;
            // A cast alone rounds toward zero, which is wrong below the first centre: q = -4.2
            // must give index -5 and weight 0.8.
            i[k] = (int)std::floor(q);
            f[k] = q - std::floor(q);
        }
        float v[2][2][2];
        for (int dz = 0; dz < 2; ++dz)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    v[dz][dy][dx] = a.getValue(i[0] + dx, i[1] + dy, i[2] + dz);
        float y0[2];
        for (int dz = 0; dz < 2; ++dz)
        {
            const float x0 = (1 - f[0]) * v[dz][0][0] + f[0] * v[dz][0][1];
            const float x1 = (1 - f[0]) * v[dz][1][0] + f[0] * v[dz][1][1];
            y0[dz] = (1 - f[1]) * x0 + f[1] * x1;
        }
        return (1 - f[2]) * y0[0] + f[2] * y0[1];
    };
    for (UT_VoxelBorderType border : {UT_VOXELBORDER_STREAK, UT_VOXELBORDER_CONSTANT})
    {
        // -3 lies outside the range of the random voxels, so a border value can't be mistaken for
        // a stored one.
        a.setBorder(border, -3.0f);
        for (int k = 0; k < 20000; ++k)
        {
            UT_Vector3 p(pos(rng), pos(rng), pos(rng));
            // The random part is scaled to run from 0 to 0.9, so q lies at about 15 to 15.9 and
            // the lookup needs voxels 15 and 16, which are in different tiles.
            if (k % 4 == 0) // on a tile seam in x
                p[0] = (15.0f + 0.5f + 0.9f * (pos(rng) + 0.1f) / 1.2f) / 37.0f;
            ASSERT_EQ(a(p), blend(p)) << p.x() << " " << p.y() << " " << p.z();
        }
    }
}

TEST(UT_VoxelArray, PositionsAndIndices)
{
    UT_VoxelArray<float> a;
    a.size(4, 8, 2);
    int x, y, z;
    // The integer form rounds p * res down: 0.99 * 4 = 3.96 gives 3. Position 0 is inside and
    // position 1 is outside.
    EXPECT_TRUE(a.posToIndex(UT_Vector3(0.99f, 0.5f, 0.0f), x, y, z));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(z, 0);
    EXPECT_FALSE(a.posToIndex(UT_Vector3(1.0f, 0.5f, 0.5f), x, y, z));
    EXPECT_FALSE(a.posToIndex(UT_Vector3(-0.01f, 0.5f, 0.5f), x, y, z));
    UT_Vector3 c;
    // The vector form gives p * res - 0.5, so it is fractional and counts the half voxel before
    // the first centre as outside.
    EXPECT_TRUE(a.posToIndex(UT_Vector3(0.5f, 0.5f, 0.5f), c));
    EXPECT_FLOAT_EQ(c.x(), 1.5f);
    EXPECT_FLOAT_EQ(c.y(), 3.5f);
    EXPECT_FLOAT_EQ(c.z(), 0.5f);
    EXPECT_FALSE(a.posToIndex(UT_Vector3(0.05f, 0.5f, 0.5f), c)); // -0.3 on x
    UT_Vector3 p;
    EXPECT_TRUE(a.indexToPos(0, 7, 1, p));
    EXPECT_FLOAT_EQ(p.x(), 0.125f);
    EXPECT_FLOAT_EQ(p.y(), 7.5f / 8);
    EXPECT_FALSE(a.indexToPos(4, 0, 0, p));
    UT_VoxelArray<float> none;
    // An empty array acts as though its resolution were 1, giving (2 + 0.5) / 1 rather than a
    // division by zero.
    none.indexToPos(2, 0, 0, p);
    EXPECT_FLOAT_EQ(p.x(), 2.5f);
}

TEST(UT_VoxelArray, TileFormsAndCompression)
{
    UT_VoxelTile<float> t(4, 2, 2);
    EXPECT_TRUE(t.isConstant());
    // Writing the value a constant tile already has must not allocate voxels; the first different
    // value makes the tile raw.
    t.setValue(1, 1, 1, 0.0f);
    EXPECT_TRUE(t.isConstant()); // equal to the constant
    t.setValue(1, 1, 1, 3.0f);
    EXPECT_TRUE(t.isRaw());
    EXPECT_EQ(t(1, 1, 1), 3.0f);
    EXPECT_EQ(t(0, 0, 0), 0.0f);
    EXPECT_EQ(t.getDataLength(), (int64)(16 * sizeof(float)));
    float mn, mx;
    t.findMinMax(mn, mx);
    EXPECT_EQ(mn, 0.0f);
    EXPECT_EQ(mx, 3.0f);
    // The values span 0 to 3, so a tolerance of 2.9 is refused and the tile stays raw. At 3.0 it
    // collapses to the middle of the span, 1.5.
    EXPECT_FALSE(t.tryCompress(2.9f));
    EXPECT_TRUE(t.isRaw());
    EXPECT_TRUE(t.tryCompress(3.0f)); // exactly the span
    EXPECT_TRUE(t.isConstant());
    EXPECT_EQ(t(2, 0, 1), 1.5f);
    EXPECT_FALSE(t.tryCompress(3.0f)); // already constant
    EXPECT_EQ(t.getDataLength(), (int64)sizeof(float));

    struct IntCase
    {
        // The middle is rounded toward zero, -1.5 to -1 and -2.5 to -2. In the last case a + b is
        // beyond the 64-bit range, so the middle can't be taken from the plain sum.
        long long a, b, expect;
    } cases[] = {{-3, 0, -1}, {0, 3, 1}, {-4, -1, -2}, {1LL << 62, (1LL << 62) + 4, (1LL << 62) + 2}};
    for (const IntCase &c : cases)
    {
        UT_VoxelTile<long long> it(2, 1, 1);
        it.setValue(0, 0, 0, c.a);
        it.setValue(1, 0, 0, c.b);
        EXPECT_TRUE(it.tryCompress(5.0f));
        EXPECT_EQ(it(0, 0, 0), c.expect) << c.a << " " << c.b;
    }

    // Copies are deep; the array's collapse makes uniform tiles constant.
    UT_VoxelArray<long long> a;
    a.size(20, 3, 3);
    a.setValue(17, 1, 1, 4);
    // Putting the zero back leaves the tile raw though its voxels are all equal again; it takes
    // collapseAllTiles to make it constant.
    a.setValue(17, 1, 1, 0);
    a.setValue(2, 1, 1, 6);
    EXPECT_TRUE(a.getTile(1, 0, 0)->isRaw());
    // Copied before the collapse, so b must keep its raw tiles when those of a change.
    UT_VoxelArray<long long> b(a);
    a.collapseAllTiles();
    EXPECT_TRUE(a.getTile(1, 0, 0)->isConstant());
    EXPECT_TRUE(a.getTile(0, 0, 0)->isRaw());
    EXPECT_TRUE(b.getTile(1, 0, 0)->isRaw());
    EXPECT_EQ(b(2, 1, 1), 6);
    EXPECT_GT(b.getMemoryUsage(), a.getMemoryUsage());
    a.constant(3);
    EXPECT_TRUE(a.getTile(0, 0, 0)->isConstant());
    EXPECT_EQ(a(5, 2, 2), 3);
}

TEST(UT_VoxelArray, AssignmentAndMatch)
{
    UT_VoxelArray<float> a;
    a.setTolerance(0.25f);
    a.setBorder(UT_VOXELBORDER_CONSTANT, 2.0f);
    a.size(18, 2, 2);
    fillLinear(a);
    UT_VoxelArray<float> b;
    b = a;
    // Assigning an array to itself must keep its data, which the checks below read back.
    b = b;
    EXPECT_EQ(b.getXRes(), 18);
    EXPECT_EQ(b.getTolerance(), 0.25f);
    EXPECT_EQ(b.getBorderValue(), 2.0f);
    EXPECT_EQ(b(17, 1, 1), linear(17, 1, 1));
    b.setValue(17, 1, 1, -1.0f);
    EXPECT_EQ(a(17, 1, 1), linear(17, 1, 1));

    // Same resolution: voxels stay; border copied, tolerance not.
    UT_VoxelArray<float> c;
    c.size(18, 2, 2);
    c.setValue(3, 1, 0, 5.0f);
    c.match(a);
    EXPECT_EQ(c(3, 1, 0), 5.0f);
    EXPECT_EQ(c.getBorder(), UT_VOXELBORDER_CONSTANT);
    EXPECT_EQ(c.getTolerance(), 0.0f);
    // Another resolution: cleared.
    UT_VoxelArray<float> d;
    d.size(3, 3, 3);
    d.setValue(1, 1, 1, 5.0f);
    d.match(a);
    EXPECT_EQ(d.getXRes(), 18);
    EXPECT_EQ(d(1, 1, 1), 0.0f);
}

TEST(UT_VoxelArrayIterator, WalksTilesInOrderAndSplitsByJob)
{
    UT_VoxelArray<float> a;
    a.size(33, 17, 2); // 3 x 2 x 1 tiles
    std::vector<int> seen;
    UT_VoxelArrayIterator<float> it(&a);
    int count = 0, starts = 0;
    int lastTile = -1;
    for (; !it.atEnd(); it.advance())
    {
        if (it.isStartOfTile())
        {
            ++starts;
            // Tile numbers must rise, so no tile is entered twice.
            EXPECT_GT(it.getLinearTileNum(), lastTile);
            lastTile = it.getLinearTileNum();
        }
        it.setValue((float)count);
        ++count;
    }
    EXPECT_EQ(count, 33 * 17 * 2);
    EXPECT_EQ(starts, 6);
    // Inside a tile x is fastest, then y, then z.
    EXPECT_EQ(a(0, 0, 0), 0.0f);
    EXPECT_EQ(a(1, 0, 0), 1.0f);
    // The first tile is 16 x 16 x 2: a row takes 16 counts, a slice 256 and the whole tile 512.
    EXPECT_EQ(a(0, 1, 0), 16.0f);
    EXPECT_EQ(a(0, 0, 1), 256.0f);
    EXPECT_EQ(a(16, 0, 0), 512.0f); // second tile starts after the first

    // Shares of 10 tiles among 3 jobs.
    UT_VoxelArray<float> ten;
    ten.size(160, 1, 1);
    UT_VoxelArrayIterator<float> j;
    j.setArray(&ten);
    // Job j starts at tile 10 * j / 3 rounded down, giving 0, 3, 6 and the end 10. A job outside
    // the run, or a run of no jobs, gets -1 for both ends and has nothing to visit.
    struct Share
    {
        int job, jobs, start, end;
    } shares[] = {{0, 3, 0, 3}, {1, 3, 3, 6}, {2, 3, 6, 10}, {3, 3, -1, -1}, {-1, 3, -1, -1},
                  {0, 0, -1, -1}, {0, 1, 0, 10}};
    for (const Share &s : shares)
    {
        j.setPartialRange(s.job, s.jobs);
        EXPECT_EQ(j.getTileStart(), s.start) << s.job << "/" << s.jobs;
        EXPECT_EQ(j.getTileEnd(), s.end) << s.job << "/" << s.jobs;
        // Moves to the first voxel of the new range, which is 16 voxels along x for each tile
        // skipped.
        j.rewind();
        if (s.start >= 0)
            EXPECT_EQ(j.x(), s.start * 16);
        else
            EXPECT_TRUE(j.atEnd());
    }

    // Any job count covers every tile exactly once.
    for (int jobs = 1; jobs <= 13; ++jobs)
    {
        std::vector<int> hits(ten.numTiles(), 0);
        for (int job = 0; job < jobs; ++job)
        {
            j.setPartialRange(job, jobs);
            // With more than 10 jobs some shares are empty, and their loop has to end before it
            // touches a tile.
            for (j.rewind(); !j.atEnd(); j.advanceTile())
                ++hits[j.getLinearTileNum()];
        }
        for (int h : hits)
            EXPECT_EQ(h, 1) << jobs;
    }
}

TEST(UT_VoxelArrayIterator, CompressOnExitCollapsesFinishedTiles)
{
    UT_VoxelArray<float> a;
    a.size(32, 16, 16);
    a.setTolerance(0.1f);
    UT_VoxelArrayIterator<float> it(&a);
    it.setCompressOnExit(true);
    // The first tile alternates between 1.00 and 1.01, within the tolerance of 0.1, and collapses
    // to 1.005 once the iterator leaves it. The second spans 0 to 15 and must stay raw, even
    // though it is finished too.
    for (; !it.atEnd(); it.advance())
        it.setValue(it.x() < 16 ? 1.0f + 0.01f * (it.y() & 1) : (float)it.y());
    EXPECT_TRUE(a.getLinearTile(0)->isConstant());
    EXPECT_NEAR(a(3, 3, 3), 1.005f, 1e-6f);
    EXPECT_TRUE(a.getLinearTile(1)->isRaw());
    EXPECT_EQ(a(20, 7, 0), 7.0f);
    it.rewind();
    EXPECT_TRUE(it.isTileConstant());
}

namespace
{
// Tiles of whole numbers 0..255 as one byte each.
class ByteEngine : public UT_VoxelTileCompress<float>
{
public:
    ByteEngine() : UT_VoxelTileCompress<float>("test-bytes") {}
    // The range is tested first because converting a float that does not fit an int is undefined;
    // NaN fails there as well. The last test rejects fractions.
    static bool fits(float v) { return v >= 0 && v <= 255 && v == (float)(int)v; }
    // Same order as the raw voxels, x fastest: (3, 4, 1) in a 16 x 16 x 2 tile is (1 * 16 + 4) *
    // 16 + 3 = 323.
    static int index(const UT_VoxelTile<float> &t, int x, int y, int z)
    {
        return (z * t.yres() + y) * t.xres() + x;
    }
    // Returning false leaves the bytes untouched; the tile then goes back to raw form to take the
    // value.
    bool writeThrough(UT_VoxelTile<float> &t, int x, int y, int z, float v) const override
    {
        if (!fits(v))
            return false;
        static_cast<unsigned char *>(t.getRawData())[index(t, x, y, z)] = (unsigned char)v;
        return true;
    }
    float getValue(const UT_VoxelTile<float> &t, int x, int y, int z) const override
    {
        return static_cast<const unsigned char *>(t.getRawData())[index(t, x, y, z)];
    }
    // Ignores the tolerance, as bytes hold these values exactly. The extremes give a quick
    // refusal, but each voxel is still tested, since 0.5 may lie between two whole extremes.
    bool tryCompress(UT_VoxelTile<float> &t, float, float mn, float mx) const override
    {
        if (!t.isRaw() || !fits(mn) || !fits(mx))
            return false;
        const float *v = static_cast<const float *>(t.getRawData());
        for (int i = 0; i < t.numVoxels(); ++i)
            if (!fits(v[i]))
                return false;
        // The bytes are completed before setRawData hands the buffer to the tile, because v points
        // into the storage that the tile holds until then.
        unsigned char *b = static_cast<unsigned char *>(std::malloc(t.numVoxels()));
        for (int i = 0; i < t.numVoxels(); ++i)
            b[i] = (unsigned char)v[i];
        t.setRawData(b, 99); // the tile records the real code afterwards
        return true;
    }
    int64 getDataLength(const UT_VoxelTile<float> &t) const override { return t.numVoxels(); }
    void findMinMax(const UT_VoxelTile<float> &t, float &mn, float &mx) const override
    {
        // Starts from the opposite ends of the byte range, so the voxels pull both values into
        // place.
        mn = 255, mx = 0;
        for (int i = 0; i < t.numVoxels(); ++i)
        {
            const float v = static_cast<const unsigned char *>(t.getRawData())[i];
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
        }
    }
};

// Takes one tile through compressing, copying, writing in place and going back to raw. It returns
// a bool instead of using expectations, because it runs in a child process that reports back
// through its exit code.
bool
engineRoundTrip()
{
    // Static, because the registry is given a pointer to the engine and tiles go on using it after
    // registration.
    static ByteEngine engine;
    const int index = UTvoxelTileRegisterCompressionEngine(&engine);
    UT_VoxelArray<float> a;
    a.size(16, 16, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                a.setValue(x, y, z, (float)(x + y));
    UT_VoxelTile<float> *t = a.getLinearTile(0);
    // A tile's code is the engine's index plus 2, not the 99 passed to setRawData. The data length
    // is 16 * 16 * 2 = 512, one byte per voxel, and the && order makes sure that tryCompress has
    // run before the rest is read.
    bool ok = index >= 0 && t->tryCompress(0.0f) && t->getCompression() == index + 2 &&
              t->isCompressed() && t->getDataLength() == 512 && (*t)(3, 4, 1) == 7.0f;
    float mn, mx;
    t->findMinMax(mn, mx);
    ok = ok && mn == 0 && mx == 30;
    // Copied while compressed, so the copy must hold bytes of its own and read them through the
    // same engine.
    UT_VoxelArray<float> copy(a);
    ok = ok && copy.getLinearTile(0)->isCompressed() && copy(15, 15, 1) == 30.0f;
    a.setValue(1, 1, 1, 200.0f); // fits: stays compressed
    ok = ok && t->isCompressed() && a(1, 1, 1) == 200.0f;
    a.setValue(1, 1, 1, 0.5f); // does not fit: decompresses
    // Going back to raw must bring the other voxels along, so 3 + 4 = 7 is read again.
    ok = ok && t->isRaw() && a(1, 1, 1) == 0.5f && a(3, 4, 1) == 7.0f;
    return ok;
}
} // namespace

// In a child process: the engine registry is process-wide.
TEST(UT_VoxelArrayDeathTest, RegisteredEngineCompressesAndWritesThrough)
{
    // In this style the child starts the test program afresh instead of just forking, which avoids
    // trouble with threads that already exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(engineRoundTrip() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
