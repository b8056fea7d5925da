/*
 * Checks how WIRE_InputDetail turns a wire's input geometry, together with the object's
 * PhysicalParms and ForceModel options, into widths, densities, spring constants, rest lengths,
 * rest rotations and point masses. The fixture tests build a GU_Detail, attach it to a new object
 * with wire(), set options or attributes, and then construct the detail and compare its getters
 * with hand-computed numbers. Options and attributes are set before the detail that is meant to
 * see them is constructed. Widths and the no-collide flag are also read through
 * WIRE_SimpleDetailReader, and the half-way rotation function is tested alone.
 */
#include "WireTest.h"

#include "GB_AttribType.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"
#include "UT_Quaternion.h"
#include "WIRE_ForceModel.h"
#include "WIRE_InputDetail.h"
#include "WIRE_PhysicalParms.h"
#include "WIRE_SimpleDetailReader.h"

#include <cmath>
#include <random>

namespace
{
const fpreal64 thePi = 3.141592653589793;

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped. Both inputs must have unit length, or the product misses 1 even for equal rotations.
// The value is the cosine of half the angle between the two, so a tolerance of 1e-5 lets through
// about 0.009 radians, or half a degree.
void
expectSameRotation(const UT_Quaternion &a, const UT_Quaternion &b, fpreal32 tol = 1e-5f)
{
    const fpreal32 d = std::fabs(a.dot(b));
    EXPECT_NEAR(d, 1.0f, tol) << a << " vs " << b;
}
} // namespace

class WireInputDetailTest : public WireTest
{
protected:
    // Remembers the geometry in myInput so that a test can pass it on to WIRE_InputDetail. Each
    // call replaces the previous one, so the detail has to be constructed before the next wire()
    // call.
    SIM_Object *wire(GU_Detail *gdp)
    {
        SIM_Object *obj = newObject();
        attachGeometry(obj, "InputGeometry", gdp);
        myInput = gdp;
        return obj;
    }
    // Returns the live options by reference, so a test writes straight into the object's data. A
    // test that never calls this leaves the object without PhysicalParms, which is the case
    // DefaultsWithoutParameterData relies on.
    UT_Options &physOptions(SIM_Object *obj)
    {
        return static_cast<WIRE_PhysicalParms *>(
                   SIM_Data::castPointerToType(subData(obj, "PhysicalParms", "WIRE_PhysicalParms"),
                                               "WIRE_PhysicalParms"))
            ->getOptions();
    }
    UT_Options &forceOptions(SIM_Object *obj)
    {
        return static_cast<WIRE_ForceModel *>(
                   SIM_Data::castPointerToType(subData(obj, "ForceModel", "WIRE_ForceModel"),
                                               "WIRE_ForceModel"))
            ->getOptions();
    }
    // Geometry of the latest wire() call, null before the first one.
    GU_Detail *myInput = nullptr;
};

TEST(WireHalfRotation, SameRotationAndHalfTurn)
{
    const UT_Quaternion q(0.2f, -0.3f, 0.5f, 0.787401f);
    // Half way between a rotation and itself is the rotation again. The expected value is scaled
    // to unit length because expectSameRotation needs it.
    expectSameRotation(wireGetHalfRotation(q, q), q * (1.0f / q.length()));
    const UT_Quaternion z180(0, 0, 1, 0);
    UT_Quaternion z90;
    z90.updateFromAngleAxis(fpreal32(thePi / 2), UT_Vector3(0, 0, 1));
    // The identity and the half turn have a dot product of 0, the edge where neither sign of the
    // quaternion is nearer. The result must still be the quarter turn about z.
    expectSameRotation(wireGetHalfRotation(UT_Quaternion(), z180), z90);
}

TEST_F(WireInputDetailTest, DefaultsWithoutParameterData)
{
    // The last argument is the step per segment, so this is one segment of length 2.
    SIM_Object *obj = wire(makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0)));
    WIRE_InputDetail d(*obj, myInput);
    EXPECT_FLOAT_EQ(d.getWidth(0, 0), 0.01f);
    EXPECT_FLOAT_EQ(d.getDensity(0, 1), 1000.0f);
    // adjust for length divides by the rest length 2
    EXPECT_FLOAT_EQ(d.getLinearSpringConstant(0, 0), 50.0f);
    EXPECT_FLOAT_EQ(d.getLinearDampingConstant(0, 0), 0.0f);
    // The angular default of 1 is divided by the rest length as well: 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(d.getAngularSpringConstant(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(d.getAngularDampingConstant(0, 0), 0.0f);
    // the last vertex of an open wire starts no segment: length 0, undivided
    EXPECT_FLOAT_EQ(d.getRestLength(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(d.getLinearSpringConstant(0, 1), 100.0f);
    // computemass on, density 1000, width 0.01, length 2
    const fpreal64 m = thePi * 2 * 0.005 * 0.005 * 1000;
    // The point takes the mass of the whole cylinder, not half of it. The radius is half the
    // width, so pi * 0.005 * 0.005 * 2 * 1000 is about 0.157.
    EXPECT_NEAR(d.getMass(0), m, 1e-6 * m);
}

TEST_F(WireInputDetailTest, SingleSegmentMasses)
{
    // With computemass off, the mass of 3 is split over the two points and gives 1.5, whatever the
    // width. With it on, the mass option is ignored and both points get the full cylinder: pi *
    // 0.05 * 0.05 * 1.5 * 500 is about 5.89, and the thicker, lighter wire gives about 0.094.
    struct Case
    {
        bool computemass;
        fpreal32 width, density, mass, expected;
    } const cases[] = {
        {false, 0.1f, 500, 3.0f, 1.5f},
        {false, 0.0f, 500, 3.0f, 1.5f}, // no computed mass: shared evenly
        {true, 0.1f, 500, 3.0f, fpreal32(thePi * 1.5 * 0.05 * 0.05 * 500)},
        {true, 0.2f, 2, 3.0f, fpreal32(thePi * 1.5 * 0.1 * 0.1 * 2)},
    };
    for (const Case &c : cases)
    {
        // A new object for each case keeps options from carrying over to the next one.
        SIM_Object *obj = wire(makeLine(1, UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 1.5f)));
        UT_Options &o = physOptions(obj);
        o.setOptionB("computemass", c.computemass);
        o.setOptionF("width", c.width);
        o.setOptionF("density", c.density);
        o.setOptionF("mass", c.mass);
        WIRE_InputDetail d(*obj, myInput);
        // The tolerance scales with the expected mass, since the cases range from about 0.09 to
        // 5.9.
        EXPECT_NEAR(d.getMass(0), c.expected, 1e-6f * c.expected) << c.computemass << c.width;
        EXPECT_NEAR(d.getMass(1), c.expected, 1e-6f * c.expected) << c.computemass << c.width;
    }
}

TEST_F(WireInputDetailTest, MassAttributeWins)
{
    GU_Detail *gdp = makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0));
    // Class 0 is the point class. The value is the attribute's default, so all three points start
    // at 0.25 and only point 1 is then overwritten with 4.
    addFloat(gdp, 0, "mass", 0.25f);
    *gdp->points()(1)->castAttribData<fpreal32>(gdp->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT)) = 4.0f;
    SIM_Object *obj = wire(gdp);
    physOptions(obj).setOptionB("computemass", false);
    // Without the attribute, 10 shared over three points would give about 3.33 each, so a result
    // taken from the option would stand out.
    physOptions(obj).setOptionF("mass", 10);
    WIRE_InputDetail d(*obj, myInput);
    EXPECT_FLOAT_EQ(d.getMass(0), 0.25f);
    EXPECT_FLOAT_EQ(d.getMass(1), 4.0f);
    EXPECT_FLOAT_EQ(d.getMass(2), 0.25f);
}

TEST_F(WireInputDetailTest, AttributeClassOrder)
{
    // vertex over point over primitive over detail
    struct Case
    {
        // Indices into value[]: 0 point, 1 vertex, 2 primitive, 3 detail. Each case but the last
        // sets two neighbouring classes in the order, so together they fix the whole ranking.
        std::vector<int> classes;
        fpreal32 expected;
    } const cases[] = {{{1, 0}, 0.02f}, {{0, 2}, 0.05f}, {{2, 3}, 0.07f}, {{3}, 0.11f}};
    // The values differ per class, so the result shows which class was used.
    const fpreal32 value[4] = {5, 2, 7, 11};
    for (const Case &c : cases)
    {
        GU_Detail *gdp = makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0));
        for (int cls : c.classes)
        {
            addFloat(gdp, cls, "width", value[cls]);
            addFloat(gdp, cls, "klinear", value[cls]);
        }
        SIM_Object *obj = wire(gdp);
        WIRE_InputDetail d(*obj, myInput);
        // The attribute multiplies the parameter instead of replacing it: vertex value 2 times the
        // default width 0.01 gives 0.02.
        EXPECT_NEAR(d.getWidth(0, 0), c.expected, 1e-7f);
        // klinear 100 times the attribute, rest length 1
        EXPECT_NEAR(d.getLinearSpringConstant(0, 0), c.expected * 1e4f, 1e-2f);
        WIRE_SimpleDetailReader reader(*obj);
        // The simple reader has to resolve the classes in the same order as the input detail.
        EXPECT_NEAR(reader.getWidth(0, 1), c.expected, 1e-7f);
    }
}

TEST_F(WireInputDetailTest, SpringConstantsAndAdjustForLength)
{
    // Two segments of length 4, so every constant below is divided by 4: 8 becomes 2, 2 becomes
    // 0.5, 12 becomes 3 and 1 becomes 0.25.
    SIM_Object *obj = wire(makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(0, 4, 0)));
    UT_Options &o = forceOptions(obj);
    o.setOptionF("klinear", 8);
    o.setOptionF("damplinear", 2);
    o.setOptionF("kangular", 12);
    o.setOptionF("dampangular", 1);
    {
        WIRE_InputDetail d(*obj, myInput);
        EXPECT_FLOAT_EQ(d.getLinearSpringConstant(0, 1), 2.0f);
        EXPECT_FLOAT_EQ(d.getLinearDampingConstant(0, 1), 0.5f);
        EXPECT_FLOAT_EQ(d.getAngularSpringConstant(0, 0), 3.0f);
        EXPECT_FLOAT_EQ(d.getAngularDampingConstant(0, 0), 0.25f);
    }
    // Switches off the division by length. A second detail is constructed afterwards, and it must
    // return the options unchanged.
    o.setOptionB("adjustforlength", false);
    WIRE_InputDetail d(*obj, myInput);
    EXPECT_FLOAT_EQ(d.getLinearSpringConstant(0, 1), 8.0f);
    EXPECT_FLOAT_EQ(d.getAngularDampingConstant(0, 0), 1.0f);
}

TEST_F(WireInputDetailTest, RestRotationsFollowSegments)
{
    // an open and a closed primitive over random orientations: both ends'
    // orientations times their rest rotations give one frame whose z axis
    // runs along the segment
    const std::vector<UT_Vector3> pts = {UT_Vector3(0, 0, 0), UT_Vector3(1, 0.5f, 0),
                                         UT_Vector3(1, 2, 1), UT_Vector3(3, 0, 0),
                                         UT_Vector3(3, 1, 0), UT_Vector3(4, 1, 1)};
    GU_Detail *gdp = makeWire(pts, {{{0, 1, 2}, false}, {{3, 4, 5}, true}});
    const UT_Quaternion ident;
    gdp->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, ident.data());
    const int off = gdp->pointAttribs().getOffset("orient", 16, GB_ATTRIB_FLOAT);
    // A fixed seed keeps the orientations the same from run to run.
    std::mt19937 gen(5);
    std::uniform_real_distribution<fpreal32> u(-1, 1);
    std::vector<UT_Quaternion> orient;
    for (int i = 0; i < 6; ++i)
    {
        UT_Quaternion q(u(gen), u(gen), u(gen), u(gen));
        // Only a unit quaternion is a pure rotation; the random components have arbitrary length.
        q.normalize();
        orient.push_back(q);
        for (int c = 0; c < 4; ++c)
            gdp->points()(i)->castAttribData<fpreal32>(off)[c] = q(c);
    }
    SIM_Object *obj = wire(gdp);
    WIRE_InputDetail d(*obj, myInput);
    // Here a and b are vertex numbers within the primitive, while pa and pb are the matching point
    // numbers. The last row is the closing segment of the closed primitive, which runs from vertex
    // 2 back to vertex 0.
    struct Seg
    {
        int prim, a, b, pa, pb;
    } const segs[] = {{0, 0, 1, 0, 1}, {0, 1, 2, 1, 2}, {1, 0, 1, 3, 4}, {1, 1, 2, 4, 5},
                      {1, 2, 0, 5, 3}};
    for (const Seg &s : segs)
    {
        // The B rotation is stored the other way round from the A rotation, so it is conjugated
        // before it is applied to the orientation of its point.
        UT_Quaternion eb = d.getEndBRotation(s.prim, s.b);
        eb.conjugate();
        const UT_Quaternion ha = orient[size_t(s.pa)] * d.getEndARotation(s.prim, s.a);
        const UT_Quaternion hb = orient[size_t(s.pb)] * eb;
        expectSameRotation(ha, hb);
        UT_Vector3 dir = pts[size_t(s.pb)] - pts[size_t(s.pa)];
        // A segment's rest length is stored at the vertex where it starts.
        EXPECT_FLOAT_EQ(d.getRestLength(s.prim, s.a), dir.length());
        dir.normalize();
        expectNear(ha.rotate(UT_Vector3(0, 0, 1)), dir, 1e-5f);
    }
    // entries no segment fills stay at the identity
    EXPECT_EQ(d.getEndARotation(0, 2), ident);
    EXPECT_EQ(d.getEndBRotation(0, 0), ident);
    // In the closed primitive, vertex 0 is the end of the closing segment, so its B entry is
    // filled, unlike vertex 0 of the open one.
    EXPECT_NE(d.getEndBRotation(1, 0), ident);
}

TEST_F(WireInputDetailTest, DegenerateSegmentsAndLonePoints)
{
    // a zero-length segment and a one-vertex primitive
    GU_Detail *gdp = makeWire({UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1), UT_Vector3(5, 0, 0)},
                              {{{0, 1}, false}, {{2}, false}});
    SIM_Object *obj = wire(gdp);
    WIRE_InputDetail d(*obj, myInput);
    const UT_Quaternion ident;
    // A segment without length has no direction to build a frame from, so its rotations stay
    // exactly at the identity.
    EXPECT_EQ(d.getEndARotation(0, 0), ident);
    EXPECT_EQ(d.getEndBRotation(0, 1), ident);
    EXPECT_EQ(d.getRestLength(0, 0), 0.0f);
    EXPECT_EQ(d.getRestLength(1, 0), 0.0f);
    // Mass is computed from length by default: the zero-length segment adds nothing to point 0,
    // and point 2 belongs to no segment.
    EXPECT_EQ(d.getMass(0), 0.0f);
    EXPECT_EQ(d.getMass(2), 0.0f);
    // A rest length of 0 must not be divided by, so the default constant of 100 comes back as it
    // is.
    EXPECT_FLOAT_EQ(d.getLinearSpringConstant(0, 0), 100.0f);
}

TEST_F(WireInputDetailTest, NoCollideLookup)
{
    GU_Detail *gdp = makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0));
    SIM_Object *obj = wire(gdp);
    {
        WIRE_SimpleDetailReader reader(*obj);
        for (int v = 0; v < 3; ++v)
            EXPECT_FALSE(reader.getNoCollide(0, v));
        // Only InputGeometry is attached, so there is no live geometry, and the velocity offset
        // reports its missing value of -1.
        EXPECT_EQ(reader.getLiveGeometry(), nullptr);
        EXPECT_EQ(reader.getVelocityOffset(), -1);
    }
    const int32 one = 1;
    // The default of 1 flags every vertex, and vertex 1 is then cleared. This shows that the value
    // is read per vertex. A new reader is constructed after the attribute is added.
    const int off = gdp->vertexAttribs().append("nocollide", 4, GB_ATTRIB_INT, &one);
    *gdp->primitives()(0)->getVertex(1).castAttribData<int32>(off) = 0;
    WIRE_SimpleDetailReader reader(*obj);
    EXPECT_TRUE(reader.getNoCollide(0, 0));
    EXPECT_FALSE(reader.getNoCollide(0, 1));
}
