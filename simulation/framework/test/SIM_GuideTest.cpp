/*
 * Tests how the guide classes choose between building guide geometry and handing out what they
 * hold, and what objects and relationships answer through their query objects. The fixture makes
 * an engine that knows SIM_TestGuided, one item of that type as guide owner, and two objects and a
 * relationship as roots. The guides call back into the owner's buildGuideGeometrySubclass, whose
 * static counters show whether a request made geometry, only a transform, or nothing. The last
 * test leaves guides aside and joins the same objects by group and affector group.
 */
#include "SimTestTypes.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_GuidePerObject.h"
#include "SIM_GuideShared.h"
#include "SIM_GuideStatic.h"
#include "SIM_GuideTimeDep.h"
#include "SIM_Object.h"
#include "SIM_QueryObject.h"
#include "SIM_Relationship.h"
#include "SIM_RelationshipGroup.h"
#include "SIM_RootDataId.h"
#include "SIM_SimulationState.h"
#include "UT_Matrix4.h"

namespace
{
// Counts its geometry builds; puts one point into each geometry it gets
// and moves the transform by the build count.
class SIM_TestGuided : public SIM_Data
{
public:
    static int theBuilds;
    static int theCalls;

protected:
    explicit SIM_TestGuided(const SIM_DataFactory *f) : SIM_Data(f) {}
    void buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &) const override
    {
        ++theCalls;
        if (xform)
            xform->translate(theCalls, 0, 0);
        // With no geometry to fill, the call ends after the transform, so theCalls can run ahead
        // of theBuilds.
        if (gdh.isNull())
            return;
        ++theBuilds;
        GU_Detail *gdp = gdh.writeLock();
        gdp->insertPoint();
        gdh.unlock(gdp);
    }
    SIM_DECLARE_DATATYPE(SIM_TestGuided)
};
int SIM_TestGuided::theBuilds = 0;
int SIM_TestGuided::theCalls = 0;
} // namespace

SIM_IMPLEMENT_DATATYPE(SIM_TestGuided, SIM_Data, "Test Guided", SIM_Data::getEmptyDopDescription())

class SIM_GuideTest : public SimFrameworkTest
{
protected:
    SIM_GuideTest()
    {
        // Creators run when an engine is constructed, so this one must exist before the new engine
        // below; the engine already in myEngine may predate it and is replaced. Being static, it
        // registers the type once per process.
        static SIM_DataFactoryCreator creator(SIM_TestGuided::createDataFactory);
        delete myEngine;
        myEngine = new SimTestEngine();
        // The counters are static and would otherwise carry over from the test before.
        SIM_TestGuided::theBuilds = SIM_TestGuided::theCalls = 0;
        myEngine->setSimulationTime(0, false, false);
        myOwner = make("SIM_TestGuided");
        SIM_SimulationState &state = myEngine->getSimulationObjects();
        myA = state.newObject(false, -1);
        myB = state.newObject(false, -1);
        myRel = state.newRelationship("rel", 0);
    }
    SIM_Data *myOwner;
    SIM_Object *myA, *myB;
    SIM_Relationship *myRel;
    UT_DMatrix4 myXform;
};

TEST_F(SIM_GuideTest, SharedGuideForTheFirstRootOnly)
{
    SIM_GuideShared g(myOwner, true);
    EXPECT_FALSE(g.getGuideGeometry(*myA, myXform, 0).isNull());
    // myA came first and holds the guide, so myB gets a null handle and the owner is not called
    // for it.
    EXPECT_TRUE(g.getGuideGeometry(*myB, myXform, 0).isNull());
    EXPECT_FALSE(g.getGuideGeometry(*myA, myXform, 0).isNull());
    EXPECT_EQ(SIM_TestGuided::theBuilds, 1);
    // The transform is made afresh on every request.
    EXPECT_EQ(myXform(3, 0), 2.0);
    // Clearing also forgets which root came first, so myB can take the place and myA is now
    // refused.
    g.clear();
    EXPECT_FALSE(g.getGuideGeometry(*myB, myXform, 0).isNull());
    EXPECT_TRUE(g.getGuideGeometry(*myA, myXform, 0).isNull());

    SIM_GuideShared any(myOwner, false);
    EXPECT_EQ(any.getGuideGeometry(*myA, myXform, 0), any.getGuideGeometry(*myB, myXform, 0));
}

TEST_F(SIM_GuideTest, PerObjectGuideKeysOnRootData)
{
    SIM_GuidePerObject g(myOwner);
    GU_DetailHandle a = g.getGuideGeometry(*myA, myXform, 0);
    GU_DetailHandle r = g.getGuideGeometry(*myRel, myXform, 0);
    EXPECT_NE(a, r);
    EXPECT_EQ(g.getGuideGeometry(*myA, myXform, 0), a);
    EXPECT_EQ(SIM_TestGuided::theBuilds, 2);
    EXPECT_GT(g.getMemorySize(), (int64)sizeof(SIM_Guide));

    // Object keys hash by id, relationship keys by name.
    SIM_RootDataId obj, rel;
    myA->getRootDataId(obj);
    myRel->getRootDataId(rel);
    EXPECT_EQ(obj.hash(), UT_Hash::mixInt((uint32)myA->getObjectId()));
    // With 'r' = 114, 'e' = 101 and 'l' = 108 this is (114 * 37 + 101) * 37 + 108 = 159911.
    EXPECT_EQ(rel.hash(), (uint32)(('r' * 37u + 'e') * 37u + 'l'));
    SIM_RootDataId other;
    myB->getRootDataId(other);
    EXPECT_EQ(obj.compare(other), myA->getObjectId() - myB->getObjectId());
}

TEST_F(SIM_GuideTest, TimeDependentGuideRebuildsAtAnotherTime)
{
    SIM_GuideTimeDep<SIM_GuidePerObject> g(myOwner);
    g.getGuideGeometry(*myA, myXform, 1.0);
    g.getGuideGeometry(*myA, myXform, 1.0);
    EXPECT_EQ(SIM_TestGuided::theBuilds, 1);
    // A step of 1e-6 counts as the same time and keeps the geometry; the step of 0.1 below does
    // not.
    g.getGuideGeometry(*myA, myXform, 1.0 + 1e-6);
    EXPECT_EQ(SIM_TestGuided::theBuilds, 1);
    g.getGuideGeometry(*myA, myXform, 1.1);
    EXPECT_EQ(SIM_TestGuided::theBuilds, 2);
}

TEST_F(SIM_GuideTest, StaticGuideIsSharedByEveryItemOfTheType)
{
    SIM_Data *second = make("SIM_TestGuided");
    SimTestEngine other;
    // An item from a second engine shows that the sharing goes by type and not by engine.
    SIM_Data *third = other.newData("SIM_TestGuided");
    third->incrementReferenceCount();
    SIM_GuideStatic g1(myOwner, false), g2(second, false), g3(third, false);
    GU_DetailHandle h = g1.getGuideGeometry(*myA, myXform, 0);
    EXPECT_EQ(g2.getGuideGeometry(*myA, myXform, 0), h);
    EXPECT_EQ(g3.getGuideGeometry(*myB, myXform, 0), h);
    EXPECT_LE(SIM_TestGuided::theBuilds, 1);
    // Geometry is shared, but each of the three guides still asks its own owner for a transform.
    EXPECT_EQ(SIM_TestGuided::theCalls, 3);
    third->decrementReferenceCount();
}

TEST_F(SIM_GuideTest, ObjectAndRelationshipQueries)
{
    myA->setName("alpha");
    myB->setName("beta");
    myRel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
    myRel->addGroup(myA);
    myRel->addAffGroup(myB);
    const SIM_Query &q = myA->getQueryObject();
    ASSERT_EQ(q.getNumRecordTypes(), 4);
    EXPECT_STREQ(q.getRecordTypeName(1), "Options");
    UT_String text;
    EXPECT_TRUE(q.getFieldString("Options", 0, "name", text));
    EXPECT_EQ(text, "alpha");
    EXPECT_TRUE(q.getFieldString("Options", 0, "affectorids", text));
    EXPECT_EQ(text, std::to_string(myB->getObjectId()).c_str());
    EXPECT_TRUE(q.getFieldString("Options", 0, "affectors", text));
    EXPECT_EQ(text, "beta");
    // Not a group relationship: no "groups" entry, but a RelInGroup record.
    EXPECT_TRUE(q.getFieldString("Options", 0, "groups", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(q.getNumRecords("RelInGroup"), 1);
    EXPECT_TRUE(q.getFieldString("RelInGroup", 0, "relname", text));
    EXPECT_EQ(text, "rel");
    SIM_Relationship *g = myEngine->getSimulationObjects().newRelationship("grp", 0);
    g->createNamedSubData("Type", "SIM_RelationshipGroup", 0);
    g->addGroup(myA);
    // q was fetched before this relationship existed and still reports it, so the answer reflects
    // the state at the time of the call. "rel" stays out because its Type is a collide
    // relationship.
    EXPECT_TRUE(q.getFieldString("Options", 0, "groups", text));
    EXPECT_EQ(text, "grp");
    EXPECT_TRUE(myB->getQueryObject().getFieldString("Options", 0, "affectors", text));
    EXPECT_EQ(text, "");

    const SIM_Query &rq = myRel->getQueryObject();
    EXPECT_EQ(rq.getNumRecords("ObjInGroup"), 1);
    // Basic, then the relationship's three (it has no option set).
    EXPECT_EQ(rq.getNumRecordTypes(), 4);
    EXPECT_EQ(rq.getNumRecords("ObjInAffectors"), 1);
    fpreal32 v;
    EXPECT_TRUE(rq.getFieldFloat("ObjInAffectors", 0, "objid", v));
    EXPECT_EQ(v, (fpreal32)myB->getObjectId());
    // The group has one member, so index 1 is past the end and the call returns false.
    EXPECT_FALSE(rq.getFieldFloat("ObjInGroup", 1, "objid", v));
}
