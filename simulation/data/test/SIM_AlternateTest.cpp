/*
 * Checks the data that a geometry derives from itself on request: triangles, attribute lookups, a
 * point tree and a ray intersector. Each test builds a detail, wraps it in a SIM_GeometryCopy and
 * asks that copy for a representation by name and type. The representations are read through their
 * getters, which must reflect the current points, attributes and transform. The last test keeps
 * one representation across an edit to show that it is marked stale and then answers from the new
 * positions.
 */
#include "SimDataTest.h"

#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "SIM_GeometryCopy.h"
#include "SIM_PointMapping.h"
#include "SIM_PointTree.h"
#include "SIM_RayIntersect.h"
#include "SIM_TriangulatedGeometry.h"

class SIM_AlternateTest : public SimDataTest
{
protected:
    SIM_GeometryCopy *geometry(GU_Detail *gdp)
    {
        SIM_GeometryCopy *g = makeAs<SIM_GeometryCopy>("SIM_GeometryCopy");
        g->setOwnGeometry(gdp);
        return g;
    }
    // T must be the class that the type string names, since the static_cast does not check it.
    template <typename T> const T *alt(SIM_Geometry *g, const char *name, const char *type)
    {
        return static_cast<const T *>(SIM_Data::castConstPointerToType(
            g->getOrCreateAlternateRepresentation(name, type), type));
    }
    // Values go to points 0, 1, 2 and so on, so v must not hold more entries than the detail has
    // points; points beyond v keep the default 0.
    static void addFloatAttrib(GU_Detail *gdp, const char *name, const std::vector<float> &v)
    {
        const float def = 0;
        const int off = gdp->pointAttribs().append(name, 4, GB_ATTRIB_FLOAT, &def);
        for (size_t i = 0; i < v.size(); ++i)
            *gdp->points()((int)i)->castAttribData<float>(off) = v[i];
    }
};

TEST_F(SIM_AlternateTest, QuadBecomesTwoTrianglesWithoutDensities)
{
    SIM_GeometryCopy *g =
        geometry(makeDetail({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
    const SIM_TriangulatedGeometry *tri =
        alt<SIM_TriangulatedGeometry>(g, "TriangulatedGeometry", "SIM_TriangulatedGeometry");
    ASSERT_NE(tri, nullptr);
    tri->init();
    EXPECT_EQ(tri->getPointCount(), 4);
    // The quad's four corners are shared by both triangles, so the primitive count doubles while
    // the point count stays 4.
    EXPECT_EQ(tri->getPrimitiveCount(), 2);
    EXPECT_EQ(tri->getVertexCount(1), 3);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(tri->getPointDensity(p), 1.0f);
    // Out of range corners and triangles answer point 0.
    EXPECT_EQ(tri->getPointId(1, 3), 0);
    EXPECT_EQ(tri->getPointId(-1, 0), 0);
    EXPECT_EQ(tri->getPointId(2, 0), 0);
    EXPECT_FALSE(tri->getCanBeSavedToDisk());
}

TEST_F(SIM_AlternateTest, BarycentreWeightsByDensity)
{
    GU_Detail *gdp = makeDetail({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    addFloatAttrib(gdp, "density", {1, 1, 2});
    SIM_GeometryCopy *g = geometry(gdp);
    const SIM_TriangulatedGeometry *tri =
        alt<SIM_TriangulatedGeometry>(g, "TriangulatedGeometry", "SIM_TriangulatedGeometry");
    // The weights 1, 1 and 2 sum to 4, giving x = 4*1/4 = 1 and y = 4*2/4 = 2; an unweighted mean
    // would give 4/3 for both.
    const UT_Vector3 c = tri->getBaryCenter(0);
    EXPECT_FLOAT_EQ(c.x(), 1);
    EXPECT_FLOAT_EQ(c.y(), 2);
    EXPECT_FLOAT_EQ(c.z(), 0);
    EXPECT_EQ(tri->getPointDensity(2), 2.0f);
    // Point 3 is past the end, and answers 0 rather than the 1 given when there is no density
    // attribute.
    EXPECT_EQ(tri->getPointDensity(3), 0.0f);

    // All densities 0: the plain mean.
    GU_Detail *zero = makeDetail({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
    // Weights summing to 0 cannot be divided by, so the mean (0+3+0)/3 = 1 is expected on both
    // axes.
    addFloatAttrib(zero, "density", {0, 0, 0});
    const UT_Vector3 m = alt<SIM_TriangulatedGeometry>(geometry(zero), "TriangulatedGeometry",
                                                       "SIM_TriangulatedGeometry")
                             ->getBaryCenter(0);
    EXPECT_FLOAT_EQ(m.x(), 1);
    EXPECT_FLOAT_EQ(m.y(), 1);
}

TEST_F(SIM_AlternateTest, PointMappingByIntAndFloatAttribute)
{
    // All points coincide, so only their attributes can tell them apart.
    std::vector<UT_Vector3> pts(8, UT_Vector3(0, 0, 0));
    GU_Detail *gdp = makeDetail(pts, {});
    const int def = 0;
    const int off = gdp->pointAttribs().append("id", 4, GB_ATTRIB_INT, &def);
    for (int i = 0; i < 8; ++i)
        *gdp->points()(i)->castAttribData<int>(off) = 100 + i;
    addFloatAttrib(gdp, "fid", {2.9f, -2.9f});
    SIM_GeometryCopy *g = geometry(gdp);

    SIM_PointMapping *byint = static_cast<SIM_PointMapping *>(
        g->getOrCreateAlternateRepresentation("PointMapping_id", "SIM_PointMapping"));
    byint->getOptions().setOptionS("attributename", "id");
    // The attribute name is set after the mapping was created, so the mapping is marked again
    // before the first lookup.
    byint->setNeedsInitialization(true);
    EXPECT_EQ(byint->getPointWithAttributeValue(107), 7);
    EXPECT_EQ(byint->getPointWithAttributeValue(99), -1);

    SIM_PointMapping *byfloat = static_cast<SIM_PointMapping *>(
        g->getOrCreateAlternateRepresentation("PointMapping_fid", "SIM_PointMapping"));
    byfloat->getOptions().setOptionS("attributename", "fid");
    byfloat->setNeedsInitialization(true);
    // Float values match by truncation toward zero: 2.9 is found as 2 and -2.9 as -2, where
    // rounding down would give -3.
    EXPECT_EQ(byfloat->getPointWithAttributeValue(2), 0);
    EXPECT_EQ(byfloat->getPointWithAttributeValue(-2), 1);
}

TEST_F(SIM_AlternateTest, RebuiltAfterTheGeometryChanges)
{
    SIM_GeometryCopy *g = geometry(makeDetail({{0, 0, 0}, {10, 0, 0}}, {}));
    UT_DMatrix4 *xform = g->lockTransform();
    xform->translate(0, 5, 0);
    g->releaseTransform();
    const SIM_PointTree *tree = alt<SIM_PointTree>(g, "PointTree", "SIM_PointTree");
    // The tree answers in the transformed space.
    EXPECT_EQ(tree->getTree()->findNearestIdx(UT_Vector3(9, 5, 0)), 1);
    EXPECT_FALSE(tree->getNeedsInitialization());

    // The write lock is given back before releaseGeometry, and the staleness check comes only
    // after both.
    GU_DetailHandle gdh = g->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    gdp->points()(1)->setPos(UT_Vector3(-10, 0, 0));
    gdh.unlock(gdp);
    g->releaseGeometry();
    EXPECT_TRUE(tree->getNeedsInitialization());
    // With the transform, point 1 now lies at (-10, 5, 0), 19 away, so point 0 at (0, 5, 0), 9
    // away, becomes the nearest.
    EXPECT_EQ(tree->getTree()->findNearestIdx(UT_Vector3(9, 5, 0)), 0);

    const SIM_RayIntersect *ray = alt<SIM_RayIntersect>(g, "RayIntersect", "SIM_RayIntersect");
    EXPECT_NE(ray->getRayIntersect(), nullptr);
}
