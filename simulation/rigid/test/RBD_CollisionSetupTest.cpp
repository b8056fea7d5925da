#include "RbdCollideTest.h"

#include "GU_Detail.h"
#include "GU_SDF.h"
#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_SDF.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"

#include <cmath>

using RBD_CollisionSetupTest = RbdCollideTest;

namespace
{
void
expectBox(const UT_BoundingBox &b, const UT_Vector3 &lo, const UT_Vector3 &hi, fpreal32 tol = 1e-5f)
{
    expectNear(UT_Vector3(b.xmin(), b.ymin(), b.zmin()), lo, tol);
    expectNear(UT_Vector3(b.xmax(), b.ymax(), b.zmax()), hi, tol);
}
} // namespace

TEST_F(RBD_CollisionSetupTest, NoGeometryGivesRadiusZeroAndThePivotAsBox)
{
    RBD_Object *r = body("empty", nullptr);
    r->state->getOptions().setOptionB("computecom", false);
    place(r, UT_Vector3(5, 5, 5), UT_Vector3(1, 2, 3));
    r->initForCollisions();
    EXPECT_EQ(r->sdf, nullptr);
    EXPECT_EQ(r->radius, 0);
    ASSERT_TRUE(r->bboxValid);
    expectBox(r->bbox, UT_Vector3(1, 2, 3), UT_Vector3(1, 2, 3));
}

// A thin plate never looks for a volume, even when its geometry has one:
// mass from the six unit squares (6, not a density times a volume), box
// from the geometry.
TEST_F(RBD_CollisionSetupTest, ThinPlateUsesItsGeometry)
{
    RBD_Object *r = body("plate", makeCubeSquares(), "ThinPlate");
    attachVolume(r, 0);
    r->initForCollisions();
    EXPECT_EQ(r->sdf, nullptr);
    EXPECT_TRUE(r->initializedFromGeometry);
    EXPECT_NEAR(r->state->getOptions().getOptionF("mass"), 6, 1e-4);
    expectNear(r->state->getOptions().getOptionV3("p"), UT_Vector3(0.5f, 0.5f, 0.5f));
    expectBox(r->bbox, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1));
    // the radius about the centre encloses every corner
    EXPECT_GE(r->radius, std::sqrt(0.75f) - 1e-4f);
}

// Any other label finds the geometry's volume: the mass is density times
// the enclosed volume, the box is the field's own box around the mesh.
TEST_F(RBD_CollisionSetupTest, VolumeGivesMassAndBox)
{
    RBD_Object *r = body("box", makeBoxMesh(UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1)));
    SIM_SDF *volume = attachVolume(r, 0, 20);
    r->initForCollisions();
    EXPECT_EQ(r->sdf, volume);
    EXPECT_NEAR(r->state->getOptions().getOptionF("mass"), 1000, 100);
    const GU_SDF &f = volume->getSDF();
    expectBox(r->bbox, f.getOrig(), f.getOrig() + f.getSize());
    EXPECT_LE(r->bbox.xmin(), 0);
    EXPECT_GE(r->bbox.xmax(), 1);
    // Without a volume of its own the geometry's alternate one is made.
    RBD_Object *other = body("other", makeBoxMesh(UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1)));
    other->initForCollisions();
    ASSERT_NE(other->sdf, nullptr);
    EXPECT_EQ(other->geometry->getConstNamedSubData("Volume"), other->sdf);
}

// A plane's box is widened by its own size on every side.
TEST_F(RBD_CollisionSetupTest, UnboundedVolumeWidensItsBox)
{
    RBD_Object *r = body("ground", makeDetail({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                              {{0, 1, 2, 3}}));
    attachVolume(r, 4);
    r->initForCollisions();
    ASSERT_TRUE(r->isInfiniteExtent());
    const GU_SDF &f = r->sdf->getSDF();
    UT_BoundingBox own(f.getOrig(), f.getOrig() + f.getSize());
    EXPECT_LT(r->bbox.xmin(), own.xmin() - 0.5f * own.sizeX());
    EXPECT_GT(r->bbox.xmax(), own.xmax() + 0.5f * own.sizeX());
}

TEST_F(RBD_CollisionSetupTest, GeometryScaleScalesTheRadius)
{
    fpreal32 radius[2];
    for (int s = 1; s <= 2; ++s)
    {
        RBD_Object *r = body("plate", makeCubeSquares(), "ThinPlate");
        UT_DMatrix4 *xform = new UT_DMatrix4(1.0);
        xform->scale(s, s, s);
        const_cast<SIM_Geometry *>(r->geometry)->setOwnTransform(xform);
        // keep the pivot where it is
        r->state->getOptions().setOptionB("computecom", false);
        r->initForCollisions();
        radius[s - 1] = r->radius;
    }
    // the primitives' spheres enclose the farthest corner from the pivot
    EXPECT_GE(radius[0], std::sqrt(3.0f) - 1e-5f);
    EXPECT_LT(radius[0], 2.5f);
    EXPECT_NEAR(radius[1], 2 * radius[0], 1e-4f);
}

TEST_F(RBD_CollisionSetupTest, SecondCallChangesNothing)
{
    RBD_Object *r = body("box", makeBoxMesh(UT_Vector3(0, 0, 0), UT_Vector3(1, 2, 1)));
    r->initForCollisions();
    const SIM_SDF *sdf = r->sdf;
    const fpreal32 radius = r->radius;
    const UT_BoundingBox box = r->bbox;
    const UT_Vector3 p = r->state->getOptions().getOptionV3("p");
    const UT_Vector3 t = r->state->getOptions().getOptionV3("t");
    const fpreal64 mass = r->state->getOptions().getOptionF("mass");
    r->initForCollisions();
    EXPECT_EQ(r->sdf, sdf);
    EXPECT_EQ(r->radius, radius);
    EXPECT_EQ(r->bbox, box);
    EXPECT_EQ(r->state->getOptions().getOptionV3("p"), p);
    EXPECT_EQ(r->state->getOptions().getOptionV3("t"), t);
    EXPECT_EQ(r->state->getOptions().getOptionF("mass"), mass);
}

// A parent without geometry takes its glued child's sphere and box: the
// radius reaches the far side of the child's sphere, the box is the
// child's box carried into the parent's frame.
TEST_F(RBD_CollisionSetupTest, GlueChildrenGrowRadiusAndBox)
{
    RBD_Object *parent = body("parent", nullptr);
    RBD_Object *child = body("child", makeCubeSquares(), "ThinPlate");
    // (with its own centre computed, the parent's pivot would move to the
    // compound's centre of mass, the child's)
    parent->state->getOptions().setOptionB("computecom", false);
    place(parent, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), quatAbout(UT_Vector3(0, 0, 1), 90));
    child->state->getOptions().setOptionB("computecom", false);
    place(child, UT_Vector3(3, 0, 0));
    parent->addGlueSubObject(child);
    parent->initForCollisions();
    EXPECT_TRUE(child->bboxValid);
    EXPECT_GE(child->radius, std::sqrt(3.0f) - 1e-5f);
    EXPECT_NEAR(parent->radius, 3 + child->radius, 1e-4f);
    // world x in [3, 4] is the parent's local y in [-4, -3] (rotated by 90
    // degrees about z)
    expectBox(parent->bbox, UT_Vector3(0, -4, 0), UT_Vector3(1, -3, 1), 1e-4f);
}

// Geometry of points only has no box: the pivot gives it, rather than an
// inverted box whose corners would be infinite.
TEST_F(RBD_CollisionSetupTest, PointsOnlyGeometryBoxIsThePivot)
{
    RBD_Object *r = body("cloud", makePoints({{0, 0, 0}, {2, 0, 0}}), "ThinPlate");
    r->state->getOptions().setOptionB("computecom", false);
    place(r, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1));
    r->initForCollisions();
    ASSERT_TRUE(r->bboxValid);
    ASSERT_TRUE(r->bbox.isValid());
    expectBox(r->bbox, UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1));
    EXPECT_EQ(r->radius, 0);
}
