/*
 * Checks integer fields that number voxels, either consecutively for those inside a surface or by
 * connected region. Both builders walk the grid tile by tile, so the expected numbers depend on
 * the 16-voxel tile width as well as on the shape. Negative entries are markers and not indices:
 * buildIndex tells -2 from -1, and computeConnectedComponents writes -1 for voxels in no region.
 * Regions are built from a scalar field, where negative means inside, or from another index field,
 * where the markers separate them.
 */
#include "SIM_FieldTestUtil.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "UT_VoxelArrayIterator.h"

#include <gtest/gtest.h>

#include <set>

TEST(SIM_RawIndexField, BuildIndexNumbersInWalkOrder)
{
    SIM_RawField surface, collision;
    surface.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(2, 1, 1), 20, 3, 2);
    SIM_RawIndexField idx;
    idx.match(surface);
    EXPECT_EQ(idx.getMaxIndex(), -1);
    // Without a surface each voxel gets a number, and the return value is how many were given out.
    EXPECT_EQ(idx.buildIndex(nullptr, nullptr), 20 * 3 * 2);
    // Walk order: the whole first tile (16 x 3 x 2) before the second.
    EXPECT_EQ((*idx.field())(15, 2, 1), 16 * 3 * 2 - 1);
    // The first tile uses up 0 to 95, so the second starts at 96. Inside a tile x runs fastest:
    // voxel (1, 1, 0) is 16 + 1 = 17.
    EXPECT_EQ((*idx.field())(16, 0, 0), 16 * 3 * 2);
    EXPECT_EQ((*idx.field())(1, 1, 0), 17);

    // Outside the surface: -2, or -1 inside a collision.
    simFill(surface, [](const UT_Vector3 &p) { return p.x() > 1.0f ? 1.0f : -1.0f; });
    collision.match(surface);
    simFill(collision, [](const UT_Vector3 &p) { return p.x() > 1.5f ? 1.0f : -1.0f; });
    // Voxel centres are at 0.05 + 0.1 * i, so i = 0 to 9 lie inside the surface, which makes 10 *
    // 3 * 2 = 60 voxels. Column 12, at 1.25, is merely outside, while column 17, at 1.75, is also
    // inside the collision.
    EXPECT_EQ(idx.buildIndex(&surface, &collision), 10 * 3 * 2);
    // After a build this is the count, one more than the highest number given: voxel (9, 2, 1)
    // holds 59.
    EXPECT_EQ(idx.getMaxIndex(), 60);
    EXPECT_EQ((*idx.field())(12, 1, 1), -2);
    EXPECT_EQ((*idx.field())(17, 1, 1), -1);
    EXPECT_EQ((*idx.field())(9, 2, 1), 59);
    UT_Vector3 p;
    idx.indexToPos(17, 1, 1, p);
    EXPECT_EQ(idx.getValue(p), -1);

    // Face fields match exactly.
    SIM_RawIndexField face, copy;
    face.init(SIM_SAMPLE_FACEX, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 7, 3, 2);
    copy.match(face);
    EXPECT_EQ(copy.field()->getXRes(), 8);
    EXPECT_TRUE(copy.isAligned(&face));
}

namespace
{
// Cells listed in a string per z-slice row: '#' negative, '.' positive.
void
cells(SIM_RawField &f, int nx, int ny, const char *rows)
{
    // Cells are one unit wide, and the first row of the string is y = 0.
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3((float)nx, (float)ny, 1), nx, ny, 1);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            f.fieldNC()->setValue(x, y, 0, rows[y * nx + x] == '#' ? -1.0f : 1.0f);
}

// Counts the distinct labels other than -1, as a check on the returned total that does not depend
// on how regions are numbered.
int
countLabels(const SIM_RawIndexField &f)
{
    std::set<long long> labels;
    const UT_VoxelArrayI &a = *f.field();
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
                if (a(x, y, z) != -1)
                    labels.insert(a(x, y, z));
    return (int)labels.size();
}
} // namespace

TEST(SIM_RawIndexField, ConnectedComponentsOfCells)
{
    struct Case
    {
        const char *rows;
        int expect;
    } cases[] = {
        {"#...."
         ".#..."
         "....."
         "...##"
         "...##",
         3}, // corner contact: separate
        {"##..."
         ".#..."
         ".##.."
         "....."
         "#####",
         2},
        {"....."
         "....."
         "....."
         "....."
         ".....",
         0},
    };
    for (const Case &c : cases)
    {
        SIM_RawField f;
        cells(f, 5, 5, c.rows);
        SIM_RawIndexField comp;
        EXPECT_EQ(comp.computeConnectedComponents(f), c.expect) << c.rows;
        EXPECT_EQ(comp.getMaxIndex(), c.expect);
        EXPECT_EQ(countLabels(comp), c.expect);
        // Position i in the string is cell (i % 5, i / 5), and -1 must appear exactly where the
        // string has a dot.
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ((*comp.field())(i % 5, i / 5, 0) == -1, c.rows[i] == '.') << i;
    }
    // Regions are numbered in walk order.
    SIM_RawField f;
    cells(f, 5, 5, cases[0].rows);
    SIM_RawIndexField comp;
    comp.computeConnectedComponents(f);
    EXPECT_EQ((*comp.field())(0, 0, 0), 0);
    EXPECT_EQ((*comp.field())(1, 1, 0), 1);
    EXPECT_EQ((*comp.field())(4, 4, 0), 2);
}

TEST(SIM_RawIndexField, ComponentsOfAnIndexFieldAndDeepChains)
{
    // Numbered voxels and -2 voxels touch but stay apart; -1 stays -1.
    SIM_RawIndexField idx;
    idx.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 6, 1, 1);
    // Three classes are in play: numbers from 0 up, -2 and -1. The 0 and 1 join although they
    // differ, and the 5 forms a region of its own because the -2 and -1 voxels cut it off.
    const long long v[6] = {0, 1, -2, -2, -1, 5};
    for (int i = 0; i < 6; ++i)
        idx.fieldNC()->setValue(i, 0, 0, v[i]);
    SIM_RawIndexField comp;
    EXPECT_EQ(comp.computeConnectedComponents(idx), 3);
    const long long expect[6] = {0, 0, 1, 1, -1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((*comp.field())(i, 0, 0), expect[i]) << i;

    // A serpentine of 1-voxel-wide corridor through a 128 x 128 slab: one
    // region whose union-find trees get as deep as the grid is long.
    const int n = 128;
    SIM_RawField snake;
    snake.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), n, n, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Even rows are fully open. Odd rows open a single cell, at the right end when y % 4
            // is 1 and at the left end when it is 3, so the path turns back and forth without a
            // break.
            const bool corridor = (y % 2 == 0) || (y % 4 == 1 ? x == n - 1 : x == 0);
            snake.fieldNC()->setValue(x, y, 0, corridor ? -1.0f : 1.0f);
        }
    EXPECT_EQ(comp.computeConnectedComponents(snake), 1);

    // Grids too large for the packing are refused.
    EXPECT_TRUE(SIM_RawIndexField::canPackClasses(2097152, 1, 1));
    // The limit is 2^21 = 2097152 voxels along an axis, and one more is refused.
    EXPECT_FALSE(SIM_RawIndexField::canPackClasses(2097153, 1, 1));
    SIM_RawField huge;
    huge.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 2097153, 1, 1);
    huge.fieldNC()->constant(-1.0f);
    // Every voxel is negative and would form one region, so -1 reports the refusal and cannot be
    // confused with 0, the result for a field without regions.
    EXPECT_EQ(comp.computeConnectedComponents(huge), -1);
}
