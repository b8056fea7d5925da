/*
 * Checks a force field that takes its force and torque from attributes on the nearest geometry
 * point and adds the contributions of scalar and vector fields. The helpers attach the sub-data
 * the force reads: a "Geometry" holding points and a "Position" holding a transform. Each test
 * then sets options on the force and queries it at a point or over a circle. The last test builds
 * the guide geometry and checks its lines, their colours and the transform returned beside them.
 */
#include "ForceTestUtil.h"
#include "SimDataTest.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_PrimPoly.h"
#include "OP_Options.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Force.h"
#include "SIM_ForceField.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_PositionSimple.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_VoxelArray.h"

#include <cmath>

namespace
{
// Naming the method through a derived class satisfies the access check for a protected member. The
// resulting member pointer belongs to the base class, so it can be applied to a plain
// SIM_ForceField without casting the object.
struct FieldGuide : SIM_ForceField
{
    static void build(const SIM_ForceField &force, const SIM_RootData &root,
                      const SIM_Options &options, const GU_DetailHandle &gdh, UT_DMatrix4 &xform)
    {
        (force.*(&FieldGuide::buildGuideGeometrySubclass))(root, options, gdh, &xform, 0);
    }
};
} // namespace

class SIM_ForceFieldTest : public SimDataTest
{
protected:
    SIM_ForceFieldTest()
    {
        // One data object is seen through two pointers, the general force interface and the
        // concrete class, and myOptions refers to the options inside it. Setting an option
        // therefore takes effect on the next force query.
        myObject = newObject();
        SIM_Data *d = make("SIM_ForceField");
        myForce = static_cast<SIM_Force *>(SIM_Data::castPointerToType(d, "SIM_Force"));
        myField = static_cast<SIM_ForceField *>(SIM_Data::castPointerToType(d, "SIM_ForceField"));
        myOptions = &myField->getOptions();
    }
    // Points with a force attribute (and a torque attribute when given),
    // attached as the force's geometry.
    SIM_Geometry *attachPoints(const std::vector<UT_Vector3> &pts,
                               const std::vector<UT_Vector3> &forces,
                               const std::vector<UT_Vector3> &torques = {})
    {
        // The force list, and the torque list when there is one, must be at least as long as the
        // list of points, since they are indexed together. The detail is handed to the geometry
        // data at the end and is not deleted here.
        GU_Detail *gdp = new GU_Detail();
        const fpreal32 def[3] = {0, 0, 0};
        const int f = gdp->pointAttribs().append("force", 12, GB_ATTRIB_VECTOR, def);
        // An index of -1 marks the missing torque attribute, and the loop below skips writing
        // torques for it. The size 12 is three 4-byte floats.
        const int t =
            torques.empty() ? -1 : gdp->pointAttribs().append("torque", 12, GB_ATTRIB_FLOAT, def);
        for (size_t i = 0; i < pts.size(); ++i)
        {
            GEO_Point *pt = gdp->insertPoint();
            pt->setPos(pts[i]);
            fpreal32 *v = pt->castAttribData<fpreal32>(f);
            v[0] = forces[i].x(), v[1] = forces[i].y(), v[2] = forces[i].z();
            if (t >= 0)
            {
                fpreal32 *w = pt->castAttribData<fpreal32>(t);
                w[0] = torques[i].x(), w[1] = torques[i].y(), w[2] = torques[i].z();
            }
        }
        SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            myForce->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        g->setOwnGeometry(gdp);
        return g;
    }
    // The rotation is in degrees: 90 about z turns a force along x into one along y.
    void position(const UT_Vector3 &t, const UT_Vector3 &r)
    {
        SIM_Data *p = myForce->createNamedSubData("Position", "SIM_PositionSimple", 0);
        SIM_Options &o =
            static_cast<SIM_PositionSimple *>(p->getPointerToType("SIM_PositionSimple"))
                ->getOptions();
        o.setOptionV3("t", t);
        o.setOptionV3("r", r);
    }
    // Queries with mass 1 and no spin. The torque is copied out on request, so tests that care
    // only about force can leave it off.
    UT_Vector3 force(const UT_Vector3 &p, const UT_Vector3 &v = UT_Vector3(0, 0, 0),
                     UT_Vector3 *torque = nullptr)
    {
        UT_Vector3 f, t;
        myForce->getForce(*myObject, p, v, UT_Vector3(0, 0, 0), 1, f, t);
        if (torque)
            *torque = t;
        return f;
    }

    SIM_Object *myObject;
    SIM_Force *myForce;
    SIM_ForceField *myField;
    SIM_Options *myOptions;
};

TEST_F(SIM_ForceFieldTest, NearestPointWithinTheMaximumDistance)
{
    attachPoints({{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 2}});
    struct Case
    {
        bool use;
        fpreal32 maxd;
        UT_Vector3 at;
        bool reached;
    };
    // A limit of 0 reaches just a point at the very same place, so 0.1 away gets nothing. A
    // negative limit acts as no limit, which is why 50 away is still reached with -2. With the
    // option off, the distance does not matter.
    const Case cases[] = {
        {true, 1, {0.5f, 0, 0}, true},   {true, 1, {2, 0, 0}, false},
        {false, 1, {2, 0, 0}, true},     {false, 1, {100, 0, 0}, true},
        {true, 0, {0, 0, 0}, true},      {true, 0, {0.1f, 0, 0}, false},
        {true, -2, {50, 0, 0}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.use << " " << c.maxd << " " << c.at.x());
        myOptions->setOptionB("usemaxdistance", c.use);
        myOptions->setOptionF("maxdistance", c.maxd);
        UT_Vector3 t;
        EXPECT_VEC_NEAR(force(c.at, UT_Vector3(0, 0, 0), &t),
                        c.reached ? UT_Vector3(1, 0, 0) : UT_Vector3(0, 0, 0), 1e-4);
        EXPECT_VEC_NEAR(t, c.reached ? UT_Vector3(0, 0, 2) : UT_Vector3(0, 0, 0), 1e-4);
    }
    // The last case left the limit at -2, so the point is still reached. The scales multiply the
    // attributes: 1 * 3 = 3 for force and 2 * -1 = -2 for torque.
    myOptions->setOptionF("forcescale", 3);
    myOptions->setOptionF("torquescale", -1);
    UT_Vector3 t;
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), &t), UT_Vector3(3, 0, 0), 1e-4);
    EXPECT_VEC_NEAR(t, UT_Vector3(0, 0, -2), 1e-4);
}

TEST_F(SIM_ForceFieldTest, PositionAndGeometryTransformCarryTheField)
{
    attachPoints({{0, 0, 0}}, {{1, 0, 0}});
    position(UT_Vector3(10, 0, 0), UT_Vector3(0, 0, 0));
    // The point now sits at x = 10, so this query is 0.5 away while the next one is 9.5 away and
    // beyond the default maximum distance.
    EXPECT_VEC_NEAR(force(UT_Vector3(10.5f, 0, 0)), UT_Vector3(1, 0, 0), 1e-4);
    EXPECT_VEC_NEAR(force(UT_Vector3(0.5f, 0, 0)), UT_Vector3(0, 0, 0), 1e-4);

    // The old position goes first so that its translation cannot mix with the rotation checked
    // next.
    myForce->removeNamedSubData("Position");
    position(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 90));
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0)), UT_Vector3(0, 1, 0), 1e-4);

    myForce->removeNamedSubData("Position");
    SIM_Geometry *g = attachPoints({{0, 0, 0}}, {{1, 0, 0}});
    // Row vectors multiply from the left, so the first row (0, 1, 0) is where the x axis goes. The
    // geometry's own transform thus turns the force just as the position did.
    UT_DMatrix4 *rot = new UT_DMatrix4(1.0);
    (*rot)(0, 0) = 0, (*rot)(0, 1) = 1, (*rot)(1, 0) = -1, (*rot)(1, 1) = 0;
    g->setOwnTransform(rot);
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0)), UT_Vector3(0, 1, 0), 1e-4);
}

TEST_F(SIM_ForceFieldTest, WindActsOnTheAreaFacingIt)
{
    myOptions->setOptionB("treataswind", true);
    EXPECT_EQ(myForce->getOptimalForceSampling(), 1);
    const UT_Vector3 v(2, 0, 0), zero(0, 0, 0);
    // No points are attached, so the air is still and the wind force is the relative velocity 0 -
    // 2 = -2 along x.
    EXPECT_VEC_NEAR(force(zero, v), UT_Vector3(-2, 0, 0), 1e-4);
    UT_Vector3 f, t;
    // A unit circle facing the wind takes -2 times its area pi; turned edge-on, as in the next
    // call, it takes nothing.
    myForce->getForceOnCircle(*myObject, zero, UT_Vector3(1, 0, 0), 1, v, zero, 1, f, t);
    EXPECT_VEC_NEAR(f, UT_Vector3(-2 * M_PI, 0, 0), 1e-4);
    myForce->getForceOnCircle(*myObject, zero, UT_Vector3(0, 1, 0), 1, v, zero, 1, f, t);
    EXPECT_VEC_NEAR(f, zero, 1e-4);

    myOptions->setOptionB("treataswind", false);
    EXPECT_EQ(myForce->getOptimalForceSampling(), 2);
    // Without wind treatment the object's own velocity plays no part, and a field with no data
    // gives zero.
    EXPECT_VEC_NEAR(force(zero, v), zero, 1e-4);
}

TEST_F(SIM_ForceFieldTest, FieldsAddUnrotatedAndScaled)
{
    SIM_ScalarField *s = static_cast<SIM_ScalarField *>(SIM_Data::castPointerToType(
        myForce->createNamedSubData("Slope", "SIM_ScalarField", 0), "SIM_ScalarField"));
    // Each voxel is filled with the x coordinate of its position, so the gradient is (1, 0, 0)
    // throughout the field.
    UT_VoxelArrayF *raw = s->getField()->fieldNC();
    for (int z = 0; z < raw->getZRes(); ++z)
        for (int y = 0; y < raw->getYRes(); ++y)
            for (int x = 0; x < raw->getXRes(); ++x)
            {
                UT_Vector3 p;
                s->indexToPos(x, y, z, p);
                raw->setValue(x, y, z, p.x());
            }
    SIM_VectorField *v = static_cast<SIM_VectorField *>(SIM_Data::castPointerToType(
        myForce->createNamedSubData("Wind", "SIM_VectorField", 0), "SIM_VectorField"));
    for (int axis = 0; axis < 3; ++axis)
        v->getField(axis)->fieldNC()->constant(axis == 2 ? 3.0f : 0.0f);
    position(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 90));
    myOptions->setOptionF("forcescale", 2);
    // Gradient (1, 0, 0) plus vector (0, 0, 3), times the scale 2, gives (2, 0, 6). Had the 90
    // degree rotation applied to the fields, the gradient part would have ended up along y.
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0)), UT_Vector3(2, 0, 6), 1e-4);
}

TEST_F(SIM_ForceFieldTest, GuideDrawsForceAndTorqueLines)
{
    SIM_Geometry *g = attachPoints({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}},
                                   {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                   {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    UT_DMatrix4 *gx = new UT_DMatrix4(1.0);
    (*gx)(3, 1) = 4;
    g->setOwnTransform(gx);
    position(UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0));
    SIM_Options opts;
    const PRM_Template *tpl = SIM_ForceField::getForceFieldDopDescription()->getGuideTemplates();
    // The options are handed straight to the guide builder, so they must first be filled with the
    // guide defaults. The two settings below come afterwards because the loop would overwrite
    // them.
    for (; !tpl->isTerminator(); ++tpl)
        opts.setOptionFromTemplateDefault(*tpl);
    opts.setOptionB("guideshowt", true);
    opts.setOptionF("guidescalef", 2);

    GU_DetailHandle gdh;
    gdh.allocateAndSet(new GU_Detail(), true);
    UT_DMatrix4 xform(1.0);
    FieldGuide::build(*myField, *myObject, opts, gdh, xform);
    GU_DetailHandleAutoReadLock gdp(gdh);
    // Each of the three source points gives one shared start point plus a force tip and a torque
    // tip, 9 points in all, and two lines, 6 in all.
    ASSERT_EQ(gdp->getNumPoints(), 9);
    ASSERT_EQ(gdp->getNumPrimitives(), 6);
    const int cd = gdp->findDiffuseAttribute(GEO_VERTEX_DICT);
    ASSERT_GE(cd, 0);
    for (int i = 0; i < 6; ++i)
    {
        const GEO_Primitive *prim = gdp->primitives()(i);
        ASSERT_EQ(prim->getVertexCount(), 2);
        // Lines alternate per source point: even ones show the force in blue, odd ones the torque
        // in green.
        const UT_Vector3 want = i % 2 ? UT_Vector3(0.3f, 0.6f, 0.3f) : UT_Vector3(0.3f, 0.3f, 0.8f);
        for (int k = 0; k < 2; ++k)
        {
            const fpreal32 *c = prim->getVertex(k).castAttribData<fpreal32>(cd);
            EXPECT_VEC_NEAR(UT_Vector3(c[0], c[1], c[2]), want, 1e-4);
        }
    }
    // the first force line runs from the point by twice its attribute
    const UT_Vector4 &tip = gdp->primitives()(0)->getVertex(1).getPt()->getPos();
    EXPECT_VEC_NEAR(UT_Vector3(tip.x(), tip.y(), tip.z()), UT_Vector3(2, 0, 0), 1e-4);
    // Position and geometry transform are combined into the returned matrix, 1 along x and 4 along
    // y, while the lines stay in the geometry's own space. That is why the tip above is at (2, 0,
    // 0).
    EXPECT_EQ(xform(3, 0), 1);
    EXPECT_EQ(xform(3, 1), 4);
}
