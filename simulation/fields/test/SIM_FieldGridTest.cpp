/*
 * Checks how grid options become divisions, size and bounding box, and that fields follow them. A
 * table of option sets goes straight through SIM_FieldGrid, oversized requests are held against
 * the tile cap, and a fixture test passes one field's grid to three others and reads it back from
 * their options and voxels.
 */
#include "SIM_FieldDataTestUtil.h"

#include "SIM_FieldGrid.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_BoundingBox.h"

#include <cmath>
#include <limits>

namespace
{
// One table row: the option values that setGrid writes, then the divisions and size expected from
// them. The what text labels a failure, since all rows share one loop.
struct GridCase
{
    const char *what;
    int uniform;
    bool twod;
    int plane;
    UT_Vector3 div, size;
    UT_Vector3 wantDiv, wantSize;
};

void
setGrid(SIM_Options &o, const GridCase &c)
{
    o.setOptionI("uniformvoxels", c.uniform);
    o.setOptionB("twod", c.twod);
    o.setOptionI("voxelplane", c.plane);
    o.setOptionV3("div", c.div);
    o.setOptionV3("size", c.size);
}

void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, const char *what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " axis " << i;
}
} // namespace

TEST(SIM_FieldGrid, OptionSetsGiveDivisionsSizeAndBox)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With a master axis, its size over its divisions gives the voxel size, and the other axes are
    // rounded to whole voxels. In "x master" that is 1 / 4 = 0.25, so y gets 2 / 0.25 = 8 and z
    // gets 3.1 / 0.25 = 12.4, cut to 12 with size 3. In "z master moves to x" plane 0 flattens z,
    // so x takes over with 1 / 5 = 0.2: y gets 10 and z becomes one voxel 0.2 thick.
    const GridCase cases[] = {
        {"defaults", 1, false, 0, {10, 10, 10}, {1, 1, 1}, {10, 10, 10}, {1, 1, 1}},
        {"x master", 1, false, 0, {4, 7, 7}, {1, 2, 3.1f}, {4, 8, 12}, {1, 2, 3}},
        {"thin y raised to 1", 1, false, 0, {10, 10, 10}, {1, 0.04f, 1}, {10, 1, 10},
         {1, 0.1f, 1}},
        {"z master moves to x", 3, true, 0, {5, 9, 9}, {1, 2, 3}, {5, 10, 1}, {1, 2, 0.2f}},
        {"non-square flattens x", 0, true, 1, {4, 5, 6}, {1, 2, 3}, {1, 5, 6}, {1, 2, 3}},
        {"plane 5 flattens nothing", 2, true, 5, {4, 4, 4}, {2, 1, 2}, {8, 4, 8}, {2, 1, 2}},
        // Outside 0..3 counts as non-square.
        {"uniformvoxels 7", 7, false, 0, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}},
        {"uniformvoxels -2", -2, false, 0, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}},
        // Divisions that cannot be cells become 1 (or the cap), never divide.
        {"division 0", 1, false, 0, {0, 3, 3}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {"division -1", 0, false, 0, {-1, 3, 3}, {1, 1, 1}, {1, 3, 3}, {1, 1, 1}},
        {"division NaN", 1, false, 0, {nan, 3, 3}, {2, 1, 1}, {1, 1, 1}, {2, 2, 2}},
        {"zero master size", 1, false, 0, {4, 4, 4}, {0, 1, 1}, {4, 1, 1}, {0, 0, 0}},
    };
    // One options object serves all rows, which works because setGrid overwrites the same five
    // options each time; a new option in a row must be written there too.
    SIM_Options o;
    for (const GridCase &c : cases)
    {
        setGrid(o, c);
        expectNear(SIM_FieldGrid::getDivisions(o), c.wantDiv, c.what);
        expectNear(SIM_FieldGrid::getSize(o), c.wantSize, c.what);
        o.setOptionV3("t", UT_Vector3(1, 2, 3));
        UT_BoundingBox box;
        SIM_FieldGrid::getBBox(o, box);
        // The option t is the box's centre, not its corner: a size of 1 around x = 1 spans 0.5 to
        // 1.5.
        expectNear(box.minvec(), UT_Vector3(1, 2, 3) - c.wantSize * 0.5f, c.what);
        expectNear(box.maxvec(), UT_Vector3(1, 2, 3) + c.wantSize * 0.5f, c.what);
    }
}

TEST(SIM_FieldGrid, HugeDivisionsStayBelowTheTileCap)
{
    SIM_Options o;
    o.setOptionI("uniformvoxels", 0);
    o.setOptionV3("div", UT_Vector3(1e9f, 1e9f, std::numeric_limits<float>::infinity()));
    o.setOptionV3("size", UT_Vector3(1, 1, 1));
    const UT_Vector3 d = SIM_FieldGrid::getDivisions(o);
    int64 tiles = 1;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(d[i], 1.0f);
        EXPECT_LE(d[i], (float)SIM_FieldGrid::MAX_DIVISIONS);
        // Partly filled tiles count as whole ones: 16 divisions take one tile, 17 take (17 + 15) /
        // 16 = 2. The count is 64-bit so that the product of three axes has room.
        tiles *= ((int64)d[i] + 15) / 16;
    }
    EXPECT_LE(tiles, SIM_FieldGrid::MAX_TILES);
    // Uniform voxels from a tiny master voxel.
    o.setOptionI("uniformvoxels", 1);
    // The master voxel is 1e-6 / 1000 = 1e-9 wide, so y and z would each ask for 1e15 divisions.
    // The cap must therefore also hold for derived divisions, not just for those given directly.
    o.setOptionV3("div", UT_Vector3(1000, 1, 1));
    o.setOptionV3("size", UT_Vector3(1e-6f, 1e6f, 1e6f));
    const UT_Vector3 u = SIM_FieldGrid::getDivisions(o);
    EXPECT_LE(((int64)u[0] + 15) / 16 * (((int64)u[1] + 15) / 16) * (((int64)u[2] + 15) / 16),
              SIM_FieldGrid::MAX_TILES);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SIM_FieldOptionsTest : public SIM_FieldDataTest
{
};

TEST_F(SIM_FieldOptionsTest, MatchSetDivisionsAndSize)
{
    SIM_ScalarField *a = make<SIM_ScalarField>("SIM_ScalarField");
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    SIM_IndexField *idx = make<SIM_IndexField>("SIM_IndexField");
    SIM_MatrixField *m = make<SIM_MatrixField>("SIM_MatrixField");
    // Here y is the master axis: 3 / 6 = 0.5 per voxel, which makes 2 / 0.5 = 4 divisions in x and
    // 4 / 0.5 = 8 in z. The matched fields must all arrive at 4, 6, 8.
    v->getOptions().setOptionI("uniformvoxels", 2);
    v->getOptions().setOptionV3("div", UT_Vector3(3, 6, 3));
    v->getOptions().setOptionV3("size", UT_Vector3(2, 3, 4));
    v->getOptions().setOptionV3("t", UT_Vector3(5, 5, 5));
    a->getOptions().setOptionV3("t", UT_Vector3(-1, 0, 0));
    a->matchField(v);
    idx->matchField(v);
    m->matchField(v);
    expectNear(a->getDivisions(), UT_Vector3(4, 6, 8), "scalar");
    expectNear(a->getOptions().getOptionV3("t"), UT_Vector3(-1, 0, 0), "t kept");
    expectNear(idx->getDivisions(), UT_Vector3(4, 6, 8), "index");
    expectNear(m->getDivisions(), UT_Vector3(4, 6, 8), "matrix");
    // The rebuild happened through the option writes.
    EXPECT_EQ(a->getField()->getVoxelRes(2), 8);
    EXPECT_EQ(m->getField(1, 2)->getVoxelRes(0), 4);

    // Setting divisions must also leave uniform voxels and two-dimensional mode, so that no axis
    // is derived from another or flattened and the three values hold as given.
    a->setDivisions(UT_Vector3(2, 3, 4));
    EXPECT_EQ(a->getOptions().getOptionI("uniformvoxels"), 0);
    EXPECT_FALSE(a->getOptions().getOptionB("twod"));
    expectNear(a->getDivisions(), UT_Vector3(2, 3, 4), "setDivisions");
    a->setSize(UT_Vector3(4, 4, 4));
    expectNear(a->getSize(), UT_Vector3(4, 4, 4), "setSize");
    // The size of 4 over the 2 divisions set earlier gives 2, so this also shows that setSize left
    // the divisions alone.
    EXPECT_NEAR(a->getVoxelSize().x(), 2.0f, 1e-6f);
}
