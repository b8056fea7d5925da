/*
 * Checks how contacts of wires are found and answered, from the graph of coupled variables up to
 * the impulses. The tests share a fixture on top of the scene helpers: wires are added and
 * constrained, lockAll makes their details usable, and build() numbers the free points and fills
 * the substep equation. Contacts are either made by hand with segmentContact, to reach one rule at
 * a time, or come from the volume and wire colliders, whose records are compared with distances
 * worked out from the geometry. Physical and force options are set before lockAll, and build()
 * comes after it.
 */
#include "WireScene.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "SIM_ColliderBFA.h"
#include "SIM_ConAnchor.h"
#include "SIM_Constraint.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"
#include "SIM_PhysicalParms.h"
#include "SIM_SDF.h"
#include "UT_Vector4.h"
#include "WIRE_ColliderSDF.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_ForceModel.h"
#include "WIRE_LiveDetail.h"
#include "WIRE_PhysicalParms.h"
#include "wireCreateEquations.h"
#include "wireGraph.h"
#include "wireHardConstraintIterator.h"
#include "wirePointData.h"
#include "wireProcessCollisions.h"
#include "wireVariableMap.h"

namespace
{
const char *const thePointPos = "SIM_ConAnchorObjPointNumPos";
const char *const theWorldPos = "SIM_ConAnchorWorldSpacePos";

// A contact of the segment at vertex v of primitive 0 of the wire at
// parameter u with a plain position of the other object.
wireCollision
segmentContact(SIM_Object *wire, int v, fpreal32 u, SIM_Object *other, const UT_Vector3 &normal,
               fpreal64 depth)
{
    // Side 0 is a point between vertices v and v + 1, so v = 1 with u = 0.5 is halfway from point
    // 1 to point 2. Of side 1 only the object id is set; its kind and position, and the time of
    // the contact, keep what SIM_Isect starts with. A negative depth means overlap.
    SIM_Isect i;
    i.depth = depth;
    i.normal = normal;
    i.first.objectId = wire->getObjectId();
    i.first.featureType = 1;
    i.first.primitive = 0;
    i.first.setEdge(v);
    i.first.paramOrV = u;
    i.second.objectId = other->getObjectId();
    return wireCollision(i, wire, other);
}

// An axis-aligned cube from lo to hi on each axis. The detail is allocated here and not freed
// here, so it passes to the caller.
GU_Detail *
boxGeometry(fpreal32 lo, fpreal32 hi)
{
    GU_Detail *gdp = new GU_Detail();
    GEO_Point *pts[8];
    for (int k = 0; k < 8; ++k)
    {
        pts[k] = gdp->insertPoint();
        // The bits of k choose the corner: bit 0 sets x, bit 1 sets y and bit 2 sets z, so point 5
        // (binary 101) is (hi, lo, hi). The face table depends on this numbering.
        pts[k]->setPos(UT_Vector3(k & 1 ? hi : lo, k & 2 ? hi : lo, k & 4 ? hi : lo));
    }
    // Each face runs counterclockwise as seen from outside, so the right-hand rule gives an
    // outward normal: 2, 6, 7, 3 on the y = hi side goes along z, then x, which yields +y. A
    // changed face has to keep this order to agree with the others.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &f : faces)
    {
        GEO_PrimPoly *p = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        for (int k : f)
            p->appendVertex(pts[k]);
        p->close();
    }
    return gdp;
}
} // namespace

// Holds the numbering and the equation of one substep between build() and the calls under test. A
// test that loops over cases calls build() again and relies on it to replace what the previous
// case left in these members.
class WireCollisionTest : public WireSceneTest
{
protected:
    // The substep equation of the locked wires: variables, masses, springs.
    void build()
    {
        // The hard constraints go first because they decide which points keep variables. Their
        // count sizes the equation, and the two maps tell wireCreateEquations where the terms of a
        // point belong, so neither later step can move ahead of this one.
        wireProcessHardConstraints(myObjects, 0.0, myConstDetails, myCount, myLinear, myAngular,
                                   nullptr, nullptr);
        myEquation.init(myCount);
        wireCreateEquations(&myEquation, myConstDetails, myLinear, myAngular, nullptr, nullptr);
    }
    void noSprings(SIM_Object *obj)
    {
        // With zero linear and angular stiffness the segment does not pull on its own points, so
        // the velocities after a contact follow from the impulse alone and can be worked out by
        // hand.
        UT_Options &o = static_cast<WIRE_ForceModel *>(
                            SIM_Data::castPointerToType(
                                subData(obj, "ForceModel", "WIRE_ForceModel"), "WIRE_ForceModel"))
                            ->getOptions();
        o.setOptionF("klinear", 0);
        o.setOptionF("kangular", 0);
    }
    UT_Options &physical(SIM_Object *obj, const char *type)
    {
        // The reference leads into the object's own sub data, so setting an option on it changes
        // the object. The type is WIRE_PhysicalParms for a wire and SIM_PhysicalParms for a plain
        // object.
        return dynamic_cast<SIM_OptionsUser *>(subData(obj, "PhysicalParms", type))->getOptions();
    }
    UT_Vector3 worldVelocity(int o, int p) const
    {
        // Velocities are stored in the frame of the detail, so they are turned to world space
        // before they are compared with world values.
        const WIRE_LiveDetail &d = *myDetails(unsigned(o));
        return d.toWorld(d.getVector(d.getVelocityOffset(), p));
    }

    // Counts linear and angular variables together, one per free point and kind.
    int myCount = 0;
    wireVariableMap myLinear, myAngular;
    WIRE_DynamicsEquation myEquation;
};

TEST_F(WireCollisionTest, GraphFollowsTheSegmentsOfEachWire)
{
    addWire("a", makeLine(3, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *b = addWire("b", makeLine(1, UT_Vector3(0, 2, 0), UT_Vector3(1, 0, 0)));
    // b's points pinned in place and orientation: no variables, no edges
    for (int p = 0; p < 2; ++p)
    {
        // Position and orientation are pinned by separate constraints and both are needed: with
        // the position alone, b would keep two angular variables and the count below would be 10
        // instead of 8.
        SIM_Constraint *c = constrain("SIM_ConRelHard", b, p, thePointPos, theWorldPos);
        goal(c)->getOptions().setOptionV3("t", UT_Vector3(fpreal32(p), 2, 0));
        constrain("SIM_ConRelHard", b, p, "SIM_ConAnchorObjPointNumRot",
                  "SIM_ConAnchorWorldSpaceRot");
    }
    ASSERT_TRUE(lockAll());
    build();
    ASSERT_EQ(myCount, 8); // four points of a, linear and angular
    // A negative number in a map means that the point has no variable and so takes no part in the
    // solve.
    EXPECT_LT(myLinear.getVariable(1, 0), 0);
    EXPECT_LT(myAngular.getVariable(1, 1), 0);
    const wireGraph graph(myConstDetails, myCount, myLinear, myAngular);
    UT_IntArray out;
    graph.getConnected(out, myLinear.getVariable(0, 0));
    // From a single variable the walk reaches the linear and angular variables of all four points,
    // as the segments couple both kinds, and it lists the starting variable first.
    EXPECT_EQ((int)out.entries(), 8);
    EXPECT_EQ(out(0), myLinear.getVariable(0, 0));
    // twice in a row: the marks are cleared between calls
    graph.getConnected(out, myAngular.getVariable(0, 3));
    EXPECT_EQ((int)out.entries(), 8);
    EXPECT_EQ(out(0), myAngular.getVariable(0, 3));
}

TEST_F(WireCollisionTest, ResolvableAndUnresolvedContacts)
{
    SIM_Object *a = addWire("a", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *fixed = addWire("fixed", makeLine(1, UT_Vector3(0, 3, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *box = newObject("box");
    for (int p = 0; p < 2; ++p)
    {
        // Only the positions are pinned here, so the points keep free orientations. That is enough
        // to rule out the contacts on this wire, because the checks are given the linear map
        // alone.
        SIM_Constraint *c = constrain("SIM_ConRelHard", fixed, p, thePointPos, theWorldPos);
        goal(c)->getOptions().setOptionV3("t", UT_Vector3(fpreal32(p), 3, 0));
    }
    ASSERT_TRUE(lockAll());
    build();
    const UT_Vector3 up(0, 1, 0);
    EXPECT_TRUE(wireIsCollisionResolvable(segmentContact(a, 0, 0.5f, box, up, -0.001), myObjects,
                                          myDetails, myLinear));
    // a wire whose ends are all fixed
    EXPECT_FALSE(wireIsCollisionResolvable(segmentContact(fixed, 0, 0.5f, box, up, -0.001),
                                           myObjects, myDetails, myLinear));
    // the two segments of a sharing their moving middle point
    wireCollision adjacent = segmentContact(a, 0, 0.9f, a, up, -0.001);
    // Both sides now lie on wire a, near the end of segment 0 (u = 0.9) and just into segment 1 (u
    // = 0.1). The pair is refused although its points are free, because the segments share point
    // 1.
    adjacent.second = adjacent.first;
    adjacent.second.setEdge(1);
    adjacent.second.paramOrV = 0.1f;
    EXPECT_FALSE(wireIsCollisionResolvable(adjacent, myObjects, myDetails, myLinear));

    // 0.9 of the mean radius (width 0.01): deeper than -0.9 r only counts
    const fpreal64 r = 0.25 * (0.01 + 0.01);
    // The mean radius is a quarter of the two end widths added up, (0.01 + 0.01) / 4 = 0.005,
    // which puts the limit at a depth of about -0.0045. That depth must not count yet, while one
    // percent more, about -0.004545, must.
    for (const auto &c : {std::make_pair(-0.9 * fpreal32(r), false),
                          std::make_pair(-0.9 * r * 1.01, true)})
    {
        wireCollisionArray contacts;
        contacts.append(segmentContact(a, 1, 0.5f, box, up, c.first));
        EXPECT_EQ(wireHasUnresolvedCollisions(myObjects, myConstDetails, myLinear, contacts),
                  c.second)
            << c.first;
    }
    // a contact of the fixed wire never counts
    wireCollisionArray contacts;
    // A depth of -1 is far past the limit, so it is the lack of linear variables that keeps this
    // contact out, not its size.
    contacts.append(segmentContact(fixed, 0, 0.5f, box, up, -1));
    EXPECT_FALSE(wireHasUnresolvedCollisions(myObjects, myConstDetails, myLinear, contacts));
    wirePointData forces;
    // Neither a list with just an unresolvable contact nor an empty list changes anything: both
    // calls return false and leave forces without entries.
    EXPECT_FALSE(wireProcessCollisions(myObjects, myDetails, SIM_ObjectArray(), 1.0 / 30, 1.0 / 30,
                                       myEquation, myLinear, myAngular, 1e-6f, contacts, forces,
                                       nullptr, nullptr));
    EXPECT_FALSE(wireProcessCollisions(myObjects, myDetails, SIM_ObjectArray(), 1.0 / 30, 1.0 / 30,
                                       myEquation, myLinear, myAngular, 1e-6f,
                                       wireCollisionArray(), forces, nullptr, nullptr));
    EXPECT_EQ(forces.entries(), 0);
}

TEST_F(WireCollisionTest, ImpulseWithBounceAndFriction)
{
    // A free segment without springs moving at (1, -1, 0) onto a still
    // object at its middle: the response there is I / 2m, the impulse
    // 2m (Delta), the normal part taking the approach to -bounce times it,
    // the tangential part cut to |jn| f f' times the dynamic frictions.
    const struct
    {
        // Both objects get the same friction and bounce, so friction 0.5 enters as 0.5 * 0.5 =
        // 0.25. The approach speed is 1, so the tangential change is cut to 0.25 and x goes from 1
        // to 0.75. Friction 1 allows a change of 1, which stops the sliding. Bounce 1 turns y from
        // -1 to 1.
        fpreal64 friction, bounce;
        UT_Vector3 after;
        bool feedback;
    } cases[] = {{0, 0, UT_Vector3(1, 0, 0), false},
                 {0.5, 0, UT_Vector3(0.75f, 0, 0), false},
                 {1, 0, UT_Vector3(0, 0, 0), false},
                 {0, 1, UT_Vector3(1, 1, 0), false},
                 // a feedback object without a solver: it does not move, and
                 // it gets the opposite impulse as a record
                 {0, 0, UT_Vector3(1, 0, 0), true}};
    for (const auto &c : cases)
    {
        // Each case starts from an empty object list so that its wire is object 0 again, the index
        // that myDetails(0) and worldVelocity(0, p) use below.
        unlockAll();
        myObjects.entries(0);
        SIM_Object *wire = addWire("wire", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
        SIM_Object *other = newObject("other");
        noSprings(wire);
        for (SIM_Object *o : {wire, other})
        {
            UT_Options &pp = physical(o, o == wire ? "WIRE_PhysicalParms" : "SIM_PhysicalParms");
            pp.setOptionF("friction", c.friction);
            pp.setOptionF("bounce", c.bounce);
        }
        ASSERT_TRUE(lockAll());
        // The velocity goes straight into the detail without a conversion, while the result is
        // read in world space, so the numbers rely on both frames having the same axes for this
        // wire.
        for (int p = 0; p < 2; ++p)
            myDetails(0)->setVector(myDetails(0)->getVelocityOffset(), p, UT_Vector3(1, -1, 0));
        build();
        wireCollisionArray contacts;
        // At u = 0.5 both points take an equal share of the impulse and the segment does not start
        // to turn, which is why one expected velocity serves for both points.
        contacts.append(segmentContact(wire, 0, 0.5f, other, UT_Vector3(0, 1, 0), -0.01));
        wirePointData forces;
        SIM_ObjectArray feedback;
        if (c.feedback)
            feedback.append(other);
        ASSERT_TRUE(wireProcessCollisions(myObjects, myDetails, feedback, 1.0 / 30, 1.0 / 30,
                                          myEquation, myLinear, myAngular, 1e-7f, contacts,
                                          forces, nullptr, nullptr));
        for (int p = 0; p < 2; ++p)
        {
            expectNear(worldVelocity(0, p), c.after, 1e-4f);
            // moved over t = depth / approach = 0.01 by the change
            const UT_Vector4 &x = myDetails(0)->getPoint(p)->getPos();
            // With bounce 1 the change is (0, 2, 0), so both points rise by 0.02; with friction
            // 0.5 it is (-0.25, 1, 0), a shift of (-0.0025, 0.01, 0).
            expectNear(UT_Vector3(x.x(), x.y(), x.z()),
                       UT_Vector3(fpreal32(p), 0, 0) + 0.01f * (c.after - UT_Vector3(1, -1, 0)),
                       1e-5f);
        }
        // One contact leaves two force entries and two impacts on the wire, matching the two
        // points of the segment that carry it.
        EXPECT_EQ(forces.entries(), 2);
        const SIM_Impacts *imp = static_cast<const SIM_Impacts *>(
            SIM_Data::castConstPointerToType(wire->getConstNamedSubData("NewImpacts"),
                                             "SIM_Impacts"));
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->getNumImpacts(), 2);
        const SIM_Impacts *fb = static_cast<const SIM_Impacts *>(
            SIM_Data::castConstPointerToType(other->getConstNamedSubData("NewFeedback"),
                                             "SIM_Impacts"));
        if (!c.feedback)
        {
            // An object outside the feedback list gets no NewFeedback data at all, not an empty
            // record.
            EXPECT_EQ(fb, nullptr);
            continue;
        }
        ASSERT_NE(fb, nullptr);
        // The other object is touched at one position, so it gets a single record, with the
        // contact normal turned round.
        ASSERT_EQ(fb->getNumImpacts(), 1);
        expectNear(fb->getNormal(0), UT_Vector3(0, -1, 0));
    }
}

TEST_F(WireCollisionTest, VolumeColliderRecords)
{
    // A segment 5 mm above the top of a box (y = 0.8), at rest, width 0.02:
    // the gap 0.005 - 0.01 at the nearest point and at the far end.
    SIM_Object *wire = addWire("wire", makeLine(1, UT_Vector3(-0.1f, 0.805f, 0),
                                                UT_Vector3(0.2f, 0, 0)));
    physical(wire, "WIRE_PhysicalParms").setOptionF("width", 0.02);
    SIM_Object *box = newObject("box");
    // The box spans -0.4 to 0.8 on each axis. The segment runs from x = -0.1 to 0.1 at z = 0, far
    // from the edges of the top face, so the nearest surface is straight below it.
    attachGeometry(box, "Geometry", boxGeometry(-0.4f, 0.8f));
    SIM_Data *volume = box->getNamedSubData("Geometry")->createNamedSubData("Volume", "SIM_SDF", 0);
    dynamic_cast<SIM_OptionsUser *>(volume)->getOptions().setOptionI("mode", 2);
    ASSERT_TRUE(lockAll());
    unlockAll();
    WIRE_ColliderSDF *collider = static_cast<WIRE_ColliderSDF *>(SIM_Data::castPointerToType(
        subData(wire, "Collider", "WIRE_ColliderSDF"), "WIRE_ColliderSDF"));
    ASSERT_NE(collider, nullptr);
    // The collider searches the step that ends at the current time. The wire is at rest, and its
    // contacts are expected to carry the end of that step.
    const SIM_Time end = myEngine->getSimulationTime(), start = end - myEngine->getTimeStep();
    for (bool reversed : {false, true})
    {
        collider->getOptions().setOptionB("reverseobjectroles", reversed);
        UT_RefArray<SIM_Isect> records;
        collider->getCollisions(*wire, *box, start, end, records);
        ASSERT_EQ((int)records.entries(), 2);
        for (unsigned k = 0; k < 2; ++k)
        {
            const SIM_Isect &r = records(k);
            // Reversed roles move the wire from side 0 to side 1 and flip the normal, while the
            // depth and the positions stay the same. Picking the sides here lets one set of checks
            // serve both orders.
            const SIM_Isect::simSide &w = reversed ? r.second : r.first;
            const SIM_Isect::simSide &v = reversed ? r.first : r.second;
            EXPECT_NEAR(r.depth, -0.005, 1e-4);
            expectNear(r.normal, UT_Vector3(0, reversed ? -1.0f : 1.0f, 0), 1e-3f);
            EXPECT_DOUBLE_EQ(r.time, end);
            EXPECT_EQ(w.objectId, wire->getObjectId());
            EXPECT_EQ(w.featureType, 1);
            EXPECT_EQ(w.primitive, 0);
            EXPECT_EQ(w.getEdge(), 0);
            // The wire's position lies on its surface, not on its axis: 0.805 - 0.01 = 0.795.
            // Against the top of the box at 0.8 this gives the depth of -0.005.
            EXPECT_NEAR(w.position.y(), 0.795, 1e-4);
            EXPECT_EQ(v.objectId, box->getObjectId());
            EXPECT_EQ(v.featureType, 0);
            EXPECT_NEAR(v.position.y(), 0.8, 1e-4);
        }
        // the second record is the end across the middle from the first
        const fpreal32 u0 = (reversed ? records(0).second : records(0).first).paramOrV;
        const fpreal32 u1 = (reversed ? records(1).second : records(1).first).paramOrV;
        // The whole segment is equally close to the box, so the test does not fix where the first
        // record lies and derives the other end from it: u0 = 0.3 asks for 1, u0 = 0.5 or more for
        // 0.
        EXPECT_EQ(u1, u0 < 0.5f ? 1.0f : 0.0f);
    }
    collider->getOptions().setOptionB("reverseobjectroles", false);
    // the offset surface lies further out
    collider->getOptions().setOptionF("offset", 0.01);
    UT_RefArray<SIM_Isect> records;
    collider->getCollisions(*wire, *box, start, end, records);
    ASSERT_EQ((int)records.entries(), 2);
    // The offset raises the surface from 0.8 to 0.81, so the depth is 0.805 - 0.81 - 0.01 =
    // -0.015.
    EXPECT_NEAR(records(0).depth, -0.015, 1e-4);
    // the same object on both sides, or a wire clear of the volume: nothing
    records.entries(0);
    // The array has just been emptied, so the zero counts below show that the calls added nothing.
    collider->getOptions().setOptionF("offset", 0);
    collider->getCollisions(*wire, *wire, start, end, records);
    EXPECT_EQ((int)records.entries(), 0);
    SIM_Object *high = addWire("high", makeLine(1, UT_Vector3(-0.1f, 0.9f, 0),
                                                UT_Vector3(0.2f, 0, 0)));
    // This wire joins after the lockAll above, so its detail is initialized on its own before the
    // collider is run on it. It lies 0.1 above the box, far more than its radius.
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *high, false, false));
    collider->getCollisions(*high, *box, start, end, records);
    EXPECT_EQ((int)records.entries(), 0);
}

TEST_F(WireCollisionTest, WireColliderFindsCloseSegments)
{
    // two parallel segments at rest 0.006 apart, widths 0.01: within the
    // contact distance 0.01, one event of depth 0.01 - 0.006
    SIM_Object *a = addWire("a", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *b = addWire("b", makeLine(1, UT_Vector3(0, 0.006f, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *far = addWire("far", makeLine(1, UT_Vector3(0, 0.5f, 0), UT_Vector3(1, 0, 0)));
    // a wire of three segments folded back on itself: its first and last
    // segments come close, adjacent ones never count
    SIM_Object *fold = addWire(
        "fold", makeWire({UT_Vector3(0, 2, 0), UT_Vector3(1, 2, 0), UT_Vector3(1, 2.5f, 0),
                          UT_Vector3(0, 2.004f, 0)},
                         {WirePrim{{0, 1, 2, 3}, false}}));
    ASSERT_TRUE(lockAll());
    unlockAll();
    const SIM_ColliderBFA *collider = static_cast<const SIM_ColliderBFA *>(
        SIM_Data::castPointerToType(subData(a, "WireCollider", "WIRE_ColliderBFA"),
                                    "SIM_ColliderBFA"));
    ASSERT_NE(collider, nullptr);
    const SIM_Time end = myEngine->getSimulationTime(), start = end - myEngine->getTimeStep();
    UT_RefArray<SIM_Isect> records;
    collider->getCollisions(records, *a, *b, 1.0f, start, end, true, false, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_EQ((int)records.entries(), 1);
    // The contact distance is the sum of the two radii, 0.005 + 0.005, and the depth is the
    // shortfall against it, negated.
    EXPECT_NEAR(records(0).depth, -(0.01 - 0.006), 1e-5);
    EXPECT_DOUBLE_EQ(records(0).time, end);
    // from b toward a
    expectNear(records(0).normal, UT_Vector3(0, -1, 0), 1e-5f);
    EXPECT_EQ(records(0).first.featureType, 1);
    EXPECT_EQ(records(0).second.objectId, b->getObjectId());
    records.entries(0);
    // At 0.5 apart the pair is far outside the contact distance of 0.01.
    collider->getCollisions(records, *a, *far, 1.0f, start, end, true, false, nullptr, nullptr,
                            nullptr, nullptr);
    EXPECT_EQ((int)records.entries(), 0);
    collider->getCollisions(records, *fold, *fold, 1.0f, start, end, true, false, nullptr,
                            nullptr, nullptr, nullptr);
    // the tree meets the pair in both orders
    ASSERT_GE((int)records.entries(), 1);
    for (unsigned k = 0; k < records.entries(); ++k)
    {
        // Either segment may be on side 0, so the edges are compared as an unordered pair.
        // Segments 0 and 2 are the one pair without a common point; 0 with 1 and 1 with 2 touch at
        // distance zero and would show up here if adjacent segments counted.
        const int e0 = records(k).first.getEdge(), e1 = records(k).second.getEdge();
        EXPECT_EQ(std::min(e0, e1), 0);
        EXPECT_EQ(std::max(e0, e1), 2);
        // The last point of the wire, (0, 2.004, 0), lies 0.004 from the start of segment 0, which
        // is the closest approach of the two segments.
        EXPECT_NEAR(records(k).depth, -(0.01 - 0.004), 1e-5);
    }
}
