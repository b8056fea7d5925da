/*
 * Tests a geometry item that can own both a detail and a transform. The fixture builds items whose
 * points lie in a row along x and reads a single coordinate back under a read lock, so most checks
 * come down to one number. The tests follow both parts through locking, parameters, deep copying,
 * interpolation and saved packets. Each lock taken on an item is released before the item's result
 * is read.
 */
#include "SimDataTest.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Options.h"
#include "UT_IStream.h"

class SIM_GeometryTest : public SimDataTest
{
protected:
    SIM_GeometryCopy *copy() { return makeAs<SIM_GeometryCopy>("SIM_GeometryCopy"); }
    // A copy owning a two-point geometry and a transform.
    SIM_GeometryCopy *filled(fpreal32 x, const UT_DMatrix4 &xform, int npts = 2)
    {
        SIM_GeometryCopy *g = copy();
        std::vector<UT_Vector3> pts;
        // Points sit one unit apart from x on: filled(4, tb, 3) holds points at 4, 5 and 6.
        for (int i = 0; i < npts; ++i)
            pts.emplace_back(x + (fpreal32)i, 0, 0);
        g->setOwnGeometry(makeDetail(pts, {}));
        // The matrix is allocated anew because the item keeps the pointer; the caller's xform is
        // often a local.
        g->setOwnTransform(new UT_DMatrix4(xform));
        return g;
    }
    static fpreal32 pointX(const SIM_Geometry &g, int i)
    {
        GU_DetailHandle gdh = g.getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        // The coordinate is copied out before the unlock, since gdp may only be used while the
        // lock is held.
        const fpreal32 x = gdp->points()(i)->getPos().x();
        gdh.unlock(gdp);
        return x;
    }
};

TEST_F(SIM_GeometryTest, FreshItemAndLocks)
{
    SIM_GeometryCopy *g = copy();
    EXPECT_FALSE(g->getGeometry().isNull());
    EXPECT_TRUE(g->getOwnGeometry().isNull());
    // Starting from 5 on the diagonal shows that getTransform writes the identity itself and does
    // not leave m untouched.
    UT_DMatrix4 m(5.0);
    g->getTransform(m);
    EXPECT_EQ(m, UT_DMatrix4(1.0));
    UT_String path;
    g->getPositionPath(path);
    EXPECT_EQ(path, "../Position");

    // The second lock must find the geometry made by the first; a new one per lock would lose
    // earlier edits.
    GU_DetailHandle a = g->lockGeometry();
    g->releaseGeometry();
    GU_DetailHandle b = g->lockGeometry();
    g->releaseGeometry();
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    EXPECT_EQ(g->getGeometry(), a);

    UT_DMatrix4 *t = g->lockTransform();
    EXPECT_EQ(*t, UT_DMatrix4(1.0));
    // The offsets land in row 3 of the matrix, so the y offset 2 is read back as m(3, 1).
    t->translate(1, 2, 3);
    g->releaseTransform();
    g->getTransform(m);
    EXPECT_EQ(m(3, 1), 2.0);
}

TEST_F(SIM_GeometryTest, ParametersMultiplyInEachTime)
{
    SIM_GeometryCopy *g = copy();
    SIM_Options parms;
    parms.setOptionV3("t", UT_Vector3(1, 0, 0));
    g->setParameters(parms);
    // The second call multiplies onto the first result, so x goes 0, 1, 2. Replacing the transform
    // would leave it at 1.
    g->setParameters(parms);
    UT_DMatrix4 m;
    g->getTransform(m);
    EXPECT_DOUBLE_EQ(m(3, 0), 2.0);
}

TEST_F(SIM_GeometryTest, MakeEqualDeepCopiesAndOwns)
{
    UT_DMatrix4 xform(1.0);
    xform.translate(0, 5, 0);
    SIM_GeometryCopy *src = filled(1, xform);
    SIM_GeometryCopy *dst = copy();
    dst->makeEqual(src, SIM_SUBDATA_CLEAR_AND_SHARE);
    EXPECT_NE(dst->getOwnGeometry(), src->getOwnGeometry());
    EXPECT_EQ(pointX(*dst, 1), 2.0f);
    UT_DMatrix4 m;
    dst->getTransform(m);
    EXPECT_EQ(m, xform);

    // Writing the copy leaves the source alone.
    GU_DetailHandle gdh = dst->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    gdp->points()(0)->setPos(UT_Vector3(9, 9, 9));
    gdh.unlock(gdp);
    dst->releaseGeometry();
    EXPECT_EQ(pointX(*src, 0), 1.0f);
}

TEST_F(SIM_GeometryTest, InterpolationBlendsGeometryAndTransform)
{
    UT_DMatrix4 ta(1.0), tb(1.0);
    ta.translate(0, 0, 0);
    tb.translate(10, 0, 0);
    SIM_GeometryCopy *a = filled(0, ta);
    SIM_GeometryCopy *b = filled(4, tb);
    SIM_GeometryCopy *mid = copy();
    // A quarter of the way from 0 to 4 is 1 for the first point, and from 0 to 10 is 2.5 for the
    // translation.
    mid->interpolate(a, b, 0.25f);
    EXPECT_FLOAT_EQ(pointX(*mid, 0), 1.0f);
    UT_DMatrix4 m;
    mid->getTransform(m);
    EXPECT_DOUBLE_EQ(m(3, 0), 2.5);
    EXPECT_TRUE(myEngine->myErrors.empty());
    // At the ends the transform must equal the input exactly, hence no tolerance here.
    mid->interpolate(a, b, 0);
    mid->getTransform(m);
    EXPECT_EQ(m, ta);
    mid->interpolate(a, b, 1);
    mid->getTransform(m);
    EXPECT_EQ(m, tb);

    // Different point counts: a warning with code 13, and still a result.
    SIM_GeometryCopy *c = filled(4, tb, 3);
    mid->interpolate(a, c, 0.5f);
    ASSERT_EQ(myEngine->myErrors.size(), 1u);
    EXPECT_EQ(myEngine->myErrors[0].myCode, 13);
    EXPECT_EQ(myEngine->myErrors[0].mySeverity, UT_ERROR_WARNING);

    // A side without geometry: a copy of the nearer input, no blend.
    SIM_Data *none = make("SIM_EmptyData");
    mid->interpolate(a, none, 0.4f);
    EXPECT_FLOAT_EQ(pointX(*mid, 0), 0.0f);
    // Still the one warning from the unequal point counts: a missing geometry adds none.
    EXPECT_EQ(myEngine->myErrors.size(), 1u);
}

TEST_F(SIM_GeometryTest, PacketsRoundTripWithGeometry)
{
    // A fresh item: neither flag, and nothing comes back.
    SIM_GeometryCopy *fresh = copy();
    SIM_GeometryCopy *back = copy();
    ASSERT_TRUE(loadPacket(*back, packet(*fresh)));
    EXPECT_TRUE(back->getOwnGeometry().isNull());
    EXPECT_EQ(back->getOwnTransform(), nullptr);

    UT_DMatrix4 xform(1.0);
    xform.translate(0.1, 1.0 / 3.0, 0);
    SIM_GeometryCopy *g = filled(1.5f, xform);
    const std::string bytes = packet(*g);
    ASSERT_TRUE(loadPacket(*back, bytes));
    EXPECT_EQ(pointX(*back, 1), 2.5f);
    UT_DMatrix4 m;
    back->getTransform(m);
    // The transform is kept to single precision.
    EXPECT_EQ(m(3, 1), (double)(fpreal32)(1.0 / 3.0));
    // Saving again gives the same bytes although the transform lost precision, because the packet
    // already held the rounded values.
    EXPECT_EQ(packet(*back), bytes);

    // A cut packet fails.
    EXPECT_FALSE(loadPacket(*back, bytes.substr(0, bytes.size() - 10)));
}
