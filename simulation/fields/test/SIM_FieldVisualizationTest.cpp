/*
 * Builds guide geometry for field and particle data and checks the primitives, points and colours
 * that come out. A typical test makes the data, sets its layout, fills the voxels, attaches a
 * visualisation with a set of options, builds the guide into a new detail and locks that detail to
 * read it. The layout has to come before the fill, since changing it refills the voxels. Expected
 * colours come from the same UT_Color functions, so the tests check which ramp and parameter are
 * used and not the colour tables. The last test needs no data and compares the parameter
 * descriptions with a table.
 */
#include "SIM_FieldDataTestUtil.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimParticle.h"
#include "GEO_PrimSphere.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "PRM_ChoiceList.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_IndexField.h"
#include "SIM_IndexFieldVisualization.h"
#include "SIM_MatrixField.h"
#include "SIM_MatrixFieldVisualization.h"
#include "SIM_Object.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_ScalarField.h"
#include "SIM_ScalarFieldVisualization.h"
#include "SIM_VectorField.h"
#include "UT_BoundingBox.h"
#include "UT_Color.h"
#include "UT_Interrupt.h"
#include "UT_Vector2.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

class SIM_FieldVisualizationTest : public SIM_FieldDataTest
{
protected:
    // The visualisation of the type under the parent, with its options.
    SIM_Data *visualization(SIM_Data &parent, const char *type, const SIM_Options &opts)
    {
        // A test may pass the same parent several times with changed options; setParameters then
        // applies the new set before the next guide is built.
        SIM_Data *vis = parent.getOrCreateAlternateRepresentation("Visualization", type);
        // The ASSERT macros can only be used in functions returning void, so this records the
        // failure and the null check below keeps setParameters from being called without an
        // object.
        EXPECT_TRUE(vis) << type;
        if (vis)
            vis->setParameters(opts);
        return vis;
    }
    // Builds the guide of the data into a new detail.
    GU_DetailHandle guide(const SIM_Data &vis)
    {
        // The root object is made at the first guide and shared by later ones in the same test;
        // each test has its own fixture object and so starts with null.
        if (!myRoot)
            myRoot = engine().addSimulationObject(false);
        GU_DetailHandle gdh;
        // The true hands the new detail over to the handle, which is why nothing here deletes it.
        gdh.allocateAndSet(new GU_Detail(), true);
        EXPECT_TRUE(vis.buildGuideGeometry(*myRoot, gdh, nullptr, 0));
        return gdh;
    }
    static void layout(SIM_OptionsUser &f, const UT_Vector3 &div, const UT_Vector3 &size,
                       const UT_Vector3 &t)
    {
        // Uniform voxels go off first so that div is taken per axis, and div is set last, once
        // size and centre are in place. Fill the field after this call, not before.
        SIM_Options &o = f.getOptions();
        o.setOptionI("uniformvoxels", 0);
        o.setOptionV3("size", size);
        o.setOptionV3("t", t);
        o.setOptionV3("div", div);
    }
    // Takes a non-const detail because the attribute handle is bound to it, so callers hold a
    // write lock.
    static UT_Vector3 pointColor(GU_Detail *gdp, int i)
    {
        GEO_AttributeHandle cd = gdp->getPointAttribute("Cd");
        cd.setElement(gdp->points()(i));
        return cd.getV3();
    }
    static UT_Vector3 ramp(UT_ColorRamp r, float t)
    {
        float x, y, z;
        UT_Color::getRampColor(r, t).getRGB(&x, &y, &z);
        return UT_Vector3(x, y, z);
    }

    // Created by the engine in guide(); the fixture never deletes it.
    SIM_Object *myRoot = nullptr;
};

// Hash ticks along the three edges from the minimum corner: k = 1 .. n-1,
// factor 0.2, 0.8 at multiples of 10 and 3.2 at multiples of 100.
TEST_F(SIM_FieldVisualizationTest, BoundingBoxHashTicks)
{
    // One axis with n divisions gives n - 1 ticks, or none for 0 and 1. The long and huge ticks
    // are included in the count of all ticks.
    struct Case
    {
        int div[3];
        int ticks[3];
        int longTicks[3];  // factor 0.8
        int hugeTicks[3];  // factor 3.2
    };
    // For 250 divisions k runs from 1 to 249: 24 of these are multiples of 10, of which 100 and
    // 200 are huge, leaving 22 long ones. For 10 and 100 divisions the last multiple is the far
    // corner itself and gets no tick, hence 0 long ticks and 0 huge ones.
    const Case cases[] = {
        {{1, 10, 100}, {0, 9, 99}, {0, 0, 9}, {0, 0, 0}},
        {{250, 0, 2}, {249, 0, 1}, {22, 0, 0}, {2, 0, 0}},
    };
    const UT_BoundingBox box(0, 0, 0, 2, 2, 2);
    for (const Case &c : cases)
    {
        GU_Detail gdp;
        // The colour attribute has to exist before the guide is drawn, since its offset is passed
        // in and read back from each primitive below.
        const int cd = gdp.addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        SIM_ScalarFieldVisualization::createBoundingBoxGuide(&gdp, box, c.div[0], c.div[1],
                                                             c.div[2], UT_Vector3(1, 0, 0), cd,
                                                             -1);
        int ticks[3] = {0, 0, 0}, longTicks[3] = {0, 0, 0}, hugeTicks[3] = {0, 0, 0};
        // The box itself takes 12 edges, which share the 8 corner points numbered 0 to 7.
        ASSERT_GE(gdp.getNumPrimitives(), 12);
        for (int i = 0; i < gdp.getNumPrimitives(); ++i)
        {
            const GEO_Primitive *prim = gdp.primitives()(i);
            ASSERT_EQ(prim->getVertexCount(), 2);
            const float *clr = prim->castAttribData<float>(cd);
            EXPECT_EQ(UT_Vector3(clr[0], clr[1], clr[2]), UT_Vector3(1, 0, 0));
            const UT_Vector4 a = prim->getVertex(0).getPt()->getPos();
            const UT_Vector4 b = prim->getVertex(1).getPt()->getPos();
            // Ticks have points of their own; they start on an edge from
            // the minimum corner and run across the other two axes.
            if (prim->getVertex(0).getPt()->getNum() < 8)
                continue;
            // The tick does not move along its own edge, so the axis on which both ends agree
            // names that edge. The comparison can be exact because nothing is added on that axis.
            int e = -1;
            for (int ax = 0; ax < 3; ++ax)
                if (b[ax] == a[ax])
                    e = ax;
            ASSERT_GE(e, 0);
            ++ticks[e];
            // The tick vector is the voxel step with its own axis zeroed.
            const int o = (e + 1) % 3;
            // An axis with zero divisions counts as one step of the whole box size, 2. For a tick
            // on the z edge with 250 divisions in x the step is 2 / 250 = 0.008, so a short tick
            // reaches 0.0016 along x.
            const float step = c.div[o] ? 2.0f / c.div[o] : 2.0f;
            const float factor = (b[o] - a[o]) / step;
            if (std::fabs(factor - 0.8f) < 1e-4f)
                ++longTicks[e];
            else if (std::fabs(factor - 3.2f) < 1e-4f)
                ++hugeTicks[e];
            else
                EXPECT_NEAR(factor, 0.2f, 1e-4f);
        }
        for (int ax = 0; ax < 3; ++ax)
        {
            EXPECT_EQ(ticks[ax], c.ticks[ax]) << ax;
            EXPECT_EQ(longTicks[ax], c.longTicks[ax]) << ax;
            EXPECT_EQ(hugeTicks[ax], c.hugeTicks[ax]) << ax;
        }
        // The second case gives 12 + 249 + 0 + 1 = 262 primitives, so nothing besides edges and
        // ticks is drawn.
        EXPECT_EQ(gdp.getNumPrimitives(), 12 + c.ticks[0] + c.ticks[1] + c.ticks[2]);
    }
}

// A uniform flow along x, voxel size 0.6 (steps of 0.3) and length 1.
TEST_F(SIM_FieldVisualizationTest, StreamersOfUniformFlow)
{
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    // The centre at x = 1.5 with size 3 makes the box run from 0 to 3 in x, so the seed plane at x
    // = 0 lies on its lower face and the streamers have room to run.
    layout(*v, UT_Vector3(5, 5, 5), UT_Vector3(3, 3, 3), UT_Vector3(1.5f, 0, 0));
    ASSERT_NEAR(v->getVoxelSize(0).x(), 0.6f, 1e-6f);
    v->getField(0)->fieldNC()->constant(1.0f);
    v->getField(1)->fieldNC()->constant(0.0f);
    v->getField(2)->fieldNC()->constant(0.0f);
    SIM_Options o;
    o.setOptionB("guideusestreamers", true);
    o.setOptionI("guideplane", 1);
    o.setOptionV3("guideplanepos", UT_Vector3(0, 0, 0));
    o.setOptionF("guidestreamerlen", 1.0);
    o.setOptionI("guidevistype", 1);
    // Mode 2 is the grayscale ramp, which is why the expected colours use UT_COLORRAMP_MONO.
    o.setOptionI("guidevismode", 2);
    GU_DetailHandle gdh = guide(*visualization(*v, "SIM_VectorFieldVisualization", o));
    GU_Detail *gdp = gdh.writeLock();
    // One streamer per seed of the 5 x 5 divisions on the YZ plane.
    ASSERT_EQ(gdp->getNumPrimitives(), 25);
    // The positions advance by half a voxel. The length is tested only between steps, so the last
    // one overshoots the requested 1 and ends at 1.2.
    const float xs[] = {0, 0.3f, 0.6f, 0.9f, 1.2f};
    // The ramp parameter is the share of the length still left: 1, 0.7, 0.4, 0.1, and then -0.2
    // clamped to 0.
    const float ts[] = {1, 0.7f, 0.4f, 0.1f, 0};
    for (int p = 0; p < 25; ++p)
    {
        const GEO_Primitive *prim = gdp->primitives()(p);
        ASSERT_EQ(prim->getVertexCount(), 5);
        for (int k = 0; k < 5; ++k)
        {
            const GEO_Point *pt = prim->getVertex(k).getPt();
            EXPECT_NEAR(pt->getPos().x(), xs[k], 1e-5f);
            const UT_Vector3 want = ramp(UT_COLORRAMP_MONO, ts[k]);
            GEO_AttributeHandle cd = gdp->getPointAttribute("Cd");
            cd.setElement(pt);
            EXPECT_NEAR(cd.getF(0), want.x(), 1e-5f);
        }
    }
    gdh.unlock(gdp);

    // A minimum speed above every speed draws nothing.
    o.setOptionF("guidestreamerminspeed", 2.0);
    // The flow has speed 1 and the minimum is 2, so seeds exist but no streamer may start.
    SIM_VectorField *w = make<SIM_VectorField>("SIM_VectorField");
    w->getField(0)->fieldNC()->constant(1.0f);
    GU_DetailHandle none = guide(*visualization(*w, "SIM_VectorFieldVisualization", o));
    EXPECT_EQ(none.readLock()->getNumPrimitives(), 0);
}

// A closed vortex with a huge or NaN length used to trace for ever.
TEST_F(SIM_FieldVisualizationTest, StreamersStopInClosedLoopsAndOnInterrupt)
{
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    // The voxels are cubes of side 0.25 in a box centred on the origin, around which the flow
    // turns.
    layout(*v, UT_Vector3(8, 8, 1), UT_Vector3(2, 2, 0.25f), UT_Vector3(0, 0, 0));
    for (int axis = 0; axis < 2; ++axis)
    {
        UT_VoxelArrayF *a = v->getField(axis)->fieldNC();
        for (int z = 0; z < a->getZRes(); ++z)
            for (int y = 0; y < a->getYRes(); ++y)
                for (int x = 0; x < a->getXRes(); ++x)
                {
                    UT_Vector3 p;
                    // Each component has its own sample positions, so the position is asked for
                    // per axis. The velocity (-y, x, 0) runs in circles and never leaves the box
                    // near the centre.
                    v->indexToPos(axis, x, y, z, p);
                    a->setValue(x, y, z, axis == 0 ? -p.y() : p.x());
                }
    }
    v->getField(2)->fieldNC()->constant(0.0f);
    SIM_Options o;
    o.setOptionB("guideusestreamers", true);
    o.setOptionI("guideplane", 0);
    o.setOptionB("guideoverridediv", true);
    // Two by two seeds keep the guide to four streamers, the 4 in the point limit below.
    o.setOptionV3("guidediv", UT_Vector3(2, 2, 1));
    // Taking a small step from 1e30 leaves it unchanged in floating point, and comparisons with
    // NaN are false, so a countdown of the length cannot end either trace.
    const double lengths[] = {1e30, std::nan("")};
    for (double len : lengths)
    {
        o.setOptionF("guidestreamerlen", len);
        GU_DetailHandle gdh = guide(*visualization(*v, "SIM_VectorFieldVisualization", o));
        const GU_Detail *gdp = gdh.readLock();
        // An empty guide would also meet the upper limit, so something must have been drawn.
        EXPECT_GT(gdp->getNumPrimitives(), 0);
        // Bounded by the grid: 64 steps per cell of x + y + z resolution
        // (at least 1024) per streamer.
        EXPECT_LE(gdp->getNumPoints(), 4 * 1025);
        gdh.unlock(gdp);
    }
    o.setOptionF("guidestreamerlen", 1e30);
    // The request is raised before the build starts, so the tracing meets it on its way. It is
    // global state and is cleared straight afterwards, or later tests would be interrupted as
    // well.
    UTgetInterrupt()->requestInterrupt();
    GU_DetailHandle gdh = guide(*visualization(*v, "SIM_VectorFieldVisualization", o));
    UTgetInterrupt()->clearInterrupt();
    // Some points may be made before the interrupt is noticed, so the test asks for few and not
    // for none.
    EXPECT_LT(gdh.readLock()->getNumPoints(), 130);
}

TEST_F(SIM_FieldVisualizationTest, ArrowsWithAndWithoutBarbs)
{
    SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
    v->getField(0)->fieldNC()->constant(2.0f);
    v->getField(1)->fieldNC()->constant(0.0f);
    v->getField(2)->fieldNC()->constant(0.0f);
    SIM_Options o;
    o.setOptionB("guideoverridediv", true);
    // The override replaces the field's own divisions for the seeds: 2 x 3 x 1 gives 6 arrows.
    o.setOptionV3("guidediv", UT_Vector3(2, 3, 1));
    for (bool barbs : {false, true})
    {
        o.setOptionB("guidebarbs", barbs);
        GU_DetailHandle gdh = guide(*visualization(*v, "SIM_VectorFieldVisualization", o));
        const GU_Detail *gdp = gdh.readLock();
        // The count is the same with barbs, because the barb is a third vertex on the same line
        // and not a primitive of its own.
        ASSERT_EQ(gdp->getNumPrimitives(), 6);
        const GEO_Primitive *prim = gdp->primitives()(0);
        ASSERT_EQ(prim->getVertexCount(), barbs ? 3 : 2);
        // An arrow is the velocity scaled by the voxel diameter, here speed 2 along x.
        const float len = 2.0f * v->getVoxelDiameter(0);
        const UT_Vector4 p0 = prim->getVertex(0).getPt()->getPos();
        const UT_Vector4 p1 = prim->getVertex(1).getPt()->getPos();
        EXPECT_NEAR(p1.x() - p0.x(), len, 1e-5f);
        if (barbs)
        {
            const UT_Vector4 p2 = prim->getVertex(2).getPt()->getPos();
            // The barb ends a tenth of the length behind the tip and half as far to the side.
            EXPECT_NEAR(p1.x() - p2.x(), 0.1f * len, 1e-5f);
            // The side distance is measured across y and z together, so the test does not depend
            // on which way the barb points.
            const float side = std::hypot(p2.y() - p1.y(), p2.z() - p1.z());
            EXPECT_NEAR(side, 0.05f * len, 1e-5f);
        }
        gdh.unlock(gdp);
    }
}

// Plane slices: equal range ends used to divide by zero; a plane number
// outside the menu is clamped to the nearest plane.
TEST_F(SIM_FieldVisualizationTest, ScalarPlaneRangeAndPlaneClamp)
{
    SIM_ScalarField *f = make<SIM_ScalarField>("SIM_ScalarField");
    // Unit voxels around the origin put the x centres at -1.5, -0.5, 0.5 and 1.5. The voxels with
    // x < 2 are then those at negative positions, which the colour check below relies on.
    layout(*f, UT_Vector3(4, 2, 3), UT_Vector3(4, 2, 3), UT_Vector3(0, 0, 0));
    UT_VoxelArrayF *a = f->getField()->fieldNC();
    for (int z = 0; z < a->getZRes(); ++z)
        for (int y = 0; y < a->getYRes(); ++y)
            for (int x = 0; x < a->getXRes(); ++x)
                a->setValue(x, y, z, x < 2 ? 0.0f : 1.0f);
    SIM_Options o;
    o.setOptionB("guideuseplane", true);
    o.setOptionI("guidevismode", 2);
    // With both ends at 0.5 the range has no width. A value below it must map to 0 and one above
    // it to 1, like a step.
    o.setOptionV2("guiderange", UT_Vector2(0.5f, 0.5f));
    o.setOptionV3("guideplanepos", UT_Vector3(0, 0.25f, 0));
    // Plane 2 is the last one in the menu, so 7 has to give the same slice.
    for (int plane : {2, 7})
    {
        o.setOptionI("guideplane", plane);
        GU_DetailHandle gdh = guide(*visualization(*f, "SIM_ScalarFieldVisualization", o));
        GU_Detail *gdp = gdh.writeLock();
        // ZX: rows along z, columns along x, y fixed at the plane position.
        ASSERT_EQ(gdp->getNumPrimitives(), 1);
        // The slice is one mesh with a point per voxel: 3 rows along z times 4 columns along x.
        EXPECT_EQ(gdp->getNumPoints(), 3 * 4);
        for (int i = 0; i < gdp->getNumPoints(); ++i)
        {
            const UT_Vector4 p = gdp->points()(i)->getPos();
            EXPECT_EQ(p.y(), 0.25f);
            const UT_Vector3 c = pointColor(gdp, i);
            // The two ends of the ramp are hit exactly, so no tolerance is needed.
            EXPECT_EQ(c, ramp(UT_COLORRAMP_MONO, p.x() > 0 ? 1.0f : 0.0f)) << p.x();
        }
        gdh.unlock(gdp);
    }
}

TEST_F(SIM_FieldVisualizationTest, ScalarIsoSurfaceAndSmoke)
{
    SIM_ScalarField *f = make<SIM_ScalarField>("SIM_ScalarField");
    // Zero everywhere with iso 0.5: the surface hugs the field's box.
    SIM_Options o;
    // The field value 0 is below the iso value everywhere, so the whole box counts as inside and
    // the surface closes at its border.
    o.setOptionF("guideiso", 0.5);
    o.setOptionV3("color", UT_Vector3(0, 1, 0));
    GU_DetailHandle gdh = guide(*visualization(*f, "SIM_ScalarFieldVisualization", o));
    GU_Detail *gdp = gdh.writeLock();
    ASSERT_GT(gdp->getNumPrimitives(), 0);
    UT_BoundingBox box;
    gdp->getBBox(&box);
    // The surface may lie slightly off the border, so the size is held between 0.95 and 1.15
    // around the box size of 1.
    EXPECT_NEAR(box.sizeX(), 1.0f, 0.15f);
    EXPECT_GT(box.sizeX(), 0.95f);
    const int cd = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    ASSERT_GE(cd, 0);
    // The surface carries its colour on the primitives, not on the points.
    const float *c = gdp->primitives()(0)->castAttribData<float>(cd);
    EXPECT_EQ(UT_Vector3(c[0], c[1], c[2]), UT_Vector3(0, 1, 0));
    gdh.unlock(gdp);
    // Inverted, the inside is empty: no surface.
    o.setOptionB("guideinvert", true);
    GU_DetailHandle inv = guide(*visualization(*f, "SIM_ScalarFieldVisualization", o));
    EXPECT_EQ(inv.readLock()->getNumPrimitives(), 0);

    o.setOptionB("usesmoke", true);
    o.setOptionB("usebox", true);
    GU_DetailHandle smoke = guide(*visualization(*f, "SIM_ScalarFieldVisualization", o));
    // Smoke adds one primitive and the box 12 edges. The invert option is still set, so the iso
    // surface adds nothing to the count.
    EXPECT_EQ(smoke.readLock()->getNumPrimitives(), 1 + 12);
}

// The sphere radius and sprite scale of a point: pscale times "scale".
TEST_F(SIM_FieldVisualizationTest, ParticleSizesFollowPscale)
{
    struct Case
    {
        bool pscale;
        float value;
        float scale;
        float radius;
    };
    // The radius is pscale times scale, with 1 standing in for a missing pscale: 0.5 * 2 = 1 and 2
    // * 0.25 = 0.5.
    const Case cases[] = {{false, 0, 1, 1}, {false, 0, 3, 3}, {true, 0.5f, 2, 1}, {true, 2, 0.25f, 0.5f}};
    for (const Case &c : cases)
    {
        SIM_GeometryCopy *g = make<SIM_GeometryCopy>("SIM_GeometryCopy");
        GU_Detail *src = new GU_Detail();
        // A negative offset means the source has no pscale attribute, and the loop below then
        // writes none.
        int off = -1;
        if (c.pscale)
        {
            const float one = 1.0f;
            // The 4 is the size of one float in bytes, and 1 is the value a new point starts with.
            off = src->pointAttribs().append("pscale", 4, GB_ATTRIB_FLOAT, &one);
        }
        for (int i = 0; i < 3; ++i)
        {
            // The points are added after the attribute, so each has storage for it when the value
            // is written.
            GEO_Point *pt = src->insertPoint();
            pt->setPos(UT_Vector3((float)i, 1, 2));
            if (off >= 0)
                *pt->castAttribData<float>(off) = c.value;
        }
        GU_DetailHandle sh;
        sh.allocateAndSet(src, true);
        g->setOwnGeometry(sh);
        SIM_Options o;
        o.setOptionF("scale", c.scale);
        o.setOptionV3("color", UT_Vector3(0.5f, 0.25f, 1));
        // Type 0 draws a sphere for each point and type 1 a single particle primitive that holds
        // all of them.
        for (int vis : {0, 1})
        {
            o.setOptionI("visprim", vis);
            GU_DetailHandle gdh =
                guide(*visualization(*g, "SIM_ParticleFieldVisualization", o));
            GU_Detail *gdp = gdh.writeLock();
            if (vis == 0)
            {
                ASSERT_EQ(gdp->getNumPrimitives(), 3);
                const GEO_PrimSphere *s =
                    static_cast<const GEO_PrimSphere *>(gdp->primitives()(2));
                // The sphere's transform is a plain scale, so its diagonal entries equal the
                // radius.
                EXPECT_NEAR(s->getTransform()(0, 0), c.radius, 1e-6f);
                EXPECT_NEAR(s->getTransform()(2, 2), c.radius, 1e-6f);
            }
            else
            {
                ASSERT_EQ(gdp->getNumPrimitives(), 1);
                const GEO_PrimParticle *part =
                    static_cast<const GEO_PrimParticle *>(gdp->primitives()(0));
                ASSERT_EQ(part->getNumParticles(), 3);
                GEO_AttributeHandle ss = gdp->getPointAttribute("spritescale");
                ss.setElement(gdp->points()(1));
                // A sprite is sized by its full width, so the scale is twice the radius: 2 for
                // radius 1.
                EXPECT_EQ(ss.getV3(), UT_Vector3(2 * c.radius, 2 * c.radius, 2 * c.radius));
                // The sprites stay at the source positions; the last 1 is the homogeneous
                // coordinate.
                EXPECT_EQ(gdp->points()(1)->getPos(), UT_Vector4(1, 1, 2, 1));
            }
            for (int i = 0; i < gdp->getNumPoints(); ++i)
                EXPECT_EQ(pointColor(gdp, i), UT_Vector3(0.5f, 0.25f, 1));
            gdh.unlock(gdp);
        }
    }
}

// Unique colours: each index keeps one colour, in every build.
TEST_F(SIM_FieldVisualizationTest, IndexPlaneColoursAndHull)
{
    SIM_IndexField *f = make<SIM_IndexField>("SIM_IndexField");
    // The box runs from -2 to 2 in x and y with unit voxels, so position (0.5, 0.5) falls in voxel
    // (2, 2).
    layout(*f, UT_Vector3(4, 4, 1), UT_Vector3(4, 4, 1), UT_Vector3(0, 0, 0));
    UT_VoxelArrayI *a = f->getField()->fieldNC();
    // The pattern repeats -1, 0, 1 along the diagonals, so a negative index takes part as well.
    for (int y = 0; y < a->getYRes(); ++y)
        for (int x = 0; x < a->getXRes(); ++x)
            a->setValue(x, y, 0, (x + y) % 3 - 1);
    SIM_Options o;
    o.setOptionB("guideuseplane", true);
    // Mode 4 is the unique colour entry, which only the index kind has among the described menus.
    o.setOptionI("guidevismode", 4);
    ASSERT_EQ(a->getXRes(), 4);
    // Voxel (2, 2) holds 4 % 3 - 1 = 0 and its neighbour (3, 2) holds 5 % 3 - 1 = 1. The loop
    // below finds each point's index by position, so this lookup has to be right first.
    ASSERT_EQ(f->getValue(UT_Vector3(0.5f, 0.5f, 0)), 0);
    ASSERT_EQ(f->getValue(UT_Vector3(1.5f, 0.5f, 0)), 1);
    // Kept outside the build loop so that the second build is compared with the colours of the
    // first.
    std::map<int64, UT_Vector3> colours;
    for (int build = 0; build < 2; ++build)
    {
        GU_DetailHandle gdh = guide(*visualization(*f, "SIM_IndexFieldVisualization", o));
        GU_Detail *gdp = gdh.writeLock();
        ASSERT_EQ(gdp->getNumPoints(), 16);
        for (int i = 0; i < 16; ++i)
        {
            const UT_Vector4 p = gdp->points()(i)->getPos();
            const int64 v = f->getValue(UT_Vector3(p.x(), p.y(), p.z()));
            float r, g, b;
            UT_Color::getUniqueColor(v).getRGB(&r, &g, &b);
            EXPECT_EQ(pointColor(gdp, i), UT_Vector3(r, g, b));
            // The first point with an index records its colour, and later points with that index
            // must agree.
            if (!colours.count(v))
                colours[v] = pointColor(gdp, i);
            EXPECT_EQ(colours[v], pointColor(gdp, i));
        }
        gdh.unlock(gdp);
    }
    // All three indices must have been seen; otherwise the lookups on the next line would insert
    // zero colours and compare those.
    EXPECT_EQ(colours.size(), 3u);
    EXPECT_NE(colours[-1], colours[0]);

    // Hulls: an index held nowhere gives no surface; -1 (a negative
    // option) is found.
    SIM_Options h;
    h.setOptionB("guideuseplane", false);
    // Index 7 is not among -1, 0 and 1, so there is no region to wrap.
    h.setOptionI("guideindex", 7);
    EXPECT_EQ(guide(*visualization(*f, "SIM_IndexFieldVisualization", h)).readLock()
                  ->getNumPrimitives(),
              0);
    h.setOptionI("guideindex", -1);
    EXPECT_GT(guide(*visualization(*f, "SIM_IndexFieldVisualization", h)).readLock()
                  ->getNumPrimitives(),
              0);
}

TEST_F(SIM_FieldVisualizationTest, MatrixNormPlaneAndSmokeColours)
{
    SIM_MatrixField *m = make<SIM_MatrixField>("SIM_MatrixField");
    // The identity has three ones, so the root of the summed squares is sqrt(3) in each voxel.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m->getField(r, c)->fieldNC()->constant(r == c ? 1.0f : 0.0f);
    SIM_Options o;
    o.setOptionB("guideuseplane", true);
    o.setOptionI("guidevismode", 2);
    o.setOptionV2("guiderange", UT_Vector2(0, 4));
    {
        // Identity everywhere: the norm is sqrt(3), ramp parameter sqrt(3)/4.
        GU_DetailHandle gdh = guide(*visualization(*m, "SIM_MatrixFieldVisualization", o));
        GU_Detail *gdp = gdh.writeLock();
        // The plane has one point per voxel of the default 10 x 10 slice.
        ASSERT_EQ(gdp->getNumPoints(), 100);
        // The range 0 to 4 maps the norm to 1.732 / 4, about 0.433, well inside the ramp, so a
        // clamped value would not pass.
        const float t = std::sqrt(3.0f) / 4;
        EXPECT_NEAR(pointColor(gdp, 37).x(), ramp(UT_COLORRAMP_MONO, t).x(), 1e-5f);
        gdh.unlock(gdp);
    }
    SIM_Options s;
    s.setOptionB("guideusesmoke", true);
    s.setOptionB("guideuseplane", false);
    SIM_MatrixField *n = make<SIM_MatrixField>("SIM_MatrixField");
    GU_DetailHandle gdh = guide(*visualization(*n, "SIM_MatrixFieldVisualization", s));
    GU_Detail *gdp = gdh.writeLock();
    // Each matrix entry is drawn as its own smoke primitive in row order, so primitive 3 * r + c
    // belongs to entry (r, c).
    ASSERT_EQ(gdp->getNumPrimitives(), 9);
    const int cd = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    const float *c4 = gdp->primitives()(4)->castAttribData<float>(cd);
    const float *c5 = gdp->primitives()(5)->castAttribData<float>(cd);
    // Primitive 4 is entry (1, 1) and has the pure y colour. Primitive 5 is entry (1, 2) and has
    // the mean of the y and z colours.
    EXPECT_EQ(UT_Vector3(c4[0], c4[1], c4[2]), UT_Vector3(0, 1, 0));
    EXPECT_EQ(UT_Vector3(c5[0], c5[1], c5[2]), UT_Vector3(0, 0.5f, 0.5f));
    gdh.unlock(gdp);
}

// The node of each field visualisation and its guide parameters in order,
// with their labels and defaults.  The box and smoke toggles carry the
// "guide" prefix only on the matrix kind; the index kind has an integer
// index in place of the iso offset, no smoke, and starts at "unique".
TEST(SIM_FieldVisualizationDescription, GuideParametersInOrder)
{
    // The label and defaults of one parameter, one default for each component. The kinds share
    // this table, so a parameter must look the same wherever it appears.
    struct Parm
    {
        const char *label;
        std::vector<double> defaults;
    };
    const std::map<std::string, Parm> parms = {
        {"showguide", {"Show Guide Geometry", {0}}},
        {"color", {"Color", {1, 1, 1}}},
        {"usebox", {"Bounding Box", {0}}},
        {"guideusebox", {"Bounding Box", {0}}},
        {"useboxhash", {"Bounding Box Hash", {0}}},
        {"guideuseboxhash", {"Bounding Box Hash", {0}}},
        {"guideiso", {"Iso Offset", {0}}},
        {"guideindex", {"Index To Visualize", {0}}},
        {"guideinvert", {"Invert Iso", {0}}},
        {"usesmoke", {"Use Smoke", {0}}},
        {"guideusesmoke", {"Use Smoke", {0}}},
        {"guideuseplane", {"Use Plane", {0}}},
        {"guideplane", {"Plane Orientation", {0}}},
        {"guideplanepos", {"Plane Position", {0, 0, 0}}},
        {"guidevismode", {"Visualization Mode", {0}}},
        {"guiderange", {"Guide Range", {0, 1}}}};
    // What one visualisation type should describe: its names, the ordered guide parameters, the
    // default mode and the mode menu.
    struct Kind
    {
        const SIM_DopDescription *description;
        const char *dopname;
        const char *english;
        const char *datatype;
        std::vector<std::string> names;
        double mode;
        std::vector<std::string> modes;
    };
    // Menu entries are written as token:label so that both parts and their order are compared in
    // one go. The position in the list is the mode number.
    const std::vector<std::string> ramps = {"false:Infra-Red", "pink:White to Red",
                                            "mono:Grayscale", "blackbody:Black Body"};
    std::vector<std::string> unique = ramps;
    unique.push_back("unique:Unique Color");
    const Kind kinds[] = {
        {SIM_ScalarFieldVisualization::getScalarFieldVisualizationDopDescription(),
         "scalarfieldvisualization", "ScalarFieldVisualization", "SIM_ScalarFieldVisualization",
         {"showguide", "color", "usebox", "useboxhash", "guideiso", "guideinvert", "usesmoke",
          "guideuseplane", "guideplane", "guideplanepos", "guidevismode", "guiderange"},
         0, ramps},
        {SIM_MatrixFieldVisualization::getMatrixFieldVisualizationDopDescription(),
         "matrixfieldvisualization", "MatrixFieldVisualization", "SIM_MatrixFieldVisualization",
         {"showguide", "color", "guideusebox", "guideuseboxhash", "guideiso", "guideusesmoke",
          "guideuseplane", "guideplane", "guideplanepos", "guidevismode", "guiderange"},
         0, ramps},
        {SIM_IndexFieldVisualization::getIndexFieldVisualizationDopDescription(),
         "indexfieldvisualization", "IndexFieldVisualization", "SIM_IndexFieldVisualization",
         {"showguide", "color", "usebox", "useboxhash", "guideindex", "guideinvert",
          "guideuseplane", "guideplane", "guideplanepos", "guidevismode", "guiderange"},
         4, unique},
    };
    for (const Kind &k : kinds)
    {
        SCOPED_TRACE(k.dopname);
        ASSERT_TRUE(k.description);
        EXPECT_STREQ(k.description->getDopName(), k.dopname);
        EXPECT_STREQ(k.description->getDopEnglish(), k.english);
        EXPECT_STREQ(k.description->getDataName(), "Visualization");
        EXPECT_STREQ(k.description->getDataTypeName(), k.datatype);
        // There are no ordinary parameters; all of them belong to the guide list read next.
        EXPECT_EQ(PRM_Template::countTemplates(k.description->getTemplates()), 0);
        const PRM_Template *t = k.description->getGuideTemplates();
        // This must hold before the loop, which indexes the template array by the expected names.
        ASSERT_EQ(PRM_Template::countTemplates(t), (int)k.names.size());
        for (size_t i = 0; i < k.names.size(); ++i)
        {
            SCOPED_TRACE(k.names[i]);
            // A copy, because the mode default differs by kind (0 or 4) and is replaced here while
            // the shared table stays as it is.
            Parm p = parms.at(k.names[i]);
            if (k.names[i] == "guidevismode")
                p.defaults[0] = k.mode;
            EXPECT_EQ(t[i].getToken(), k.names[i]);
            EXPECT_STREQ(t[i].getLabel(), p.label);
            // The sizes have to agree before the defaults are read component by component.
            ASSERT_EQ(t[i].getVectorSize(), (int)p.defaults.size());
            for (size_t c = 0; c < p.defaults.size(); ++c)
                EXPECT_EQ(t[i].getDefaultFloat((int)c), p.defaults[c]);
        }
        // Types, ranges and menus that the table names.
        const int mode = PRM_Template::findTemplateIndex(t, "guidevismode");
        ASSERT_GE(mode, 0);
        std::vector<std::string> items;
        // The item array has no count and ends with a marker entry.
        for (const PRM_Name *n = t[mode].getChoiceListPtr()->getItems(); !n->isListEnd(); ++n)
            items.push_back(std::string(n->getToken()) + ":" + n->getLabel());
        EXPECT_EQ(items, k.modes);
        // Comparing addresses makes sure the shared plane menu itself is used and not a copy with
        // the same entries.
        EXPECT_EQ(t[PRM_Template::findTemplateIndex(t, "guideplane")].getChoiceListPtr(),
                  &PRMplaneMenu);
        EXPECT_EQ(t[PRM_Template::findTemplateIndex(t, "color")].getRangePtr(), &PRMunitRange);
        for (int i = 0; i < PRM_Template::countTemplates(t); ++i)
        {
            const std::string name = t[i].getToken();
            // In these lists each name containing "use" is a toggle; showguide and guideinvert are
            // the two toggles without it.
            const bool toggle = name == "showguide" || name.find("use") != std::string::npos ||
                                name == "guideinvert";
            EXPECT_EQ(t[i].getType().isToggle(), toggle) << name;
        }
        const int iso = PRM_Template::findTemplateIndex(t, "guideiso");
        // The index kind has no iso offset and the search then gives a negative index, so the
        // checks are skipped for it.
        if (iso >= 0)
        {
            EXPECT_TRUE(t[iso].getType().isFloatType());
            EXPECT_FALSE(t[iso].getType().isIntegerType());
            EXPECT_EQ(t[iso].getRangePtr(), &PRMscaleRange);
        }
        const int index = PRM_Template::findTemplateIndex(t, "guideindex");
        // Only the index kind has this parameter. It must be an integer, since it is matched
        // against whole voxel values.
        if (index >= 0)
        {
            EXPECT_TRUE(t[index].getType().isIntegerType());
        }
    }
}
