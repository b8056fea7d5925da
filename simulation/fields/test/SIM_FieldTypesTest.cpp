/*
 * Drives the scalar, vector, index and matrix field data through their options and checks what a
 * change does to the voxels, which sample positions the grids use and what a saved packet
 * restores. The tests put a marker value or a wave into the raw grids, then change an option or
 * load a packet, and see whether the values survived, were refilled or match bit for bit. Where a
 * test needs its values to last, it writes them after the last option that changes the layout,
 * because such a change refills the grids. The fixture base supplies make, packet and load.
 */
#include "SIM_FieldDataTestUtil.h"

#include "SIM_FieldTestUtil.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "TBF_File.h"

#include <cmath>
#include <memory>

namespace
{
// The values follow world position, so origin, voxel size and sample offset shape them as well as
// the index. The phase gives each component or matrix entry its own pattern, which makes swapped
// channels show up in a bitwise comparison.
void
fillWave(SIM_RawField &f, float phase)
{
    simFill(f, [&](const UT_Vector3 &p) {
        return std::sin(3.1f * p.x() + phase) * std::cos(2.3f * p.y() - 1.7f * p.z());
    });
}
} // namespace

class SIM_ScalarFieldTest : public SIM_FieldDataTest
{
};

TEST_F(SIM_ScalarFieldTest, DefaultLayoutAndRebuildRules)
{
    SIM_ScalarField *f = make<SIM_ScalarField>("SIM_ScalarField");
    const SIM_RawField &r = *f->getField();
    EXPECT_EQ(r.field()->getXRes(), 10);
    EXPECT_EQ(r.field()->getYRes(), 10);
    EXPECT_EQ(r.field()->getZRes(), 10);
    // Ten voxels of 0.1 span a box of size 1, and an origin of -0.5 puts its centre at zero.
    EXPECT_NEAR(f->getVoxelSize().x(), 0.1f, 1e-6f);
    EXPECT_NEAR(r.getBBoxOrig().y(), -0.5f, 1e-6f);
    EXPECT_EQ((*r.field())(3, 4, 5), 0.0f);

    SIM_Options &o = f->getOptions();
    // The 5 is a marker: it is still there if no rebuild ran, while a rebuild overwrites it with
    // the initial value.
    f->getField()->fieldNC()->setValue(1, 1, 1, 5.0f);
    // Same t and same div: the layout compares equal, values stay.
    o.setOptionV3("t", UT_Vector3(0, 0, 0));
    o.setOptionV3("div", UT_Vector3(10, 10, 10));
    EXPECT_EQ((*f->getField()->field())(1, 1, 1), 5.0f);
    // initialvalue alone waits for the next triggered rebuild, which then
    // refills even with the layout unchanged.
    o.setOptionF("initialvalue", 2.0f);
    EXPECT_EQ((*f->getField()->field())(1, 1, 1), 5.0f);
    o.setOptionV3("t", UT_Vector3(0, 0, 0));
    EXPECT_EQ((*f->getField()->field())(1, 1, 1), 2.0f);
    // The marker goes back in because the refill has just replaced it with 2.
    f->getField()->fieldNC()->setValue(1, 1, 1, 5.0f);
    // tol alone rebuilds.
    o.setOptionF("tol", 0.25f);
    EXPECT_EQ((*f->getField()->field())(1, 1, 1), 2.0f);
    EXPECT_EQ(f->getField()->field()->getTolerance(), 0.25f);
    // uniformvoxels alone does not.
    f->getField()->fieldNC()->setValue(1, 1, 1, 5.0f);
    // The current initial value is 2, so reading 5 here shows that no refill happened.
    o.setOptionI("uniformvoxels", 0);
    EXPECT_EQ((*f->getField()->field())(1, 1, 1), 5.0f);

    // A face sample along z has one more layer than there are cells: 10 divisions give 11 samples.
    o.setOptionI("voxelsample", 3);
    EXPECT_EQ(f->getVoxelSample(), SIM_SAMPLE_FACEZ);
    EXPECT_EQ(f->getField()->field()->getZRes(), 11);
    // A number outside the known samples falls back to the centre.
    o.setOptionI("voxelsample", 9);
    EXPECT_EQ(f->getVoxelSample(), SIM_SAMPLE_CENTER);
}

TEST_F(SIM_ScalarFieldTest, StealMakeEqualAndPacket)
{
    SIM_ScalarField *f = make<SIM_ScalarField>("SIM_ScalarField");
    fillWave(*f->getField(), 0.3f);
    // The caller owns the stolen grid. The field is left with a new one of the same layout, filled
    // with the initial value 0, so it stays usable while the old grid is away.
    std::unique_ptr<SIM_RawField> old(f->stealField());
    EXPECT_NE((*old->field())(2, 3, 4), 0.0f);
    EXPECT_EQ((*f->getField()->field())(2, 3, 4), 0.0f);
    EXPECT_TRUE(old->isMatching(f->getField()));
    // release() gives up the pointer as the field takes the grid back; otherwise the unique_ptr
    // would delete it at the end of the test.
    f->setField(old.release());

    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    SIM_ScalarField *g = make<SIM_ScalarField>("SIM_ScalarField");
    // A vector source merges its options; the grid keeps its sample.
    g->getOptions().setOptionI("voxelsample", 3);
    v->getOptions().setOptionV3("div", UT_Vector3(4, 4, 4));
    g->makeEqual(v, SIM_SUBDATA_KEEP);
    EXPECT_EQ(g->getField()->getSample(), SIM_SAMPLE_CENTER);
    EXPECT_EQ(g->getField()->field()->getXRes(), 4);
    // A scalar source brings its voxels as well: the 4-division grid becomes a copy of the
    // 10-division wave. simSameBits compares the resolutions before the values.
    g->makeEqual(f, SIM_SUBDATA_KEEP);
    EXPECT_TRUE(simSameBits(*g->getField()->field(), *f->getField()->field()));

    // A packet of another layout re-lays the loading field first.
    f->getOptions().setOptionI("uniformvoxels", 0);
    // Uniform voxels are switched off first so that the three divisions stand as given instead of
    // being derived from one axis.
    f->getOptions().setOptionV3("div", UT_Vector3(17, 6, 3));
    f->getOptions().setOptionV3("t", UT_Vector3(1, 0, 0));
    fillWave(*f->getField(), 1.1f);
    const std::string bytes = packet(*f);
    SIM_ScalarField *h = make<SIM_ScalarField>("SIM_ScalarField");
    ASSERT_TRUE(load(*h, bytes));
    EXPECT_TRUE(simSameBits(*h->getField()->field(), *f->getField()->field()));
    EXPECT_TRUE(h->getField()->isMatching(f->getField()));
    // Saving the loaded field must give the same bytes, which also covers whatever the packet
    // holds besides the voxels.
    EXPECT_EQ(packet(*h), bytes);
}

class SIM_VectorFieldTest : public SIM_FieldDataTest
{
};

TEST_F(SIM_VectorFieldTest, SamplingBoundariesAndDirection)
{
    // Here own is the boundary expected on a component's own axis. Closed ends matter only for
    // sample 1, which turns from NONE to CONSTANT; sample 0 negates either way, and samples 2 and
    // 3 stay at NONE even when closed.
    struct Case
    {
        int sample;
        bool closed;
        SIM_FieldBoundary own;
    } cases[] = {{1, true, SIM_BOUNDARY_CONSTANT}, {1, false, SIM_BOUNDARY_NONE},
                 {0, false, SIM_BOUNDARY_NEGATE},  {0, true, SIM_BOUNDARY_NEGATE},
                 {2, true, SIM_BOUNDARY_NONE},     {3, true, SIM_BOUNDARY_NONE}};
    for (const Case &c : cases)
    {
        SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
        v->getOptions().setOptionB("closedends", c.closed);
        v->getOptions().setOptionV3("direction", UT_Vector3(1, 2, 3));
        v->getOptions().setOptionI("voxelsample", c.sample);
        // direction and closedends take effect at the next layout change.
        v->getOptions().setOptionV3("div", UT_Vector3(12, 12, 12));
        for (int a = 0; a < 3; ++a)
        {
            // The direction (1, 2, 3) gives component a the value a + 1, both as its boundary
            // value and as the initial fill of its voxels.
            const SIM_RawField &f = *v->getField(a);
            EXPECT_EQ(f.getBoundary(a), c.own) << c.sample << c.closed;
            EXPECT_EQ(f.getBoundaryValue(a), float(a + 1));
            EXPECT_EQ((*f.field())(5, 5, 5), float(a + 1));
            if (c.sample == 1)
            {
                // Face samples add one layer along the component's own axis only, so 12 divisions
                // give 13 there and 12 across.
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(f.field()->getRes(i), i == a ? 13 : 12);
            }
        }
    }
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    v->getOptions().setOptionI("voxelsample", 2);
    // An edge sample of component a lies on the edge type named by the other two axes, so x uses
    // YZ.
    EXPECT_EQ(v->getVoxelSample(0), SIM_SAMPLE_EDGEYZ);
    EXPECT_EQ(v->getVoxelSample(1), SIM_SAMPLE_EDGEXZ);
    EXPECT_EQ(v->getVoxelSample(2), SIM_SAMPLE_EDGEXY);
    // A negative sample number falls back to the centre too.
    v->getOptions().setOptionI("voxelsample", -4);
    EXPECT_EQ(v->getVoxelSample(2), SIM_SAMPLE_CENTER);
}

TEST_F(SIM_VectorFieldTest, SelfAdvectionAndGradient)
{
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    SIM_VectorField *copy = make<SIM_VectorField>("SIM_VectorField");
    v->getOptions().setOptionV3("div", UT_Vector3(20, 20, 20));
    v->getOptions().setOptionI("voxelsample", 1);
    for (int a = 0; a < 3; ++a)
        fillWave(*v->getField(a), 0.5f * a);
    // The copy keeps the velocities from before the step. Advecting a field through itself must
    // match advecting through this copy, which fails if a component already moved is used as
    // velocity for the next one.
    copy->makeEqual(v, SIM_SUBDATA_KEEP);
    SIM_VectorField *through = make<SIM_VectorField>("SIM_VectorField");
    through->makeEqual(v, SIM_SUBDATA_KEEP);
    v->advect(v, 0.05f, nullptr);
    through->advect(copy, 0.05f, nullptr);
    for (int a = 0; a < 3; ++a)
        EXPECT_TRUE(simSameBits(*v->getField(a)->field(), *through->getField(a)->field()));
    // Without this check the test would also pass if advect did nothing.
    EXPECT_FALSE(simSameBits(*v->getField(0)->field(), *copy->getField(0)->field()));

    SIM_VectorField *g = make<SIM_VectorField>("SIM_VectorField");
    // Row i of the gradient belongs to component i and column j to the axis of the derivative. The
    // x component is 3x, so m(0, 0) is 3 and m(0, 1) is 0, while the constant y component gives a
    // zero row.
    simFill(*g->getField(0), [](const UT_Vector3 &p) { return 3.0f * p.x(); });
    g->getField(1)->fieldNC()->constant(2.0f);
    const UT_DMatrix3 m = g->getGradient(UT_Vector3(0.05f, -0.1f, 0.2f));
    EXPECT_NEAR(m(0, 0), 3.0, 1e-4);
    EXPECT_NEAR(m(0, 1), 0.0, 1e-4);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR(m(1, j), 0.0, 1e-5);
        EXPECT_NEAR(m(2, j), 0.0, 1e-5);
    }
}

TEST_F(SIM_VectorFieldTest, PacketsRoundTripAndDamageStopsTheLoad)
{
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    v->getOptions().setOptionI("voxelsample", 1);
    // These values become the initial fill of the components. After the damaged load they tell a
    // rebuilt grid (-2 in y, 7 in z) from a loaded wave.
    v->getOptions().setOptionV3("direction", UT_Vector3(0.5f, -2, 7));
    v->getOptions().setOptionV3("div", UT_Vector3(18, 18, 18));
    for (int a = 0; a < 3; ++a)
        fillWave(*v->getField(a), float(a));
    const std::string bytes = packet(*v);
    SIM_VectorField *w = make<SIM_VectorField>("SIM_VectorField");
    ASSERT_TRUE(load(*w, bytes));
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_TRUE(simSameBits(*w->getField(a)->field(), *v->getField(a)->field()));
        EXPECT_EQ(w->getField(a)->getSample(), v->getField(a)->getSample());
    }

    // Rewrite the packet with a "vyfield" of the wrong resolution: x loads,
    // y fails, z keeps what the rebuild filled in.
    std::string damaged = bytes;
    const size_t at = damaged.find("vyfield");
    ASSERT_NE(at, std::string::npos);
    // The channel table follows the name: storage, components, type info,
    // dimensions, then the big-endian resolution of x.
    const size_t resX = at + 7 + 4 * 4;
    // The number is big-endian and 18 fits in one byte, so it sits in the last of the four.
    // Checking it first proves that the offset worked out by hand still points at the resolution.
    ASSERT_EQ((unsigned char)damaged[resX + 3], 18);
    // Changing one byte in place keeps the packet length, so only the resolution disagrees.
    damaged[resX + 3] = 19;
    SIM_VectorField *d = make<SIM_VectorField>("SIM_VectorField");
    EXPECT_FALSE(load(*d, damaged));
    EXPECT_TRUE(simSameBits(*d->getField(0)->field(), *v->getField(0)->field()));
    for (int z = 0; z < 18; z += 5)
        EXPECT_EQ((*d->getField(2)->field())(3, 4, z), 7.0f);
    // The failed component also keeps the rebuild's fill; no part of the bad channel reaches it.
    EXPECT_EQ((*d->getField(1)->field())(3, 4, 5), -2.0f);
}

class SIM_IndexFieldTest : public SIM_FieldDataTest
{
};

TEST_F(SIM_IndexFieldTest, InitialValueRebuildsAndPackets)
{
    SIM_IndexField *f = make<SIM_IndexField>("SIM_IndexField");
    SIM_Options &o = f->getOptions();
    o.setOptionI("initialvalue", 5);
    EXPECT_EQ((*f->getField()->field())(2, 2, 2), 0);
    // A null name stands for a change of no particular option and triggers the rebuild that the
    // new initial value was waiting for.
    o.optionChanged(nullptr);
    EXPECT_EQ((*f->getField()->field())(2, 2, 2), 5);
    f->getField()->fieldNC()->setValue(2, 2, 2, 9);
    // Neither the layout nor the initial value has changed since the last rebuild, so this one
    // must leave the 9 alone.
    o.optionChanged(nullptr);
    EXPECT_EQ((*f->getField()->field())(2, 2, 2), 9);
    // Shifted samples still compare by cells.
    o.setOptionI("voxelsample", 7);
    f->getField()->fieldNC()->setValue(2, 2, 2, 9);
    o.optionChanged(nullptr);
    EXPECT_EQ((*f->getField()->field())(2, 2, 2), 9);
    // Sample 7 stores 11 values for 10 cells. Comparing 11 with the div of 10 would look like a
    // new layout at every call and wipe the voxels.
    EXPECT_EQ(f->getField()->field()->getXRes(), 11);
    o.setOptionI("initialvalue", -1);
    o.optionChanged(nullptr);
    EXPECT_EQ((*f->getField()->field())(0, 0, 0), -1LL);

    SIM_IndexField *g = make<SIM_IndexField>("SIM_IndexField");
    g->getOptions().setOptionI("uniformvoxels", 1);
    g->getOptions().setOptionV3("div", UT_Vector3(6, 1, 1));
    // The x axis sets the voxel size: 1.5 / 6 = 0.25. The other divisions follow from it as 2 /
    // 0.25 = 8 and 2.5 / 0.25 = 10, replacing the 1s set above.
    g->getOptions().setOptionV3("size", UT_Vector3(1.5f, 2, 2.5f));
    SIM_IndexField *h = make<SIM_IndexField>("SIM_IndexField");
    h->makeEqual(g, SIM_SUBDATA_KEEP);
    EXPECT_EQ(h->getOptions().getOptionV3("div"), UT_Vector3(6, 8, 10));

    // The value 2^40 does not fit in 32 bits, so a narrowing step in stealing, saving or loading
    // would lose it. Index 10 exists because x has 11 samples.
    f->getField()->fieldNC()->setValue(10, 3, 1, (long long)1 << 40);
    std::unique_ptr<SIM_RawIndexField> old(f->stealField());
    EXPECT_EQ((*old->field())(10, 3, 1), (long long)1 << 40);
    EXPECT_EQ(f->getField()->field()->getXRes(), 11);
    f->setField(old.release());
    const std::string bytes = packet(*f);
    SIM_IndexField *k = make<SIM_IndexField>("SIM_IndexField");
    ASSERT_TRUE(load(*k, bytes));
    EXPECT_EQ((*k->getField()->field())(10, 3, 1), (long long)1 << 40);
    EXPECT_EQ((*k->getField()->field())(0, 0, 0), -1LL);
    EXPECT_EQ(packet(*k), bytes);
}

class SIM_MatrixFieldTest : public SIM_FieldDataTest
{
};

TEST_F(SIM_MatrixFieldTest, SamplesRebuildsAndPackets)
{
    SIM_MatrixField *m = make<SIM_MatrixField>("SIM_MatrixField");
    SIM_Options &o = m->getOptions();
    // The entries hold 1 to 9 as markers, so the rebuild below shows which grids were refilled.
    for (int i = 0; i < 9; ++i)
        m->getField(i / 3, i % 3)->fieldNC()->constant(float(i + 1));
    // A named voxelsample change waits for the next rebuild.
    o.setOptionI("voxelsample", 1);
    // The built grid still has its old sample, while getVoxelSample already answers from the
    // option.
    EXPECT_EQ(m->getField(0, 1)->getSample(), SIM_SAMPLE_CENTER);
    EXPECT_EQ(m->getVoxelSample(0, 1), SIM_SAMPLE_EDGEXY);
    EXPECT_EQ(m->getVoxelSample(1, 0), SIM_SAMPLE_EDGEXY);
    EXPECT_EQ(m->getVoxelSample(2, 1), SIM_SAMPLE_EDGEYZ);
    EXPECT_EQ(m->getVoxelSample(0, 2), SIM_SAMPLE_EDGEXZ);
    EXPECT_EQ(m->getVoxelSample(1, 1), SIM_SAMPLE_CENTER);
    o.optionChanged(nullptr);
    for (int i = 0; i < 9; ++i)
    {
        const int r = i / 3, c = i % 3;
        // The diagonal stays at the centre, so its layout is unchanged and 1, 5 and 9 survive. The
        // other six move to edges and are refilled with 0.
        EXPECT_EQ((*m->getField(r, c)->field())(1, 1, 1), r == c ? float(i + 1) : 0.0f);
    }
    o.setOptionI("voxelsample", 2);
    EXPECT_EQ(m->getVoxelSample(1, 1), SIM_SAMPLE_CORNER);
    o.setOptionI("voxelsample", 5);
    EXPECT_EQ(m->getVoxelSample(0, 1), SIM_SAMPLE_CENTER);
    // The option returns to the sample the grids were built with before they are filled and saved.
    o.setOptionI("voxelsample", 1);

    for (int i = 0; i < 9; ++i)
        fillWave(*m->getField(i / 3, i % 3), float(i));
    const std::string bytes = packet(*m);
    SIM_MatrixField *n = make<SIM_MatrixField>("SIM_MatrixField");
    ASSERT_TRUE(load(*n, bytes));
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(simSameBits(*n->getField(i / 3, i % 3)->field(),
                                *m->getField(i / 3, i % 3)->field()));
    EXPECT_EQ(packet(*n), bytes);

    // Without the channel of (0, 1) the load stops there.
    std::string damaged = bytes;
    const size_t at = damaged.find("matx01field");
    ASSERT_NE(at, std::string::npos);
    // The name becomes "matx91field" at the same length, so the channels after it are intact and
    // yet must not be loaded.
    damaged[at + 4] = '9';
    SIM_MatrixField *d = make<SIM_MatrixField>("SIM_MatrixField");
    EXPECT_FALSE(load(*d, damaged));
    EXPECT_TRUE(simSameBits(*d->getField(0, 0)->field(), *m->getField(0, 0)->field()));
    // The wave is missing from each entry after (0, 0), which shows that the load ended at the
    // first channel it could not find.
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ((*d->getField(i / 3, i % 3)->field())(2, 3, 4), 0.0f) << i;
}
