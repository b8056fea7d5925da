/*
 * Tests positions, their composites and moving positions against matrices and velocities worked
 * out by hand. The helpers build expected transforms from sines and cosines, for row vectors: the
 * translation is in row 3, and in a product the left factor is applied first. Simple positions are
 * tested for their pivot and for turning Euler angles into an orientation. Composites are tested
 * for each way of combining their sub-positions. The motion tests cover the velocity at a point, a
 * velocity for a given radius, and an object that takes its velocity from its position data.
 */
#include "SimDataTest.h"

#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"
#include "SIM_PositionComposite.h"
#include "SIM_PositionSimple.h"
#include "UT_Matrix3.h"

#include <cmath>

namespace
{
// Options and points are in single precision, so results are compared within a tolerance, not
// exactly.
const fpreal32 theTol = 1e-5f;

void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, fpreal32 tol = theTol)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

void
expectNear(const UT_DMatrix4 &a, const UT_DMatrix4 &b, double tol = 1e-5)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}

UT_DMatrix4
translation(double x, double y, double z)
{
    UT_DMatrix4 m(1.0);
    m.translate(x, y, z);
    return m;
}

// The rotation about an axis as a row-vector matrix, built independently
// of the quaternion code.
UT_DMatrix4
rotationZ(double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    UT_DMatrix4 m(1.0);
    // A row vector picks out rows: (1, 0, 0) becomes (c, s, 0), so 90 degrees turns x towards y.
    m(0, 0) = c;
    m(0, 1) = s;
    m(1, 0) = -s;
    m(1, 1) = c;
    return m;
}

UT_DMatrix4
rotationX(double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    UT_DMatrix4 m(1.0);
    // In the same way (0, 1, 0) becomes (0, c, s), so 90 degrees turns y towards z.
    m(1, 1) = c;
    m(1, 2) = s;
    m(2, 1) = -s;
    m(2, 2) = c;
    return m;
}
} // namespace

class SIM_PositionTest : public SimDataTest
{
protected:
    SIM_PositionSimple *simple(const UT_Vector3 &t, const UT_Vector3 &p, const UT_Vector3 &r)
    {
        SIM_PositionSimple *pos = makeAs<SIM_PositionSimple>("SIM_PositionSimple");
        pos->getOptions().setOptionV3("t", t);
        pos->getOptions().setOptionV3("p", p);
        // The angles are in degrees. The item stores them as an orientation, so "r" cannot be read
        // back afterwards.
        pos->getOptions().setOptionV3("r", r);
        return pos;
    }
    SIM_PositionComposite *composite(const char *op)
    {
        SIM_PositionComposite *c = makeAs<SIM_PositionComposite>("SIM_PositionComposite");
        // A null op leaves the option unset, which is a different case from setting it to an empty
        // string; the tests use both.
        if (op)
            c->getOptions().setOptionS("poscompositeop", op);
        return c;
    }
    SIM_Position *addSub(SIM_PositionComposite *c, const char *name, const UT_Vector3 &t,
                         const UT_Vector3 &r, const UT_Vector3 &p = UT_Vector3(0, 0, 0))
    {
        // The cast is unchecked and relies on the type name passed to createNamedSubData. The
        // composite holds the new item; callers use the returned pointer to read the
        // sub-position's own transform.
        SIM_PositionSimple *pos = static_cast<SIM_PositionSimple *>(
            c->createNamedSubData(name, "SIM_PositionSimple", 0));
        pos->getOptions().setOptionV3("t", t);
        pos->getOptions().setOptionV3("p", p);
        pos->getOptions().setOptionV3("r", r);
        return pos;
    }
};

TEST_F(SIM_PositionTest, SimplePositionPlacesAboutItsPivot)
{
    SIM_PositionSimple *a = simple(UT_Vector3(1, 2, 3), UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0));
    expectNear(a->selfToWorld(UT_Vector3(0, 0, 0)), UT_Vector3(1, 2, 3));
    expectNear(a->worldToSelf(UT_Vector3(1, 2, 3)), UT_Vector3(0, 0, 0));
    UT_Vector3 p;
    a->getPosition(p);
    expectNear(p, UT_Vector3(1, 2, 3));

    // Half a turn about z around the pivot (1, 0, 0).
    SIM_PositionSimple *b = simple(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 180));
    expectNear(b->selfToWorld(UT_Vector3(1, 0, 0)), UT_Vector3(1, 0, 0));
    // The origin lies 1 to the left of the pivot, and half a turn puts it 1 to the right, at x =
    // 2.
    expectNear(b->selfToWorld(UT_Vector3(0, 0, 0)), UT_Vector3(2, 0, 0));
    b->getPivot(p);
    // The answer is not the option p: that is (1, 0, 0) here, while getPivot gives the origin.
    expectNear(p, UT_Vector3(0, 0, 0));

    // The transforms agree with the point conversions and undo each other.
    SIM_PositionSimple *c = simple(UT_Vector3(1, -2, 0.5f), UT_Vector3(0.3f, 0.2f, -1),
                                   UT_Vector3(30, -45, 60));
    UT_DMatrix4 m, inv;
    c->getTransform(m);
    c->getInverseTransform(inv);
    // Rotation, translation and pivot are all nonzero here, so a wrong order in either matrix
    // would show in the product.
    expectNear(m * inv, UT_DMatrix4(1.0));
    const UT_Vector3 x(0.7f, -1.1f, 2.0f);
    const UT_Vector3 w = c->selfToWorld(x);
    expectNear(w, rowVecMult(x, m), 1e-5f);
    expectNear(c->worldToSelf(w), x, 1e-5f);
    expectNear(rowVecMult(w, inv), x, 1e-5f);
}

TEST_F(SIM_PositionTest, EulerRotationBecomesOrientAtOnce)
{
    SIM_PositionSimple *a = simple(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 90));
    // Setting "r" converts it at once: "orient" takes its place, so an item never holds two
    // rotations that disagree.
    EXPECT_FALSE(a->getOptions().hasOption("r"));
    ASSERT_TRUE(a->getOptions().hasOption("orient"));
    UT_DMatrix4 m;
    a->getTransform(m);
    expectNear(m, rotationZ(90));

    // A whole-set change that brings r.
    SIM_Options set;
    set.setOptionV3("t", UT_Vector3(1, 0, 0));
    set.setOptionV3("r", UT_Vector3(90, 0, 0));
    // Assigning a whole set must convert "r" just as setting the single option does. The earlier
    // quarter turn about z must be gone afterwards.
    a->getOptions() = set;
    EXPECT_FALSE(a->getOptions().hasOption("r"));
    a->getTransform(m);
    // The rotation stands on the left, so it is applied first and the translation is not turned by
    // it.
    expectNear(m, rotationX(90) * translation(1, 0, 0));

    // Every new item holds t and p at zero and orient (the identity) in
    // that order, and no r, however the items before it were changed.
    for (int k = 0; k < 3; ++k)
    {
        SIM_PositionSimple *fresh = makeAs<SIM_PositionSimple>("SIM_PositionSimple");
        const SIM_Options &o = fresh->getOptions();
        // The count is checked first because the names below are read by index.
        ASSERT_EQ(o.getNumOptions(), 3) << k;
        EXPECT_STREQ(o.getOptionName(0), "t");
        EXPECT_STREQ(o.getOptionName(1), "p");
        EXPECT_STREQ(o.getOptionName(2), "orient");
        EXPECT_EQ(o.getOptionV3("t"), UT_Vector3(0, 0, 0)) << k;
        EXPECT_EQ(o.getOptionV3("p"), UT_Vector3(0, 0, 0)) << k;
        EXPECT_EQ(o.getOptionQ("orient"), UT_Quaternion()) << k;
        // Changing the item at the end of each round would spoil the next one if new items shared
        // their options with it.
        fresh->getOptions().setOptionV3("t", UT_Vector3(1, 2, 3));
        fresh->getOptions().setOptionV3("r", UT_Vector3(0, 90, 0));
    }
}

TEST_F(SIM_PositionTest, CompositeOperations)
{
    // Translations can be added in any order, so "inorder" and "reverse" agree here. "blend"
    // weighs both equally and gives half the sum, (0.5, 1, 0). "first" takes A alone. An empty,
    // unknown or missing operation gives the identity.
    struct Case
    {
        const char *op;
        UT_DMatrix4 expected;
    } cases[] = {{"inorder", translation(1, 2, 0)},
                 {"reverse", translation(1, 2, 0)},
                 {"blend", translation(0.5, 1, 0)},
                 {"first", translation(1, 0, 0)},
                 {"", UT_DMatrix4(1.0)},
                 {"none", UT_DMatrix4(1.0)},
                 {nullptr, UT_DMatrix4(1.0)}};
    for (const Case &c : cases)
    {
        SIM_PositionComposite *comp = composite(c.op);
        addSub(comp, "A", UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0));
        addSub(comp, "B", UT_Vector3(0, 2, 0), UT_Vector3(0, 0, 0));
        UT_DMatrix4 m;
        comp->getTransform(m);
        // The name tells a failing case apart; a null op is replaced because it cannot be used as
        // text.
        SCOPED_TRACE(c.op ? c.op : "(missing)");
        expectNear(m, c.expected);
    }

    // Rotations A then B: "inorder" applies A first, "reverse" B first.
    SIM_PositionComposite *inorder = composite("inorder");
    SIM_PositionComposite *reverse = composite("reverse");
    for (SIM_PositionComposite *comp : {inorder, reverse})
    {
        addSub(comp, "A", UT_Vector3(0, 0, 0), UT_Vector3(90, 0, 0));
        addSub(comp, "B", UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 90));
    }
    UT_DMatrix4 m;
    inorder->getTransform(m);
    // Rotations show the order that translations hide. Take the point (0, 1, 0): with A first it
    // goes to (0, 0, 1) and B leaves it there. With B first it goes to (-1, 0, 0) and A leaves it
    // there.
    expectNear(m, rotationX(90) * rotationZ(90));
    reverse->getTransform(m);
    expectNear(m, rotationZ(90) * rotationX(90));

    // Without sub-positions: the identity whatever the operation.
    composite("first")->getTransform(m);
    expectNear(m, UT_DMatrix4(1.0));
}

TEST_F(SIM_PositionTest, BlendOfOneTakesItsTranslationOption)
{
    // Without a pivot the blend of one position is that position.
    SIM_PositionComposite *a = composite("blend");
    SIM_Position *sub = addSub(a, "A", UT_Vector3(1, 2, 3), UT_Vector3(0, 0, 90));
    UT_DMatrix4 m, own;
    a->getTransform(m);
    sub->getTransform(own);
    expectNear(m, own);

    // With a pivot and a rotation, t is not the translation row.
    SIM_PositionComposite *b = composite("blend");
    sub = addSub(b, "A", UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 90), UT_Vector3(1, 0, 0));
    b->getTransform(m);
    sub->getTransform(own);
    // The blend uses the options t and orient and leaves out the pivot, so the translation row is
    // t itself, (1, 0, 0).
    expectNear(m, rotationZ(90) * translation(1, 0, 0));
    // The sub-position takes the origin to (-1, 0, 0) relative to its pivot, turns it to (0, -1,
    // 0), then adds p and t to reach (2, -1, 0). Its y of -1 against 0 in the blend is the
    // difference checked.
    EXPECT_GT(std::abs(m(3, 1) - own(3, 1)), 0.5);
}

TEST_F(SIM_PositionTest, BlendOfARotationAndItsNegativeIsThatRotation)
{
    // q and -q are one rotation; summed as they come they would cancel to a
    // zero quaternion.  The signs are aligned first.
    SIM_PositionComposite *comp = composite("blend");
    SIM_PositionSimple *a = static_cast<SIM_PositionSimple *>(
        comp->createNamedSubData("A", "SIM_PositionSimple", 0));
    SIM_PositionSimple *b = static_cast<SIM_PositionSimple *>(
        comp->createNamedSubData("B", "SIM_PositionSimple", 0));
    UT_Quaternion q;
    // The angle is in radians: pi / 3 is the 60 degrees expected below.
    q.updateFromAngleAxis((fpreal32)(M_PI / 3), UT_Vector3(0, 0, 1));
    a->getOptions().setOptionQ("orient", q);
    b->getOptions().setOptionQ("orient", -q);
    UT_DMatrix4 m;
    comp->getTransform(m);
    expectNear(m, rotationZ(60));
    UT_Quaternion blended;
    comp->getOrientation(blended);
    // The blended orientation must have length 1, since a quaternion of another length would not
    // give a pure rotation.
    EXPECT_NEAR(blended.length(), 1.0f, 1e-5f);
}

TEST_F(SIM_PositionTest, TypeNamesAndCasts)
{
    SIM_Data *m = make("SIM_Motion");
    EXPECT_NE(m->getConstPointerToType("SIM_Motion"), nullptr);
    // A cast by name succeeds for the item's own type and for each type it derives from. A motion
    // is therefore also a simple position, while the composite is a separate branch and gives
    // null.
    EXPECT_NE(m->getConstPointerToType("SIM_PositionSimple"), nullptr);
    EXPECT_NE(m->getConstPointerToType("SIM_Position"), nullptr);
    EXPECT_EQ(m->getConstPointerToType("SIM_PositionComposite"), nullptr);
    SIM_Data *c = make("SIM_PositionComposite");
    EXPECT_NE(c->getConstPointerToType("SIM_Position"), nullptr);
    EXPECT_EQ(c->getConstPointerToType("SIM_PositionSimple"), nullptr);
    EXPECT_EQ(myEngine->newData("SIM_Position"), nullptr);
}

// ---------------------------------------------------------------------------

class SIM_MotionTest : public SimDataTest
{
protected:
    SIM_Motion *motion(const UT_Vector3 &vel, const UT_Vector3 &angvel,
                       const UT_Vector3 &t = UT_Vector3(0, 0, 0),
                       const UT_Vector3 &p = UT_Vector3(0, 0, 0))
    {
        SIM_Motion *m = makeAs<SIM_Motion>("SIM_Motion");
        // The velocities and the placement are options of the same item, so t and p decide the
        // point about which angvel turns.
        m->getOptions().setOptionV3("vel", vel);
        m->getOptions().setOptionV3("angvel", angvel);
        m->getOptions().setOptionV3("t", t);
        m->getOptions().setOptionV3("p", p);
        return m;
    }
};

TEST_F(SIM_MotionTest, VelocityAtAPosition)
{
    // angvel is given in degrees, but the resulting velocity uses radians, so 180 at distance 1
    // from the axis gives pi.
    const fpreal32 pi = (fpreal32)M_PI;
    struct Case
    {
        // The expected value is vel plus the cross product of the angular velocity and the offset
        // from the centre. In the second case (0, 0, pi) x (1, 0, 0) = (0, pi, 0). In the third
        // the point lies on the axis, so the product is zero.
        UT_Vector3 vel, angvel, t, p, at, expected;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, -2, 7}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 180}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, pi, 0}},
        {{0, 0, 0}, {0, 0, 180}, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 0}},
        // The rotation centre t + p = (3, 0, 0) moves with vel alone.
        {{0.5f, 1, 0}, {30, 60, 90}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0.5f, 1, 0}},
    };
    for (const Case &c : cases)
        expectNear(motion(c.vel, c.angvel, c.t, c.p)->getVelocityAtPosition(c.at), c.expected,
                   1e-5f);
}

TEST_F(SIM_MotionTest, ParametersArePositionsThenVelocities)
{
    const SIM_DopDescription *desc = myEngine->getDopDescription("SIM_Motion");
    ASSERT_NE(desc, nullptr);
    const char *const keys[] = {"t", "p", "r", "vel", "angvel"};
    const PRM_Template *t = desc->getTemplates();
    for (const char *k : keys)
    {
        // Stopping at an early terminator keeps t from stepping past the end of the array.
        ASSERT_FALSE(t->isTerminator()) << k;
        EXPECT_STREQ(t->getToken(), k);
        ++t;
    }
    // The list must end right after the five keys, so an added parameter fails here too.
    EXPECT_TRUE(t->isTerminator());
    SIM_Motion *m = makeAs<SIM_Motion>("SIM_Motion");
    EXPECT_TRUE(m->getOptions().hasOption("vel"));
    // "r" is among the parameters, yet a new item has no such option, as it is already stored as
    // an orientation.
    EXPECT_FALSE(m->getOptions().hasOption("r"));
}

TEST_F(SIM_MotionTest, MaximumVelocity)
{
    const fpreal32 pi = (fpreal32)M_PI;
    // No spin: vel whatever the radius.
    expectNear(motion({1, 0, 0}, {0, 0, 0})->getMaximumVelocity(3), UT_Vector3(1, 0, 0));
    // v x w = (0, -pi/2, 0): d = (0, -1, 0), answer (1 + pi, 0, 0).
    expectNear(motion({1, 0, 0}, {0, 0, 90})->getMaximumVelocity(2), UT_Vector3(1 + pi, 0, 0),
               1e-5f);

    // Parallel vel and angvel, and a short cross product (0.1): the
    // perpendicular path, giving v plus a part perpendicular to w of
    // length |w| * radius.
    struct Case
    {
        // In the first case w is pi / 2 and the radius 2, so the added part has length pi. In the
        // second, 57.29578 degrees is 1 radian, which gives a cross product of 0.1 and an added
        // length of 1.5.
        UT_Vector3 vel, angvel;
        fpreal32 radius;
    } cases[] = {{{0, 0, 2}, {0, 0, 90}, 2}, {{0.1f, 0, 0}, {0, 0, 57.29578f}, 1.5f}};
    for (const Case &c : cases)
    {
        const UT_Vector3 ans = motion(c.vel, c.angvel)->getMaximumVelocity(c.radius);
        UT_Vector3 w = c.angvel;
        // The conversion works in place, so it is done on a copy; c is const.
        w.degToRad();
        // Many directions are perpendicular to w, so the test checks the angle and the length of
        // the added part and does not fix one vector.
        const UT_Vector3 extra = ans - c.vel;
        EXPECT_NEAR(extra.dot(w), 0, 1e-5f);
        EXPECT_NEAR(extra.length(), w.length() * c.radius, 1e-4f);
    }
}

TEST_F(SIM_MotionTest, ObjectsMoveWithTheirMotion)
{
    SIM_Object *o = myEngine->getSimulationObjects().newObject(false, -1);
    // The motion is stored under the name "Position", and the object has to find it there to
    // answer for its velocity.
    SIM_Motion *m =
        static_cast<SIM_Motion *>(o->createNamedSubData("Position", "SIM_Motion", 0));
    m->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 0));
    m->getOptions().setOptionV3("angvel", UT_Vector3(0, 0, 180));
    // The same half turn as in the motion test: at distance 1 from the z axis the object moves
    // with pi along y.
    expectNear(o->getVelocityAtPosition(UT_Vector3(1, 0, 0), false, false),
               UT_Vector3(0, (fpreal32)M_PI, 0), 1e-5f);
}
