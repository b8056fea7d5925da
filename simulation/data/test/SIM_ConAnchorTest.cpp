/*
 * Checks how constraint anchors turn their options, and the object they are tied to, into
 * positions, rotations, degree-of-freedom filters and guide shapes. Most tests take the same path:
 * anchor() builds an anchor with default options, the test sets the options it cares about,
 * initAnchor() ties the anchor to an object, and the getters are compared with values worked out
 * by hand. World-space anchors answer without initAnchor(); object anchors fall back to their own
 * offset or turn until it has run. A tie to an object lasts for the current step, so after the
 * engine moves on initAnchor() is due again.
 */
#include "ConTestUtil.h"
#include "SimDataTest.h"

#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Quadric.h"
#include "SIM_ConAnchorAlignAxis.h"
#include "SIM_ConAnchorObjPointIdPos.h"
#include "SIM_ConAnchorObjPointNumPos.h"
#include "SIM_ConAnchorObjPointNumRot.h"
#include "SIM_ConAnchorObjPrimPos.h"
#include "SIM_ConAnchorObjSpacePos.h"
#include "SIM_ConAnchorObjSpaceRot.h"
#include "SIM_ConAnchorWorldSpacePos.h"
#include "SIM_ConAnchorWorldSpaceRot.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_Motion.h"
#include "SIM_PositionSimple.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

namespace
{
// Compares two rotations by what they do to the three unit axes instead of by their components. A
// quaternion and its negative stand for the same turn, so a component check would reject equal
// rotations.
void
expectSameRotation(const UT_Quaternion &a, const UT_Quaternion &b)
{
    for (const UT_Vector3 &v : {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 1)})
    {
        const UT_Vector3 ra = a.rotate(v), rb = b.rotate(v);
        conExpectVec(ra, rb.x(), rb.y(), rb.z());
    }
}

// Builds a 90 degree turn about axis, which must have unit length. A quaternion holds the half
// angle, hence pi / 4: for (1, 0, 0) the result is about (0.707, 0, 0, 0.707), vector part first
// and w last.
UT_Quaternion
quarterTurn(const UT_Vector3 &axis)
{
    const fpreal32 s = (fpreal32)std::sin(M_PI / 4), c = (fpreal32)std::cos(M_PI / 4);
    return UT_Quaternion(axis * s, c);
}
} // namespace

// Fixture that supplies anchors, a placed object and point attributes, so that the tests hold
// little more than options and expected numbers.
class SIM_ConAnchorTest : public SimDataTest
{
protected:
    // The type string and T have to name the same class. Loading the parameter defaults first
    // gives the options a test does not set a defined value, such as primitive -1 in
    // PrimitivePosition.
    template <typename T> T *anchor(const char *type)
    {
        T *a = makeAs<T>(type);
        a->initializeFromParmDefaults();
        return a;
    }
    // An object named "box" translated by t (and turned by q), with the
    // geometry given.
    SIM_Object *object(const UT_Vector3 &t, GU_Detail *gdp = nullptr,
                       const UT_Quaternion &q = UT_Quaternion())
    {
        // Without a gdp the object gets no "Geometry" sub-data, which is enough for anchors that
        // need just the object's transform. The name "box" is shared by all objects made here, so
        // tests tell them apart by pointer or id.
        SIM_Object *o = newObject();
        o->setName("box");
        SIM_PositionSimple *pos = static_cast<SIM_PositionSimple *>(
            o->createNamedSubData("Position", "SIM_PositionSimple", 0));
        pos->getOptions().setOptionV3("t", t);
        pos->getOptions().setOptionQ("orient", q);
        if (gdp)
            static_cast<SIM_GeometryCopy *>(
                o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0))
                ->setOwnGeometry(gdp);
        return o;
    }
    // Adds a four-byte integer point attribute and fills it from v in point order. Points past the
    // end of v keep the default of -1; v must not be longer than the point list, as the index is
    // not checked.
    static void addIntAttrib(GU_Detail *gdp, const char *name, const std::vector<int> &v)
    {
        const int def = -1;
        const int off = gdp->pointAttribs().append(name, 4, GB_ATTRIB_INT, &def);
        for (size_t i = 0; i < v.size(); ++i)
            *gdp->points()((int)i)->castAttribData<int32>(off) = v[i];
    }
    // Adds a float attribute of size bytes and gives every point the same value. The component
    // count is size / 4, so 12 means three floats and 16 means four; v needs at least that many
    // entries, and def has room for no more than four.
    static void addVecAttrib(GU_Detail *gdp, const char *name, int size, GB_AttribType type,
                             const std::vector<fpreal32> &v)
    {
        const fpreal32 def[4] = {0, 0, 0, 0};
        const int off = gdp->pointAttribs().append(name, size, type, def);
        for (int i = 0; i < gdp->getNumPoints(); ++i)
            for (int c = 0; c < size / 4; ++c)
                gdp->points()(i)->castAttribData<fpreal32>(off)[c] = v[(size_t)c];
    }
};

// The filters split a vector into the part the constraint holds (con) and the part it leaves free
// (uncon), so in each case the two matrices add up to the identity.
TEST_F(SIM_ConAnchorTest, PositionalFiltersByConstraintType)
{
    SIM_ConAnchorWorldSpacePos *a =
        anchor<SIM_ConAnchorWorldSpacePos>("SIM_ConAnchorWorldSpacePos");
    struct Case
    {
        int condof;
        UT_Vector3 dir;
        UT_Matrix3 con, uncon;
    };
    // With d as the unit direction, type 1 holds motion along d and type 2 holds the plane across
    // it. For type 2 and (0, 0, 2), d is (0, 0, 1) and con is the identity less diag(0, 0, 1),
    // that is diag(1, 1, 0). The lengths 2 and 3 show that the direction is normalised. Type 3
    // holds everything, and the out-of-range types 7 and -1 behave like 0 and hold nothing.
    const Case cases[] = {
        {2, UT_Vector3(0, 0, 2), conDiag(1, 1, 0), conDiag(0, 0, 1)},
        {1, UT_Vector3(0, 3, 0), conDiag(0, 1, 0), conDiag(1, 0, 1)},
        {3, UT_Vector3(0, 1, 0), conDiag(1, 1, 1), conDiag(0, 0, 0)},
        {0, UT_Vector3(0, 1, 0), conDiag(0, 0, 0), conDiag(1, 1, 1)},
        {7, UT_Vector3(0, 1, 0), conDiag(0, 0, 0), conDiag(1, 1, 1)},
        {-1, UT_Vector3(0, 1, 0), conDiag(0, 0, 0), conDiag(1, 1, 1)},
    };
    // One anchor serves all the cases, so the filters must follow the options at each call and not
    // a result kept from the call before.
    for (const Case &c : cases)
    {
        a->getOptions().setOptionI("condof", c.condof);
        a->getOptions().setOptionV3("condir", c.dir);
        UT_Matrix3 con, uncon;
        a->getConDOFFilter(con, 0);
        a->getUnconDOFFilter(uncon, 0);
        SCOPED_TRACE(c.condof);
        conExpectMat(con, c.con);
        conExpectMat(uncon, c.uncon);
    }
}

// A rotational anchor turns "condir" by its own orientation before it builds the filters. Here 90
// degrees about z carries (1, 0, 0) to (0, 1, 0), so type 1 holds y and leaves x and z free.
TEST_F(SIM_ConAnchorTest, RotationalFilterTurnsTheDirection)
{
    SIM_ConAnchorWorldSpaceRot *a =
        anchor<SIM_ConAnchorWorldSpaceRot>("SIM_ConAnchorWorldSpaceRot");
    a->getOptions().setOptionV3("r", UT_Vector3(0, 0, 90));
    a->getOptions().setOptionI("condof", 1);
    a->getOptions().setOptionV3("condir", UT_Vector3(1, 0, 0));
    UT_Matrix3 con, uncon;
    a->getConDOFFilter(con, 0);
    a->getUnconDOFFilter(uncon, 0);
    conExpectMat(con, conDiag(0, 1, 0));
    conExpectMat(uncon, conDiag(1, 0, 1));
}

// World-space anchors read their state straight from the options, with no object involved, so they
// never report that initialisation is due here.
TEST_F(SIM_ConAnchorTest, WorldSpaceAnchors)
{
    SIM_ConAnchorWorldSpaceRot *rot =
        anchor<SIM_ConAnchorWorldSpaceRot>("SIM_ConAnchorWorldSpaceRot");
    rot->getOptions().setOptionV3("r", UT_Vector3(90, 0, 0));
    rot->getOptions().setOptionV3("angvel", UT_Vector3(1, 2, 3));
    rot->getOptions().setOptionV3("worldspacepos", UT_Vector3(7, 8, 9));
    expectSameRotation(rot->getOrientation(0), quarterTurn(UT_Vector3(1, 0, 0)));
    // The world-space "angvel" comes back as it was set, without the change from degrees to
    // radians that object anchors make. The time passed in has no effect on it.
    conExpectVec(rot->getAngularVelocity(3), 1, 2, 3);
    conExpectVec(rot->getGuidePosition(0), 7, 8, 9);
    EXPECT_FALSE(rot->getNeedsInit());

    SIM_ConAnchorWorldSpacePos *pos =
        anchor<SIM_ConAnchorWorldSpacePos>("SIM_ConAnchorWorldSpacePos");
    // Placing the anchor from a world position needs no object here, so null is passed; the point
    // itself becomes the anchor's position.
    pos->initParmsFromWorldSpacePosition(UT_Vector3(4, 5, 6), nullptr);
    conExpectVec(pos->getPosition(0), 4, 5, 6);
    pos->getOptions().setOptionV3("vel", UT_Vector3(1, 0, 0));
    conExpectVec(pos->getVelocity(12.5), 1, 0, 0);
    EXPECT_FALSE(pos->getNeedsInit());
    EXPECT_EQ(pos->getReferencedObject(0), nullptr);
}

// The orientation turns the -z axis onto the direction from sub-anchor "A" to sub-anchor "B". The
// sub-data names decide which end is which.
TEST_F(SIM_ConAnchorTest, AlignAxis)
{
    SIM_ConAnchorAlignAxis *align = anchor<SIM_ConAnchorAlignAxis>("SIM_ConAnchorAlignAxis");
    SIM_ConAnchorWorldSpacePos *a = static_cast<SIM_ConAnchorWorldSpacePos *>(
        align->createNamedSubData("A", "SIM_ConAnchorWorldSpacePos", 0));
    // One positional sub-anchor: identity, and initialisation reaches it.
    a->getOptions().setOptionB("useworldspacepos", true);
    // The pending world-space placement on A is what makes the align anchor ask for
    // initialisation. Once it has been carried out, the flag on A is cleared and the request goes
    // away.
    a->getOptions().setOptionV3("worldspacepos", UT_Vector3(0, 0, 0));
    expectSameRotation(align->getOrientation(0), UT_Quaternion());
    EXPECT_TRUE(align->getNeedsInit());
    align->initAnchor(nullptr);
    const SIM_ConAnchorSpatial *ca = nullptr, *cb = nullptr;
    // B does not exist yet, so its pointer comes back null; callers have to allow for a missing
    // end.
    align->getConstPositions(&ca, &cb);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(cb, nullptr);
    EXPECT_FALSE(ca->getOptions().getOptionB("useworldspacepos"));
    EXPECT_FALSE(align->getNeedsInit());

    SIM_ConAnchorWorldSpacePos *b = static_cast<SIM_ConAnchorWorldSpacePos *>(
        align->createNamedSubData("B", "SIM_ConAnchorWorldSpacePos", 0));
    // A sits at the origin, so the direction is already -z and no turn is needed. The distance of
    // 5 plays no part.
    b->getOptions().setOptionV3("t", UT_Vector3(0, 0, -5));
    expectSameRotation(align->getOrientation(0), UT_Quaternion());
    // Now the direction is +y. Turning -z onto +y is a quarter turn about +x, since (0, 0, -1) x
    // (0, 1, 0) = (1, 0, 0).
    b->getOptions().setOptionV3("t", UT_Vector3(0, 3, 0));
    const UT_Quaternion q = align->getOrientation(0);
    conExpectVec(q.rotate(UT_Vector3(0, 0, -1)), 0, 1, 0);
    expectSameRotation(q, quarterTurn(UT_Vector3(1, 0, 0)));
    conExpectVec(align->getAngularVelocity(0), 0, 0, 0);
    // Coincident ends or a zero axis: identity.
    b->getOptions().setOptionV3("t", UT_Vector3(0, 0, 0));
    expectSameRotation(align->getOrientation(0), UT_Quaternion());
}

TEST_F(SIM_ConAnchorTest, ObjectSpacePositionFollowsTheObject)
{
    SIM_Object *o = object(UT_Vector3(1, 2, 3));
    SIM_ConAnchorObjSpacePos *a = anchor<SIM_ConAnchorObjSpacePos>("SIM_ConAnchorObjSpacePos");
    // Before initAnchor() there is no object to follow, so the offset itself is returned as the
    // position. Afterwards the object's translation is added: (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    a->getOptions().setOptionV3("offset", UT_Vector3(0, 1, 0));
    EXPECT_TRUE(a->getNeedsInit());
    conExpectVec(a->getPosition(0), 0, 1, 0);
    UT_String spec;
    EXPECT_TRUE(a->getObjectSpecification(spec));
    EXPECT_STREQ(spec.buffer(), "*");

    a->initAnchor(o);
    EXPECT_FALSE(a->getNeedsInit());
    EXPECT_EQ(a->getReferencedObject(0), o);
    conExpectVec(a->getPosition(0), 1, 3, 3);

    // World-space placement on an object moved by (2, 0, 0).
    SIM_Object *moved = object(UT_Vector3(2, 0, 0));
    // Initialisation turns the world point into an offset in the object's space, (5, 0, 0) - (2,
    // 0, 0) = (3, 0, 0), and clears the flag so that the conversion is not repeated. From then on
    // the offset alone places the anchor.
    SIM_ConAnchorObjSpacePos *w = anchor<SIM_ConAnchorObjSpacePos>("SIM_ConAnchorObjSpacePos");
    w->getOptions().setOptionB("useworldspacepos", true);
    w->getOptions().setOptionV3("worldspacepos", UT_Vector3(5, 0, 0));
    w->initAnchor(moved);
    conExpectVec(w->getOptions().getOptionV3("offset"), 3, 0, 0);
    EXPECT_FALSE(w->getOptions().getOptionB("useworldspacepos"));
    conExpectVec(w->getPosition(0), 5, 0, 0);

    // Tiny offsets count as none: a length of 2e-5 is an offset, 1e-5 is not.
    for (const auto &c : {std::make_pair(UT_Vector3(0, 0, 2e-5f), true),
                          std::make_pair(UT_Vector3(1e-5f, 0, 0), false)})
    {
        w->getOptions().setOptionV3("offset", c.first);
        EXPECT_EQ(w->hasOffset(), c.second);
    }
}

// The order of the two turns matters. Take the y axis: the anchor's turn about y leaves it alone
// and the object's turn about x carries it to z. The other order would carry it to z first and
// then on to x.
TEST_F(SIM_ConAnchorTest, ObjectSpaceRotationComposesObjectFirst)
{
    const UT_Quaternion qx = quarterTurn(UT_Vector3(1, 0, 0));
    SIM_Object *o = object(UT_Vector3(0, 0, 0), nullptr, qx);
    SIM_ConAnchorObjSpaceRot *a = anchor<SIM_ConAnchorObjSpaceRot>("SIM_ConAnchorObjSpaceRot");
    a->getOptions().setOptionV3("r", UT_Vector3(0, 90, 0));
    const UT_Quaternion qy = quarterTurn(UT_Vector3(0, 1, 0));
    expectSameRotation(a->getOrientation(0), qy);
    EXPECT_TRUE(a->getNeedsInit());
    a->initAnchor(o);
    EXPECT_FALSE(a->getNeedsInit());
    // The anchor's own turn, then the object's.
    expectSameRotation(a->getOrientation(0), qx * qy);
    // Without a motion the object does not turn.
    conExpectVec(a->getAngularVelocity(0), 0, 0, 0);
}

// Motions keep "angvel" in degrees per second; object anchors hand it on in
// radians per second, the unit their callers (springs, hard constraints)
// use: half a turn per second is pi.
TEST_F(SIM_ConAnchorTest, ObjectRotationAngularVelocityInRadiansPerSecond)
{
    // Built by hand because object() attaches a SIM_PositionSimple, while this test needs a
    // SIM_Motion as "Position" to give the object a spin.
    SIM_Object *o = newObject();
    o->setName("spinner");
    SIM_Motion *motion =
        static_cast<SIM_Motion *>(o->createNamedSubData("Position", "SIM_Motion", 0));
    ASSERT_TRUE(motion);
    motion->getOptions().setOptionV3("angvel", UT_Vector3(0, 0, 180));
    SIM_ConAnchorObjSpaceRot *a = anchor<SIM_ConAnchorObjSpaceRot>("SIM_ConAnchorObjSpaceRot");
    a->initAnchor(o);
    const UT_Vector3 w = a->getAngularVelocity(0);
    EXPECT_NEAR(w.x(), 0, 1e-6);
    EXPECT_NEAR(w.y(), 0, 1e-6);
    EXPECT_NEAR(w.z(), 3.14159265, 1e-5);
}

TEST_F(SIM_ConAnchorTest, PrimitivePosition)
{
    // A unit square that covers x from 1 to 2 and y from 2 to 3 in world space, at z = 3.
    SIM_Object *o =
        object(UT_Vector3(1, 2, 3),
               makeDetail({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
    SIM_ConAnchorObjPrimPos *a = anchor<SIM_ConAnchorObjPrimPos>("SIM_ConAnchorObjPrimPos");
    a->getOptions().setOptionV3("offset", UT_Vector3(0, 1, 0));
    a->initAnchor(o);
    // Primitive -1: the offset through the transforms.
    conExpectVec(a->getPosition(0), 1, 3, 3);

    SIM_ConAnchorObjPrimPos *w = anchor<SIM_ConAnchorObjPrimPos>("SIM_ConAnchorObjPrimPos");
    w->getOptions().setOptionB("useworldspacepos", true);
    // This point lies 4 above the square, and its x and y fall inside it. The closest point is
    // therefore (1.25, 2.5, 3), and the height is dropped instead of being kept as an offset.
    w->getOptions().setOptionV3("worldspacepos", UT_Vector3(1.25f, 2.5f, 7));
    w->initAnchor(o);
    EXPECT_EQ(w->getOptions().getOptionI("primitive"), 0);
    // The anchor sits at the closest point of the square.
    conExpectVec(w->getPosition(0), 1.25f, 2.5f, 3);
}

TEST_F(SIM_ConAnchorTest, PointNumberAndIdPositions)
{
    // Ids 10, 11 and 12 differ from the point numbers 0, 1 and 2, so mixing up an id with a number
    // cannot pass unnoticed.
    GU_Detail *gdp = makeDetail({{0, 0, 0}, {3, 0, 0}, {0, 1, 0}}, {});
    addIntAttrib(gdp, "id", {10, 11, 12});
    SIM_Object *o = object(UT_Vector3(0, 0, 5), gdp);

    SIM_ConAnchorObjPointNumPos *num =
        anchor<SIM_ConAnchorObjPointNumPos>("SIM_ConAnchorObjPointNumPos");
    // Point 2 is at (0, 1, 0); the offset (1, 0, 0) and the object's translation (0, 0, 5) bring
    // it to (1, 1, 5). With three points, 3 is the first number out of range.
    num->getOptions().setOptionI("pointnum", 2);
    num->getOptions().setOptionV3("offset", UT_Vector3(1, 0, 0));
    num->initAnchor(o);
    conExpectVec(num->getPosition(0), 1, 1, 5);
    // Out of range: the offset in the object's space.
    num->getOptions().setOptionI("pointnum", 3);
    conExpectVec(num->getPosition(0), 1, 0, 5);

    SIM_ConAnchorObjPointIdPos *id =
        anchor<SIM_ConAnchorObjPointIdPos>("SIM_ConAnchorObjPointIdPos");
    id->getOptions().setOptionS("idattribname", "");
    // Id 11 belongs to point 1, which gives (3, 0, 5) in world space. The lookup leaves a
    // "PointMapping_id" sub-data on the geometry. An id that no point carries, such as 99, gives
    // -1.
    id->getOptions().setOptionI("pointid", 11);
    id->initAnchor(o);
    EXPECT_EQ(id->getPoint(), 1);
    EXPECT_NE(o->getGeometry()->getConstNamedSubData("PointMapping_id"), nullptr);
    conExpectVec(id->getPosition(0), 3, 0, 5);
    id->getOptions().setOptionI("pointid", 99);
    EXPECT_EQ(id->getPoint(), -1);

    // World-space placement picks the nearest point; the id anchor stores
    // that point's id (the object is known before the conversion).
    SIM_ConAnchorObjPointIdPos *wid =
        anchor<SIM_ConAnchorObjPointIdPos>("SIM_ConAnchorObjPointIdPos");
    wid->getOptions().setOptionB("useworldspacepos", true);
    // In the object's space this is (2.5, 0, 0), which is 0.5 from point 1 and 2.5 from point 0,
    // so id 11 is stored.
    wid->getOptions().setOptionV3("worldspacepos", UT_Vector3(2.5f, 0, 5));
    wid->initAnchor(o);
    EXPECT_EQ(wid->getOptions().getOptionI("pointid"), 11);
    EXPECT_FALSE(wid->getOptions().getOptionB("useworldspacepos"));
    SIM_ConAnchorObjPointNumPos *wnum =
        anchor<SIM_ConAnchorObjPointNumPos>("SIM_ConAnchorObjPointNumPos");
    wnum->getOptions().setOptionB("useworldspacepos", true);
    // In the object's space this is (0, 0.9, 0), 0.1 away from point 2 and 0.9 from point 0.
    wnum->getOptions().setOptionV3("worldspacepos", UT_Vector3(0, 0.9f, 5));
    wnum->initAnchor(o);
    EXPECT_EQ(wnum->getOptions().getOptionI("pointnum"), 2);

    // No integer "id" attribute: the id of any point is -1.
    SIM_Object *plain = object(UT_Vector3(0, 0, 0), makeDetail({{0, 0, 0}}, {}));
    SIM_ConAnchorObjPointIdPos *none =
        anchor<SIM_ConAnchorObjPointIdPos>("SIM_ConAnchorObjPointIdPos");
    none->initAnchor(plain);
    none->setPoint(0);
    EXPECT_EQ(none->getOptions().getOptionI("pointid"), -1);
}

TEST_F(SIM_ConAnchorTest, PointRotationFrames)
{
    // Up (0, 1, 1), out (0, 0, 2): out becomes (0, 0, 1), up (0, 1, 0) and
    // X = up x out = (1, 0, 0).
    UT_DMatrix4 frame(1.0);
    // The part of up that lies along out is removed: (0, 1, 1) less (0, 0, 1) leaves (0, 1, 0).
    // Out keeps its direction and up gives way.
    ASSERT_TRUE(SIM_ConAnchorObjPointRot::buildUpOutFrame(UT_Vector3(0, 1, 1),
                                                          UT_Vector3(0, 0, 2), frame));
    const fpreal64 expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(frame(r, c), expected[r][c], 1e-6);
    // A zero out vector, or up along out, has no frame (the point's frame
    // is skipped rather than made singular).
    EXPECT_FALSE(SIM_ConAnchorObjPointRot::buildUpOutFrame(UT_Vector3(0, 1, 0),
                                                           UT_Vector3(0, 0, 0), frame));
    // Up lies along out, so nothing is left of it once that part is removed, and no X axis can be
    // formed. The zero up vector below fails for the same reason.
    EXPECT_FALSE(SIM_ConAnchorObjPointRot::buildUpOutFrame(UT_Vector3(0, 0, 3),
                                                           UT_Vector3(0, 0, 1), frame));
    EXPECT_FALSE(SIM_ConAnchorObjPointRot::buildUpOutFrame(UT_Vector3(0, 0, 0),
                                                           UT_Vector3(0, 0, 1), frame));
}

// Covers which point attributes decide the rotation, and what happens when they cannot form a
// frame. The object itself is not turned, so the result comes from the point alone.
TEST_F(SIM_ConAnchorTest, PointRotationAttributes)
{
    const UT_Quaternion qz = quarterTurn(UT_Vector3(0, 0, 1));
    // The orient flag decides whether that attribute is added; up and out are present in every
    // case. Both must hold three values, since addVecAttrib() reads 12 / 4 of them.
    struct Case
    {
        bool orient;
        std::vector<fpreal32> up, out;
        UT_Quaternion expected;
    };
    // The first two cases share the same up and out, but these give a quarter turn about -z while
    // qz is one about +z. The results are opposite, so the first case fails if orient is ignored.
    const Case cases[] = {
        // The orient attribute wins over up and out.
        {true, {1, 0, 0}, {0, 0, 1}, qz},
        // Up along x, out along z: X = up x out = -y, a quarter turn
        // about -z.
        {false, {1, 0, 0}, {0, 0, 1}, quarterTurn(UT_Vector3(0, 0, -1))},
        // Degenerate frames leave the object's rotation alone.
        {false, {0, 1, 0}, {0, 0, 0}, UT_Quaternion()},
        {false, {0, 0, 2}, {0, 0, 1}, UT_Quaternion()},
    };
    for (const Case &c : cases)
    {
        GU_Detail *gdp = makeDetail({{0, 0, 0}}, {});
        if (c.orient)
            addVecAttrib(gdp, "orient", 16, GB_ATTRIB_FLOAT,
                         {qz.x(), qz.y(), qz.z(), qz.w()});
        addVecAttrib(gdp, "up", 12, GB_ATTRIB_VECTOR, c.up);
        addVecAttrib(gdp, "out", 12, GB_ATTRIB_VECTOR, c.out);
        SIM_Object *o = object(UT_Vector3(0, 0, 0), gdp);
        SIM_ConAnchorObjPointNumRot *a =
            anchor<SIM_ConAnchorObjPointNumRot>("SIM_ConAnchorObjPointNumRot");
        a->getOptions().setOptionI("pointnum", 0);
        // All three names are set even when the point has no "orient" attribute, so the anchor has
        // to notice that it is missing and go on to up and out.
        a->getOptions().setOptionS("orientattribname", "orient");
        a->getOptions().setOptionS("upattribname", "up");
        a->getOptions().setOptionS("outattribname", "out");
        a->initAnchor(o);
        const UT_Quaternion q = a->getOrientation(0);
        expectSameRotation(q, c.expected);
        // Normalising a zero-length vector could give NaN, so the four components are checked
        // directly as well.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(q[i]));
    }
}

TEST_F(SIM_ConAnchorTest, GuideShapes)
{
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("c", 0);
    // Left without a "color" at first, which gives the white sphere; the colour is set further
    // down for the rotational anchors.
    SIM_Options options;
    SIM_ConAnchorWorldSpacePos *pos =
        anchor<SIM_ConAnchorWorldSpacePos>("SIM_ConAnchorWorldSpacePos");
    pos->getOptions().setOptionV3("t", UT_Vector3(1, 2, 3));
    // condof 0: a white sphere of radius 0.1 scaled by 0.2.
    pos->getOptions().setOptionI("condof", 0);
    GU_DetailHandle gdh = conNewGuide();
    pos->buildAnchorGuideGeometry(options, gdh, *rel, 0);
    std::vector<ConGuidePrim> prims = conGuidePrims(gdh);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].myType, (unsigned)GEOPRIMSPHERE);
    conExpectVec(prims[0].myColor, 1, 1, 1);
    {
        const GU_Detail *gdp = gdh.readLock();
        // The sphere's size sits in the primitive's transform, 0.1 * 0.2 = 0.02 on the diagonal,
        // while its place is held by the primitive's point.
        const UT_Matrix4 m =
            static_cast<const GEO_Quadric *>(gdp->primitives()(0))->getTransform4();
        EXPECT_NEAR(m(0, 0), 0.02f, 1e-6);
        EXPECT_NEAR(m(1, 1), 0.02f, 1e-6);
        conExpectVec(UT_Vector3(gdp->points()(0)->getPos()), 1, 2, 3);
        // Pairs with the readLock() above; the detail must not be used through this pointer
        // afterwards.
        gdh.unlock(gdp);
    }

    // Rotational anchors: three axis tubes, plus the disc or rod of
    // constraint types 1 and 2, in the colour of the options.
    options.setOptionV3("color", UT_Vector3(0, 1, 0));
    SIM_ConAnchorWorldSpaceRot *rot =
        anchor<SIM_ConAnchorWorldSpaceRot>("SIM_ConAnchorWorldSpaceRot");
    // Pairs of constraint type and expected number of primitives. Types 1 and 2 give 3 + 1 = 4,
    // and types 3 and 0 add nothing to the three axes. The disc and the rod are tubes as well, so
    // one type check fits them all.
    for (const auto &c : {std::make_pair(3, 3u), std::make_pair(1, 4u), std::make_pair(2, 4u),
                          std::make_pair(0, 3u)})
    {
        rot->getOptions().setOptionI("condof", c.first);
        // A new guide for each type keeps the count to the shapes of that type.
        GU_DetailHandle r = conNewGuide();
        rot->buildAnchorGuideGeometry(options, r, *rel, 0);
        prims = conGuidePrims(r);
        ASSERT_EQ(prims.size(), c.second) << c.first;
        for (const ConGuidePrim &p : prims)
        {
            EXPECT_EQ(p.myType, (unsigned)GEOPRIMTUBE);
            conExpectVec(p.myColor, 0, 1, 0);
        }
    }

    // An anchor on an object also draws the link to it: the object's
    // sphere and the line.
    SIM_Object *o = object(UT_Vector3(0, 0, 0), makeDetail({{0, 0, 0}, {1, 1, 1}}, {}));
    rel->addAffGroup(o);
    SIM_ConAnchorObjSpacePos *on = anchor<SIM_ConAnchorObjSpacePos>("SIM_ConAnchorObjSpacePos");
    on->initAnchor(o);
    GU_DetailHandle l = conNewGuide();
    on->buildAnchorGuideGeometry(options, l, *rel, 0);
    prims = conGuidePrims(l);
    // One shape for the anchor itself and two for the link, with the line as the last primitive.
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].myType, (unsigned)GEOPRIMSPHERE);
    EXPECT_EQ(prims[2].myType, (unsigned)GEOPRIMPOLY);

    // No detail: nothing, and no crash.
    pos->buildAnchorGuideGeometry(options, GU_DetailHandle(), *rel, 0);
}

TEST_F(SIM_ConAnchorTest, ReferenceHoldsForOneStepOnly)
{
    // The first time set resets the simulation; objects are made after it.
    myEngine->setSimulationTime(0, false, false);
    SIM_Object *o = object(UT_Vector3(1, 0, 0));
    // The id stays the same from step to step, so it is what the test uses to find the object
    // again after the engine has advanced.
    const int id = o->getObjectId();
    SIM_ConAnchorObjSpacePos *a = anchor<SIM_ConAnchorObjSpacePos>("SIM_ConAnchorObjSpacePos");
    a->initAnchor(o);
    const SIM_Time step = myEngine->getTimeStep();
    myEngine->setSimulationTime(step, false, false);
    const SIM_Time now = myEngine->getSimulationTime();
    ASSERT_NEAR(now, step, 1e-9);
    // Set in the step before: no object now, and initialisation is due.
    EXPECT_EQ(a->getReferencedObject(now), nullptr);
    EXPECT_TRUE(a->getNeedsInit());

    // Looks the object up afresh instead of reusing o, which was obtained before the step.
    // Initialising with the current object makes the reference good for this step.
    const SIM_Object *current = myEngine->getSimulationObjectFromId(id);
    ASSERT_NE(current, nullptr);
    a->initAnchor(current);
    EXPECT_EQ(a->getReferencedObject(now), current);
    // Half a step back: the engine's object at that time.
    const SIM_Object *half = a->getReferencedObject(now - step / 2);
    // Within the step the anchor returns the engine's object for the time asked for. It is a
    // separate object from the current one but carries the same id, so pointers must not be used
    // to test whether two times show the same object.
    EXPECT_EQ(half, myEngine->getObjectAtTime(*current, now - step / 2, true));
    ASSERT_NE(half, nullptr);
    EXPECT_NE(half, current);
    EXPECT_EQ(half->getObjectId(), id);
}
