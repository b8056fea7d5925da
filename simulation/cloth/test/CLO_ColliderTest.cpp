// The cloth/volume collider: its time grid, detection against a ground
// plane's distance field (start and end of the interval) and how an
// impulse is recorded on one or both sides; the cloth/cloth collider's
// response to one contact record.

#include "CloTest.h"

#include "CLO_ColliderBFA.h"
#include "CLO_ColliderSDF.h"
#include "CLO_DiagonalMatrix.h"
#include "UT_Matrix4.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Isect.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"

#include <cmath>

namespace
{
SIM_Options &
optionsOf(SIM_Data *data)
{
    return const_cast<SIM_Options &>(*data->getOptionsPointer());
}

class CloColliders : public CloTest
{
protected:
    // A ground plane at y = 0 (its volume below) and a cloth object of
    // thickness 0.01 over the points, with velocities.
    void build(const std::vector<UT_Vector3> &pts, const std::vector<UT_Vector3> &vel)
    {
        myGround = myEngine->getSimulationObjects().newObject(false, -1);
        myGround->setName("ground");
        const float s = 10;
        SIM_Geometry *g = attachGeometry(
            myGround, "Geometry",
            makeDetail({UT_Vector3(-s, 0, -s), UT_Vector3(-s, 0, s), UT_Vector3(s, 0, s),
                        UT_Vector3(s, 0, -s)},
                       {{0, 1, 2, 3}}));
        optionsOf(g->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"))
            .setOptionI("mode", 4);

        myCloth = newObject("cloth");
        GU_Detail *gdp = makeDetail(pts, {});
        const float zero[3] = {0, 0, 0};
        const int voff = gdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero);
        for (size_t i = 0; i < vel.size(); ++i)
            *gdp->points()((int)i)->castAttribData<UT_Vector3>(voff) = vel[i];
        attachGeometry(myCloth, "Geometry", gdp);
        SIM_Data *pp = myCloth->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0);
        pp->initializeFromParmDefaults();
        mySDF = makeAs<CLO_ColliderSDF>("CLO_ColliderSDF");
        mySDF->initializeFromParmDefaults();
    }

    SIM_Object *myGround = nullptr;
    SIM_Object *myCloth = nullptr;
    CLO_ColliderSDF *mySDF = nullptr;
};
} // namespace

TEST(CloColliderSDFGrid, TimesSnapToTheVolumeGrid)
{
    const struct
    {
        double t, h, down, up;
    } cases[] = {
        {1.0, 0.25, 1.0, 1.0},             // on the grid
        {1.0 + 5e-6, 0.25, 1.0 + 5e-6, 1.0 + 5e-6}, // within 1e-5: left alone
        {1.0 + 2e-5, 0.25, 1.0, 1.25},     // 2e-5 past: to the next grid time
        {1.1, 0.25, 1.0, 1.25},
        {-0.1, 0.25, -0.25, 0.0},          // negative times
        {0.3, 5e-6, 0.3, 0.3},             // no grid
    };
    for (const auto &c : cases)
    {
        EXPECT_NEAR(CLO_ColliderSDF::snapDown(c.t, c.h), c.down, 1e-12) << c.t;
        EXPECT_NEAR(CLO_ColliderSDF::snapUp(c.t, c.h), c.up, 1e-12) << c.t;
    }
}

TEST_F(CloColliders, VolumeColliderOptionsAndDescription)
{
    build({UT_Vector3(0, 1, 0)}, {});
    const SIM_Options &o = mySDF->getOptions();
    EXPECT_DOUBLE_EQ(o.getOptionF("offset"), 0.01);
    EXPECT_EQ(o.getOptionI("collidemaxiter"), 4);
    EXPECT_EQ(mySDF->getCollideMaxIter(), 4);
    EXPECT_EQ(o.getOptionI("substepvolumes"), 1);
    EXPECT_FALSE(o.getOptionB("reverseobjectroles"));
    CLO_ColliderBFA *bfa = makeAs<CLO_ColliderBFA>("CLO_ColliderBFA");
    bfa->initializeFromParmDefaults();
    EXPECT_EQ(bfa->getOptions().getOptionI("collidemaxiter"), 4);
    EXPECT_DOUBLE_EQ(bfa->getOptions().getOptionF("collidetol"), 0.01);
    EXPECT_EQ(bfa->getBVTreeType(), SIM_BVTreeBase::SIM_BVTREE_KDOP26);
    EXPECT_NE(SIM_Data::castPointerToType(bfa, "SIM_ColliderBFA"), nullptr);
    EXPECT_NE(SIM_Data::castPointerToType(mySDF, "SIM_Collider"), nullptr);
}

// Depth = contact radius - (distance - offset); radius half the thickness
// (0.005) at the start, 0.95 of that at the end.
TEST_F(CloColliders, VolumeDetectionAtTheStartAndTheEnd)
{
    const float dt = 0.5f;
    // point 0 in the band, 1 far above, 2 moving down at 1 m/s
    build({UT_Vector3(0, 0.012f, 0), UT_Vector3(1, 2, 0), UT_Vector3(2, 0.01f, 0)},
          {UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(0, -1, 0)});
    const SIM_Time end = 0, start = end - dt;
    UT_RefArray<SIM_Isect> isects;
    UT_Vector3Array normals, vel;
    mySDF->getCollisions(isects, normals, vel, *myCloth, *myGround, true, true, start, end,
                         SIM_Collider::SIM_IMPACTAPPLY_ONEWAY);
    ASSERT_EQ(isects.entries(), 3u);
    ASSERT_EQ(normals.entries(), 3u);
    const float back[3] = {0.012f, 2, 0.01f + dt};
    for (int i = 0; i < 3; ++i)
    {
        const SIM_Isect &r = isects(i);
        EXPECT_EQ(r.first.featureType, SIM_Isect::SIM_FEATURE_POINT);
        EXPECT_EQ(r.first.primitive, i);
        EXPECT_NEAR(r.first.position.y(), back[i], 1e-6);
        EXPECT_NEAR(r.depth, 0.005 - (back[i] - 0.01), 1e-5) << i;
        expectNear(normals(i), UT_Vector3(0, 1, 0));
    }
    expectNear(vel(2), UT_Vector3(0, -1, 0));

    isects.entries(0);
    mySDF->getCollisions(isects, normals, vel, *myCloth, *myGround, true, false, start, end,
                         SIM_Collider::SIM_IMPACTAPPLY_ONEWAY);
    // only the points inside the shrunk band, at their own places
    ASSERT_EQ(isects.entries(), 2u);
    EXPECT_EQ(isects(0).first.primitive, 0);
    EXPECT_NEAR(isects(0).depth, 0.00475 - (0.012 - 0.01), 1e-5);
    EXPECT_EQ(isects(1).first.primitive, 2);
    EXPECT_NEAR(isects(1).depth, 0.00475, 1e-5);

    // A volume sampled 0 times a step (or absurdly often) still samples it:
    // the count is taken as 1 (or capped), never giving a zero spacing.
    for (int count : {0, -3, 1 << 30})
    {
        mySDF->getOptions().setOptionI("substepvolumes", count);
        isects.entries(0);
        mySDF->getCollisions(isects, normals, vel, *myCloth, *myGround, true, false, start, end,
                             SIM_Collider::SIM_IMPACTAPPLY_ONEWAY);
        ASSERT_EQ(isects.entries(), 2u) << count;
        EXPECT_TRUE(std::isfinite(isects(0).depth)) << count;
    }

    // An object against itself finds nothing and leaves the arrays alone.
    isects.entries(0);
    UT_Vector3Array untouched;
    mySDF->getCollisions(isects, untouched, vel, *myCloth, *myCloth, true, true, start, end,
                         SIM_Collider::SIM_IMPACTAPPLY_ONEWAY);
    EXPECT_EQ(isects.entries(), 0u);
    EXPECT_EQ(untouched.entries(), 0u);
}

TEST_F(CloColliders, VolumeImpulseIsRecordedOnOneOrBothSides)
{
    build({UT_Vector3(0, 0, 0)}, {});
    SIM_Impacts *objImp = makeAs<SIM_Impacts>("SIM_Impacts");
    SIM_Impacts *affImp = makeAs<SIM_Impacts>("SIM_Impacts");
    const UT_Vector3 n(0, 1, 0), pos(0, 0, 0);
    // normal part 2, tangential part 3 along x
    const UT_Vector3 j(3, 2, 0);
    ASSERT_TRUE(mySDF->distributeImpulsePoint(objImp, nullptr, *myCloth, *myGround, pos, n, 0, j,
                                              1.0, 10));
    ASSERT_EQ(objImp->getNumImpacts(), 2);
    EXPECT_FLOAT_EQ(objImp->getImpulse(0), 2);
    EXPECT_EQ(objImp->getFlags(0), 10);
    EXPECT_FLOAT_EQ(objImp->getImpulse(1), 3);
    EXPECT_EQ(objImp->getFlags(1), 11);
    expectNear(objImp->getNormal(1), UT_Vector3(1, 0, 0));
    EXPECT_EQ(objImp->getPointNumber(0), 0);
    EXPECT_EQ(objImp->getOtherObjId(0), myGround->getObjectId());

    SIM_Impacts *o2 = makeAs<SIM_Impacts>("SIM_Impacts");
    ASSERT_TRUE(
        mySDF->distributeImpulsePoint(o2, affImp, *myCloth, *myGround, pos, n, 0, j, 1.0, 10));
    ASSERT_EQ(o2->getNumImpacts(), 2);
    ASSERT_EQ(affImp->getNumImpacts(), 2);
    for (SIM_Impacts *imp : {o2, affImp})
    {
        EXPECT_FLOAT_EQ(imp->getImpulse(0), 1);
        EXPECT_FLOAT_EQ(imp->getImpulse(1), 1.5f);
        EXPECT_EQ(imp->getFlags(0), 10 | 0x400);
        EXPECT_EQ(imp->getFlags(1), 11 | 0x400);
    }
    expectNear(affImp->getNormal(0), UT_Vector3(0, -1, 0));
    EXPECT_EQ(affImp->getOtherObjId(0), myCloth->getObjectId());
    EXPECT_EQ(affImp->getOtherObjPointNumber(0), 0);

    // No positive normal part: nothing.
    SIM_Impacts *o3 = makeAs<SIM_Impacts>("SIM_Impacts");
    EXPECT_FALSE(mySDF->distributeImpulsePoint(o3, affImp, *myCloth, *myGround, pos, n, 0,
                                               UT_Vector3(1, 0, 0), 1.0, 10));
    EXPECT_FALSE(mySDF->distributeImpulsePoint(o3, affImp, *myCloth, *myGround, pos, n, 0,
                                               UT_Vector3(0, -1, 0), 1.0, 10));
    EXPECT_EQ(o3->getNumImpacts(), 0);
    EXPECT_EQ(affImp->getNumImpacts(), 2);
}

// A triangle of the object (y = 0, masses 1) and a point of the affector
// just below it, approaching at 1 m/s.  Collision mode answers with
// J = w M |vn|: both sides active w = 2 / (|b|^2 + 1), M the mean mass; the
// triangle's side alone w = 2 / |b|^2, M its own mass.  Every vertex gets
// the share b_k m_k / M of J along the side's direction.
TEST_F(CloColliders, ClothContactImpulseFollowsWeightsAndActiveSides)
{
    GU_Detail *tri = makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    GU_Detail *pt = makeDetail({{0.25f, -0.001f, 0.25f}}, {});
    const float one = 1, zero3[3] = {0, 0, 0};
    for (GU_Detail *g : {tri, pt})
    {
        const int m = g->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &one);
        (void)m;
        g->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero3);
    }
    *pt->points()(0)->castAttribData<UT_Vector3>(
        pt->pointAttribs().getOffset("v", 12, GB_ATTRIB_VECTOR)) = UT_Vector3(0, 1, 0);
    SIM_Object *a = newObject("a");
    SIM_Object *b = newObject("b");
    attachGeometry(a, "Geometry", tri);
    attachGeometry(b, "Geometry", pt);
    CLO_ColliderBFA *bfa = makeAs<CLO_ColliderBFA>("CLO_ColliderBFA");
    bfa->initializeFromParmDefaults();

    SIM_Isect rec;
    rec.depth = -0.001;
    rec.normal = UT_Vector3(0, 1, 0); // from the affector's point toward the triangle
    rec.first.objectId = a->getObjectId();
    rec.first.featureType = SIM_Isect::SIM_FEATURE_FACE;
    rec.first.primitive = 0;
    rec.first.setU(1.0f / 3);
    rec.first.paramOrV = 1.0f / 3;
    rec.second.objectId = b->getObjectId();
    rec.second.featureType = SIM_Isect::SIM_FEATURE_POINT;
    rec.second.primitive = 0;

    const struct
    {
        bool affectorRecords;
        float vertexImpulse, pointImpulse;
    } cases[] = {{true, 0.5f, 1.5f}, {false, 2.0f, 0}};
    for (const auto &c : cases)
    {
        SIM_Impacts *ia = makeAs<SIM_Impacts>("SIM_Impacts");
        SIM_Impacts *ib = c.affectorRecords ? makeAs<SIM_Impacts>("SIM_Impacts") : nullptr;
        const CLO_ColliderBFA::clo_SpringLists none;
        const UT_DMatrix4 id(1.0);
        CLO_ColliderBFA::cloDetail d1(*a, *tri, id, 0, 0.1, ia, nullptr, none);
        CLO_ColliderBFA::cloDetail d2(*b, *pt, id, 0, 0.1, ib, nullptr, none);
        ASSERT_TRUE(bfa->addImpulse(rec, a, b, d1, d2, 1e-4f, 16));
        ASSERT_EQ(ia->getNumImpacts(), 6);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(ia->getPointNumber(2 * k), k);
            EXPECT_NEAR(ia->getImpulse(2 * k), c.vertexImpulse, 1e-5) << k;
            expectNear(ia->getNormal(2 * k), UT_Vector3(0, 1, 0));
            EXPECT_EQ(ia->getFlags(2 * k), 16);
            EXPECT_EQ(ia->getFlags(2 * k + 1), 17);
            EXPECT_NEAR(ia->getImpulse(2 * k + 1), 0, 1e-6); // no sliding, no friction
        }
        if (ib)
        {
            ASSERT_EQ(ib->getNumImpacts(), 2);
            EXPECT_NEAR(ib->getImpulse(0), c.pointImpulse, 1e-5);
            expectNear(ib->getNormal(0), UT_Vector3(0, -1, 0));
        }
    }

    // A held vertex makes the triangle's side passive; with the affector
    // recording nothing, no side is left and nothing is recorded.
    SIM_Impacts *ia = makeAs<SIM_Impacts>("SIM_Impacts");
    const CLO_ColliderBFA::clo_SpringLists none;
    CLO_DiagonalMatrix filter(3);
    filter.identity();
    filter(1) = UT_Matrix3(0.0f);
    const int zero = 0;
    const int fuse = tri->pointAttribs().append("simfusemap", 4, GB_ATTRIB_INT, &zero);
    for (int k = 0; k < 3; ++k)
        *tri->points()(k)->castAttribData<int>(fuse) = k;
    const UT_DMatrix4 id(1.0);
    CLO_ColliderBFA::cloDetail d1(*a, *tri, id, 0, 0.1, ia, &filter, none);
    CLO_ColliderBFA::cloDetail d2(*b, *pt, id, 0, 0.1, nullptr, &filter, none);
    EXPECT_FALSE(bfa->addImpulse(rec, a, b, d1, d2, 1e-4f, 16));
    EXPECT_EQ(ia->getNumImpacts(), 0);
    // A triangle without mass is passive too.
    const int moff = tri->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    for (int k = 0; k < 3; ++k)
        *tri->points()(k)->castAttribData<float>(moff) = 0;
    CLO_ColliderBFA::cloDetail d4(*a, *tri, id, 0, 0.1, ia, nullptr, none);
    EXPECT_FALSE(bfa->addImpulse(rec, a, b, d4, d2, 1e-4f, 16));
    EXPECT_EQ(ia->getNumImpacts(), 0);
    for (int k = 0; k < 3; ++k)
        *tri->points()(k)->castAttribData<float>(moff) = 1;
    // A map entry past the filter reads as not held.
    *tri->points()(1)->castAttribData<int>(fuse) = 7;
    CLO_ColliderBFA::cloDetail d3(*a, *tri, id, 0, 0.1, ia, &filter, none);
    EXPECT_TRUE(bfa->addImpulse(rec, a, b, d3, d2, 1e-4f, 16));
}
