/*
 * Exercises the rigid body record that wraps a simulation object: its construction, glue links,
 * motion as a compound, stashing, surface properties and impact lists. Placement and velocity live
 * in the options of the state, which is the object's "Position" sub-data, so the tests set or read
 * them there and drive motion through the state's change calls on a root record. Glue links decide
 * which other records such a call also moves and which ones a property lookup searches. Impact
 * lists follow a per-step order: reloadImpacts picks the list, getImpacts hands it out for
 * recording, and preserveImpacts ends the step.
 */
#include "RbdTest.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_PhysicalParms.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"

#include <random>

namespace
{
// Takes degrees, as the tests are written in them, and converts because updateFromAngleAxis
// expects radians: 90 becomes about 1.571.
UT_Quaternion
quatAbout(const UT_Vector3 &axis, fpreal32 degrees)
{
    UT_Quaternion q;
    q.updateFromAngleAxis(degrees * fpreal32(M_PI / 180.0), axis);
    return q;
}

// Writes straight into the options of r's own state instead of going through changePosition, so
// records glued to r do not follow. That lets the tests give each member of a compound an
// independent placement.
void
place(RBD_Object *r, const UT_Vector3 &t, const UT_Vector3 &p, const UT_Quaternion &q)
{
    r->state->getOptions().setOptionV3("t", t);
    r->state->getOptions().setOptionV3("p", p);
    r->state->getOptions().setOptionQ("orient", q);
}
} // namespace

using RBD_ObjectTest = RbdTest;

TEST_F(RBD_ObjectTest, ConstructionTakesThePositionAsState)
{
    SIM_Object *obj = newObject();
    RBD_Object *r = new RBD_Object(nullptr, obj);
    ASSERT_NE(r->state, nullptr);
    EXPECT_EQ(obj->getSolveInfo(), r);
    EXPECT_EQ(obj->getConstNamedSubData("Position"), r->state);
    EXPECT_EQ(r->solveIndex, -1);
    // A radius below zero cannot belong to a real sphere, so a fresh record is recognisable as
    // having no extent yet, in line with bboxValid being false.
    EXPECT_LT(r->radius, 0);
    EXPECT_FALSE(r->bboxValid);
    EXPECT_EQ(r->glueParent, nullptr);
    // An offset has three kinds of value: -2 before the first lookup, -1 once the attribute was
    // searched for and not found, and 0 or more for a found attribute. PropertyAtPosition checks
    // the other two.
    for (int o : r->propertyAttribOffsets)
        EXPECT_EQ(o, -2);
    EXPECT_FALSE(r->isInfiniteExtent());
    EXPECT_EQ(r->getSphereTree(), nullptr); // no geometry
    // a second record for the object reuses its state
    RBD_State *first = r->state;
    RBD_Object *again = new RBD_Object(nullptr, obj);
    EXPECT_EQ(again->state, first);
}

TEST_F(RBD_ObjectTest, GlueLinks)
{
    RBD_Object *a = newRecord("a"), *b = newRecord("b"), *c = newRecord("c");
    a->addGlueSubObject(a); // itself
    EXPECT_FALSE(a->hasGlueSubObjects());
    EXPECT_FALSE(a->isGlueChild);

    b->addGlueSubObject(a); // A glued to B
    // The refused call must leave both sides untouched: A keeps B as its parent and gains no
    // child.
    a->addGlueSubObject(b); // B to A would close a cycle
    EXPECT_EQ(a->glueParent, b);
    EXPECT_FALSE(b->isGlueChild);
    EXPECT_EQ(a->getNumGlueSubObjects(), 0);

    a->addGlueSubObject(c); // chain C -> A -> B
    // C is only a grandchild of B, so hasAsGlueChild has to look down the whole chain and not just
    // at direct children.
    EXPECT_TRUE(b->hasAsGlueChild(c));
    // Refusing this link takes the same deep check, since B is not C's direct parent but two links
    // above it.
    c->addGlueSubObject(b);
    EXPECT_FALSE(b->isGlueChild);

    UT_PtrArray<RBD_Object *> kids;
    // The array starts with two stale entries to show that getGlueSubObjects replaces the contents
    // instead of appending. The single entry expected is A, because the grandchild C is not
    // listed.
    kids.append(c);
    kids.append(c);
    b->getGlueSubObjects(kids);
    ASSERT_EQ(kids.entries(), 1u);
    EXPECT_EQ(kids(0), a);

    b->removeGlueSubObject(a);
    EXPECT_FALSE(a->isGlueChild);
    EXPECT_EQ(a->glueParent, nullptr);
    EXPECT_EQ(b->getNumGlueSubObjects(), 0);
    EXPECT_EQ(a->getNumGlueSubObjects(), 1); // keeps its own child
    // removing a record that is not a child still clears its parent fields
    c->isGlueChild = true;
    b->removeGlueSubObject(c);
    EXPECT_FALSE(c->isGlueChild);
    EXPECT_EQ(c->glueParent, nullptr);
}

TEST_F(RBD_ObjectTest, CompoundMovesRigidly)
{
    // property: whatever the move, every child's transform changes by the
    // same matrix as the root's, so relative placements are kept
    std::mt19937 rng(28);
    std::uniform_real_distribution<fpreal32> u(-2.0f, 2.0f);
    auto randVec = [&] { return UT_Vector3(u(rng), u(rng), u(rng)); };
    // u lies between -2 and 2, so the angles run from -90 to 90 degrees.
    auto randQuat = [&] { return quatAbout(randVec() + UT_Vector3(0.1f, 0, 0), 45 * u(rng)); };
    for (int trial = 0; trial < 20; ++trial)
    {
        RBD_Object *root = newRecord("root"), *c1 = newRecord("c1"), *c2 = newRecord("c2"),
                   *g = newRecord("g");
        for (RBD_Object *r : {root, c1, c2, g})
            place(r, randVec(), randVec(), randQuat());
        root->addGlueSubObject(c1);
        root->addGlueSubObject(c2);
        // The grandchild makes sure that motion is passed down more than one level.
        c1->addGlueSubObject(g);

        UT_DMatrix4 rootOld, rootNew;
        root->state->getTransform(rootOld);
        UT_DMatrix4 rel[3];
        RBD_Object *kids[3] = {c1, c2, g};
        UT_DMatrix4 rootInv = rootOld;
        rootInv.invert();
        for (int i = 0; i < 3; ++i)
        {
            UT_DMatrix4 x;
            kids[i]->state->getTransform(x);
            // Matrices act on row vectors, so the child's transform comes first and the root's
            // inverse second. The product is the child's placement in the root's space, which a
            // rigid move must not change.
            rel[i] = x * rootInv;
        }
        root->state->changePosition(root, randVec(), randQuat());
        root->state->getTransform(rootNew);
        for (int i = 0; i < 3; ++i)
        {
            UT_DMatrix4 x;
            kids[i]->state->getTransform(x);
            // Carrying the old relative placement through the new root transform gives the child's
            // expected one. If the root were only shifted by (1, 0, 0), this would be the child's
            // old transform shifted by the same amount.
            const UT_DMatrix4 expect = rel[i] * rootNew;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(x(r, c), expect(r, c), 2e-4) << trial << " " << i;
        }

        // velocities: every child, grandchildren too, takes the root's new
        // rigid motion at its centre.  Deliberate: evaluated with the motion
        // being set, not the one before it, so that no child lags a change
        // behind its compound; set twice to show that.
        const UT_Vector3 v = randVec(), w = randVec();
        root->state->changeVelocity(root, randVec(), randVec());
        root->state->changeVelocity(root, v, w);
        for (RBD_Object *k : kids)
        {
            const SIM_Options &o = k->state->getOptions();
            // The world-space centre is the sum of t and p, so leaving out p would sample the
            // root's velocity at the wrong point.
            const UT_Vector3 centre = o.getOptionV3("t") + o.getOptionV3("p");
            expectNear(o.getOptionV3("vel"), root->state->getVelocityAtPosition(centre), 1e-3f);
            UT_Vector3 wd = w;
            // changeVelocity takes radians while the "angvel" option holds degrees, so a w of 1
            // reads back as about 57.3. The larger numbers are why the tolerance is wider here.
            wd.radToDeg();
            expectNear(o.getOptionV3("angvel"), wd, 1e-2f);
        }
    }
}

TEST_F(RBD_ObjectTest, StashAndRestore)
{
    RBD_Object *root = newRecord("root"), *child = newRecord("child");
    place(root, UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), quatAbout(UT_Vector3(0, 0, 1), 30));
    place(child, UT_Vector3(3, 0, 1), UT_Vector3(0, 0, 0), quatAbout(UT_Vector3(1, 0, 0), 10));
    root->addGlueSubObject(child);
    root->state->getOptions().setOptionV3("vel", UT_Vector3(1, 2, 3));
    root->state->getOptions().setOptionV3("angvel", UT_Vector3(0, 90, 0));
    root->stashState();
    // The stash holds radians: the option's 90 degrees become pi / 2, about 1.5708. Restoring has
    // to convert back, which the "angvel" check further down covers.
    EXPECT_NEAR(root->stashedAngularVelocity.y(), M_PI / 2, 1e-6);

    UT_DMatrix4 stashed, current;
    root->getStashedTransform(stashed);
    root->state->getTransform(current);
    // Only the root is asked to stash and restore, so the child gets back to this transform only
    // if restoreState carries the compound along with the root.
    UT_DMatrix4 childBefore;
    child->state->getTransform(childBefore);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(stashed(r, c), current(r, c), 1e-6);

    root->state->changePosition(root, UT_Vector3(-5, 2, 0), quatAbout(UT_Vector3(0, 1, 0), 70));
    root->state->changeVelocity(root, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1));
    root->restoreState();
    const SIM_Options &o = root->state->getOptions();
    expectNear(o.getOptionV3("t"), UT_Vector3(1, 0, 0));
    EXPECT_TRUE(o.getOptionQ("orient").isEqual(quatAbout(UT_Vector3(0, 0, 1), 30), 1e-5f));
    expectNear(o.getOptionV3("vel"), UT_Vector3(1, 2, 3));
    expectNear(o.getOptionV3("angvel"), UT_Vector3(0, 90, 0), 1e-3f);
    UT_DMatrix4 childAfter;
    child->state->getTransform(childAfter);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(childAfter(r, c), childBefore(r, c), 1e-4);
}

TEST_F(RBD_ObjectTest, PropertyAtPosition)
{
    // one geometry point at the origin carrying bounce -0.5, another object
    // without the attribute
    SIM_Object *obj = newObject("withattrib");
    GU_Detail *gdp = makeDetail({UT_Vector3(0, 0, 0), UT_Vector3(10, 0, 0)}, {});
    // The 4 is the byte size of one fpreal32. The returned offset is what castAttribData needs to
    // reach the value on each point.
    const int off = gdp->pointAttribs().append("bounce", 4, GB_ATTRIB_FLOAT, nullptr);
    *gdp->points()(0)->castAttribData<fpreal32>(off) = -0.5f;
    *gdp->points()(1)->castAttribData<fpreal32>(off) = 0.75f;
    attachGeometry(obj, gdp);
    RBD_Object *r = new RBD_Object(nullptr, obj);
    // The nearest point decides: the origin is 0.1 away and the other point 9.9. Its value of -0.5
    // comes back as 0, so negative values are clamped.
    EXPECT_FLOAT_EQ(r->getPropertyAtPosition(SIM_PROPERTY_BOUNCE, UT_Vector3(0.1f, 0, 0)), 0.0f);
    // Here the point at x = 10 is nearest, 1 away against 9. The answer is its exact 0.75, where
    // blending along the line between the points would give 0.625.
    EXPECT_FLOAT_EQ(r->getPropertyAtPosition(SIM_PROPERTY_BOUNCE, UT_Vector3(9, 0, 0)), 0.75f);
    EXPECT_GE(r->propertyAttribOffsets[SIM_PROPERTY_BOUNCE], 0);
    // friction is missing: remembered, and 1 without physical parameters
    EXPECT_FLOAT_EQ(r->getPropertyAtPosition(SIM_PROPERTY_FRICTION, UT_Vector3(0, 0, 0)), 1.0f);
    EXPECT_EQ(r->propertyAttribOffsets[SIM_PROPERTY_FRICTION], -1);

    // with physical parameters their value answers
    SIM_Object *plain = newObject("plain");
    // This geometry has no bounce attribute, so the lookup has to fall back to the physical
    // parameters.
    attachGeometry(plain, makeDetail({UT_Vector3(0, 0, 0)}, {}));
    SIM_Data *parms = plain->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0);
    ASSERT_NE(parms, nullptr);
    static_cast<SIM_OptionsUser *>(
        static_cast<SIM_PhysicalParms *>(SIM_Data::castPointerToType(parms, "SIM_PhysicalParms")))
        ->getOptions()
        .setOptionF("bounce", 0.3);
    RBD_Object *p = new RBD_Object(nullptr, plain);
    EXPECT_FLOAT_EQ(p->getPropertyAtPosition(SIM_PROPERTY_BOUNCE, UT_Vector3(0, 0, 0)), 0.3f);
}

TEST_F(RBD_ObjectTest, PropertyTiesGoToTheObjectThenEarlierChildren)
{
    // Builds a record whose geometry is a single point with its own bounce, so the value returned
    // tells which object won the lookup.
    auto withBounce = [&](const char *name, const UT_Vector3 &pt, fpreal32 bounce) {
        SIM_Object *obj = newObject(name);
        GU_Detail *gdp = makeDetail({pt}, {});
        const int off = gdp->pointAttribs().append("bounce", 4, GB_ATTRIB_FLOAT, nullptr);
        *gdp->points()(0)->castAttribData<fpreal32>(off) = bounce;
        attachGeometry(obj, gdp);
        return new RBD_Object(nullptr, obj);
    };
    RBD_Object *root = withBounce("root", UT_Vector3(1, 0, 0), 0.1f);
    RBD_Object *c1 = withBounce("c1", UT_Vector3(-1, 0, 0), 0.2f);
    RBD_Object *c2 = withBounce("c2", UT_Vector3(0, 1, 0), 0.3f);
    root->addGlueSubObject(c1);
    root->addGlueSubObject(c2);
    // the origin is at distance 1 from all three points
    EXPECT_FLOAT_EQ(root->getPropertyAtPosition(SIM_PROPERTY_BOUNCE, UT_Vector3(0, 0, 0)), 0.1f);
    // Taking c1 out and adding it again puts it behind c2. With the root's geometry gone, both
    // children tie at distance 1 and c2, now the earlier one, answers with 0.3 instead of 0.2.
    root->removeGlueSubObject(c1);
    root->geometry = nullptr; // the children are searched without own geometry
    root->addGlueSubObject(c1);
    EXPECT_FLOAT_EQ(root->getPropertyAtPosition(SIM_PROPERTY_BOUNCE, UT_Vector3(0, 0, 0)), 0.3f);
}

TEST_F(RBD_ObjectTest, ReloadImpactsByType)
{
    RBD_Object *r = newRecord();
    const struct
    {
        SIM_Collider::SIM_ImpactApplyType type;
        // The sub-data expected to hold the list, or null where the type must leave the record
        // without one.
        const char *name;
    } cases[] = {{SIM_Collider::SIM_IMPACTAPPLY_NONE, nullptr},
                 {SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, nullptr},
                 {SIM_Collider::SIM_IMPACTAPPLY_BOTH, "NewImpacts"},
                 {SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK, "Feedback"}};
    for (const auto &c : cases)
    {
        r->reloadImpacts(c.type);
        if (!c.name)
            EXPECT_EQ(r->getImpacts(), nullptr);
        else
        {
            ASSERT_NE(r->getImpacts(), nullptr);
            EXPECT_EQ(static_cast<const SIM_Data *>(SIM_Data::castConstPointerToType(
                          r->object->getConstNamedSubData(c.name), "SIM_Impacts")),
                      r->object->getConstNamedSubData(c.name));
        }
    }
}

// A new impacts list is there once asked for: a step that records nothing
// leaves the object with neither list, one record is kept for the step.
TEST_F(RBD_ObjectTest, NewImpactsKeptOnlyWhenRecorded)
{
    RBD_Object *r = newRecord();
    r->reloadImpacts(SIM_Collider::SIM_IMPACTAPPLY_BOTH);
    // getImpacts was not called since the reload, so there is no list to carry over.
    r->preserveImpacts(myEngine);
    EXPECT_EQ(r->object->getConstNamedSubData("NewImpacts"), nullptr);
    EXPECT_EQ(r->object->getConstNamedSubData("Impacts"), nullptr);
    EXPECT_EQ(r->getImpacts(), nullptr);

    r->reloadImpacts(SIM_Collider::SIM_IMPACTAPPLY_BOTH);
    SIM_Impacts *fresh = r->getImpacts();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(r->object->getConstNamedSubData("NewImpacts"), fresh);
    EXPECT_EQ(r->getImpacts(), fresh);
    // Of these arguments, the checks below read back the position, the impulse 4 and the other
    // object's id 7.
    fresh->addPositionImpact(UT_Vector3(1, 2, 3), UT_Vector3(0, 1, 0), 4, 7, -1, -1, 0, 0,
                             myEngine->getSimulationTime(), 0);
    // The recorded list ends up under "Impacts" and "NewImpacts" disappears. The record also lets
    // go of it, so getImpacts gives null until reloadImpacts is called for the next step.
    r->preserveImpacts(myEngine);
    EXPECT_EQ(r->object->getConstNamedSubData("NewImpacts"), nullptr);
    EXPECT_EQ(r->getImpacts(), nullptr);
    const SIM_Impacts *kept = static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
        r->object->getConstNamedSubData("Impacts"), "SIM_Impacts"));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->getNumImpacts(), 1);
    EXPECT_EQ(kept->getPosition(0), UT_Vector3(1, 2, 3));
    EXPECT_EQ(kept->getImpulse(0), 4.0f);
    EXPECT_EQ(kept->getOtherObjId(0), 7);
}
