/*
 * Checks a magnet force that pushes along the gradient of a metaball field with the strength of
 * the field value. The helpers build a detail with a metaball, attach it as "Geometry" and
 * optionally move it with "Position"; the tests then query the force or build the guide. Other
 * cases cover geometry without metaballs, totals over a circle and a sphere, and the heap after
 * many evaluations.
 */
#include "ForceTestUtil.h"
#include "SimDataTest.h"

#include "GEO_PrimMetaBall.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_PrimMetaBall.h"
#include "SIM_Force.h"
#include "SIM_ForceMagnet.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_PositionSimple.h"

#include <malloc.h>

#include <cmath>

namespace
{
struct MagnetGuide : SIM_ForceMagnet
{
    static void build(const SIM_ForceMagnet &force, const SIM_RootData &root,
                      const GU_DetailHandle &gdh, UT_DMatrix4 &xform)
    {
        // The guide options stay empty. The scale that shows up in the guide comes from the
        // magnet's own options, and the position from its sub-data.
        const SIM_Options none;
        (force.*(&MagnetGuide::buildGuideGeometrySubclass))(root, none, gdh, &xform, 0);
    }
};
} // namespace

// Quartic metaballs of radius 1: field weight (1 - r^2)^2, so at r = 0.5 the
// value is 0.5625 times the weight and the gradient points to the centre.
class SIM_ForceMagnetTest : public SimDataTest
{
protected:
    SIM_ForceMagnetTest()
    {
        myObject = newObject();
        SIM_Data *d = make("SIM_ForceMagnet");
        myForce = static_cast<SIM_Force *>(SIM_Data::castPointerToType(d, "SIM_Force"));
        myMagnet = static_cast<SIM_ForceMagnet *>(SIM_Data::castPointerToType(d, "SIM_ForceMagnet"));
    }
    void attach(GU_Detail *gdp)
    {
        SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            myForce->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        g->setOwnGeometry(gdp);
    }
    // Returns a new detail that the caller must pass on, normally to attach(). The centre goes
    // into the translation row of the matrix, whose remaining part is left at its default and
    // gives radius 1.
    static GU_Detail *metaball(const UT_Vector3 &c, fpreal32 weight)
    {
        GU_Detail *gdp = new GU_Detail();
        GU_PrimMetaBallParms parms(gdp);
        parms.xform(3, 0) = c.x(), parms.xform(3, 1) = c.y(), parms.xform(3, 2) = c.z();
        parms.kernel = "quartic";
        parms.weight = weight;
        GU_PrimMetaBall::build(parms);
        return gdp;
    }
    void position(const UT_Vector3 &t)
    {
        SIM_Data *p = myForce->createNamedSubData("Position", "SIM_PositionSimple", 0);
        static_cast<SIM_PositionSimple *>(p->getPointerToType("SIM_PositionSimple"))
            ->getOptions()
            .setOptionV3("t", t);
    }
    UT_Vector3 force(const UT_Vector3 &p, UT_Vector3 *torque = nullptr)
    {
        UT_Vector3 f, t;
        const UT_Vector3 zero(0, 0, 0);
        myForce->getForce(*myObject, p, zero, zero, 1, f, t);
        if (torque)
            *torque = t;
        return f;
    }

    SIM_Object *myObject;
    SIM_Force *myForce;
    SIM_ForceMagnet *myMagnet;
};

TEST_F(SIM_ForceMagnetTest, NoMetaballsGiveZero)
{
    const UT_Vector3 zero(0, 0, 0);
    // Starts nonzero so that the zero expected below must have been written by the query.
    UT_Vector3 t(1, 1, 1);
    EXPECT_EQ(force(UT_Vector3(0.5f, 0, 0), &t), zero);
    EXPECT_EQ(t, zero);
    position(UT_Vector3(5, 0, 0));
    GU_DetailHandle gdh;
    gdh.allocateAndSet(new GU_Detail(), true);
    UT_DMatrix4 xform(1.0);
    MagnetGuide::build(*myMagnet, *myObject, gdh, xform);
    EXPECT_EQ(GU_DetailHandleAutoReadLock(gdh)->getNumPrimitives(), 0);
    // Even with nothing to draw, the transform is still filled in from the position.
    EXPECT_EQ(xform(3, 0), 5);

    // Geometry that holds a polygon but no metaballs counts the same as no geometry.
    attach(makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    EXPECT_EQ(force(UT_Vector3(0.5f, 0, 0)), zero);
}

TEST_F(SIM_ForceMagnetTest, AlongTheGradientByTheFieldValue)
{
    attach(metaball(UT_Vector3(0, 0, 0), 1));
    UT_Vector3 t;
    // The gradient here has length 4r(1 - r^2) = 1.5, yet the force is 0.5625: the gradient gives
    // just the direction and the field value gives the size.
    EXPECT_VEC_NEAR(force(UT_Vector3(0.5f, 0, 0), &t), UT_Vector3(-0.5625f, 0, 0), 1e-5);
    EXPECT_EQ(t, UT_Vector3(0, 0, 0));
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0)), UT_Vector3(0, 0, 0), 1e-5); // flat at the centre
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 2, 0)), UT_Vector3(0, 0, 0), 1e-5); // outside

    myMagnet->getOptions().setOptionF("forcescale", 2);
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0.5f, 0)), UT_Vector3(0, -1.125f, 0), 1e-5);
    // A negative scale turns attraction into repulsion, and it stays set for the circle and sphere
    // checks below.
    myMagnet->getOptions().setOptionF("forcescale", -1);
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0.5f, 0)), UT_Vector3(0, 0.5625f, 0), 1e-5);

    UT_Vector3 f;
    const UT_Vector3 zero(0, 0, 0), p(0, 0.5f, 0);
    // The normal is perpendicular to the force, yet the full area pi * 2^2 = 4 pi is used, so
    // orientation has no influence. The sphere after it uses its volume, 4 pi / 3 for radius 1.
    myForce->getForceOnCircle(*myObject, p, UT_Vector3(1, 0, 0), 2, zero, zero, 1, f, t);
    EXPECT_VEC_NEAR(f, UT_Vector3(0, 0.5625f * 4 * M_PI, 0), 1e-5);
    myForce->getForceOnSphere(*myObject, p, 1, zero, zero, 1, f, t);
    EXPECT_VEC_NEAR(f, UT_Vector3(0, 0.5625f * 4 * M_PI / 3, 0), 1e-5);
}

TEST_F(SIM_ForceMagnetTest, PositionMovesTheMetaballs)
{
    attach(metaball(UT_Vector3(0, 0, 0), 1));
    position(UT_Vector3(5, 0, 0));
    // Half a unit from the moved centre the force is the same as before the move, and near the old
    // centre nothing is left.
    EXPECT_VEC_NEAR(force(UT_Vector3(5.5f, 0, 0)), UT_Vector3(-0.5625f, 0, 0), 1e-5);
    EXPECT_VEC_NEAR(force(UT_Vector3(0.5f, 0, 0)), UT_Vector3(0, 0, 0), 1e-5);
}

TEST_F(SIM_ForceMagnetTest, GuideMetaballsTakeTheScaleMagnitude)
{
    GU_Detail *gdp = metaball(UT_Vector3(1, 2, 3), 2);
    // Adds a second ball to the same detail with another kernel and the default weight, so the
    // guide can be seen to treat each ball separately.
    GU_PrimMetaBallParms parms(gdp);
    parms.kernel = "prman";
    GU_PrimMetaBall::build(parms);
    attach(gdp);
    position(UT_Vector3(5, 0, 0));
    myMagnet->getOptions().setOptionF("forcescale", -3);
    GU_DetailHandle gdh;
    gdh.allocateAndSet(new GU_Detail(), true);
    UT_DMatrix4 xform(1.0);
    MagnetGuide::build(*myMagnet, *myObject, gdh, xform);
    GU_DetailHandleAutoReadLock guide(gdh);
    ASSERT_EQ(guide->getNumPrimitives(), 2);
    const GEO_PrimMetaBall *a = static_cast<const GEO_PrimMetaBall *>(guide->primitives()(0));
    const GEO_PrimMetaBall *b = static_cast<const GEO_PrimMetaBall *>(guide->primitives()(1));
    // Weights are multiplied by the absolute value of the scale: 2 * 3 = 6, and 1 * 3 = 3 for the
    // default weight. The sign of -3 is dropped.
    EXPECT_FLOAT_EQ(a->getWeight(), 6);
    EXPECT_FLOAT_EQ(b->getWeight(), 3);
    EXPECT_STREQ(a->getMetaKernel(), "quartic");
    EXPECT_STREQ(b->getMetaKernel(), "prman");
    // The ball keeps its own centre; the offset of 5 is found in the transform and not in the
    // geometry.
    EXPECT_VEC_NEAR(a->getCenter(), UT_Vector3(1, 2, 3), 1e-5);
    EXPECT_EQ(xform(3, 0), 5);
}

// The geometry hands out a new field expression on every evaluation; it is
// released each time, so many evaluations leave the heap as it was.
TEST_F(SIM_ForceMagnetTest, EvaluationsReleaseTheirFieldExpression)
{
    GU_Detail *gdp = new GU_Detail();
    for (int i = 0; i < 50; ++i)
    {
        GU_PrimMetaBallParms parms(gdp);
        parms.xform(3, 0) = 0.1f * i;
        GU_PrimMetaBall::build(parms);
    }
    attach(gdp);
    // One evaluation before the first measurement lets anything that is set up once and kept be
    // allocated outside the measured span.
    force(UT_Vector3(0.5f, 0, 0));
    // uordblks is glibc's count of heap bytes in use. The limit of 100000 over 20000 evaluations
    // allows 5 bytes each, so losing even one small block per evaluation would exceed it.
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 20000; ++i)
        force(UT_Vector3(0.5f, 0, 0));
    const size_t after = mallinfo2().uordblks;
    // one leaked expression of 50 balls is several kilobytes
    EXPECT_LT(after, before + 100000);
}
