/*
 * Checks how the constraints held by relationships are found from one object and walked. The
 * constraint() helper stores a relationship type and two anchors with object patterns,
 * initConstraints resolves the patterns, and an iterator then yields the usable constraints in
 * name order, turned so that the current anchor lies on the walked object. Solver results are
 * written as error codes through the iterator, after which makeStateTransitions reads them,
 * reports to the engine and switches two-states. A constraint therefore has to be complete before
 * initConstraints, and initialised before a walk can yield it.
 */
#include "ConTestUtil.h"
#include "SimDataTest.h"

#include "SIM_ConAnchorObjPointNumPos.h"
#include "SIM_ConAnchorObjSpacePos.h"
#include "SIM_ConAnchorWorldSpacePos.h"
#include "SIM_ConRelHard.h"
#include "SIM_ConRelTwoState.h"
#include "SIM_Constraint.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

#include <string>

class SIM_ConstraintTest : public SimDataTest
{
protected:
    // The name is what an anchor's "object" pattern is matched against.
    SIM_Object *named(const char *name)
    {
        SIM_Object *o = newObject();
        o->setName(name);
        return o;
    }
    // A constraint relationship of that name over the group, with the
    // relationship type (or none) and object-space anchors on the objects
    // the patterns name.
    SIM_Constraint *constraint(const char *name, const std::vector<SIM_Object *> &group,
                               const char *conreltype, const char *current, const char *goal,
                               const char *currenttype = "SIM_ConAnchorObjSpacePos",
                               const char *goaltype = "SIM_ConAnchorObjSpacePos")
    {
        // The walk follows the relationships' names, so the name given here decides where the
        // constraint comes in it.
        SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(name, 0);
        myLastRel = rel;
        SIM_Constraint *c = static_cast<SIM_Constraint *>(
            rel->createNamedSubData("Constraint", "SIM_Constraint", 0));
        // A null type leaves the constraint without a relationship, a case the state transitions
        // have to step over.
        if (conreltype)
            c->createNamedSubData("Rel", conreltype, 0);
        for (const auto &end : {std::make_pair("CurrentAnchor", std::make_pair(current,
                                                                                 currenttype)),
                                std::make_pair("GoalAnchor", std::make_pair(goal, goaltype))})
        {
            // A null pattern means no anchor at all. An empty pattern is different: the anchor is
            // still created.
            if (!end.second.first)
                continue;
            SIM_ConAnchor *anchor = static_cast<SIM_ConAnchor *>(SIM_Data::castPointerToType(
                c->createNamedSubData(end.first, end.second.second, 0), "SIM_ConAnchor"));
            anchor->initializeFromParmDefaults();
            // Set after the defaults so that they cannot replace the pattern. It is only stored
            // here; the search for the object waits for initConstraints.
            anchor->getOptions().setOptionS("object", end.second.first);
        }
        // Group order counts: a pattern that matches several objects takes the first one added.
        for (SIM_Object *o : group)
            rel->addGroup(o);
        return c;
    }
    // Relationship made by the latest constraint() call, for a test that needs it as the root
    // data; null until then.
    SIM_Relationship *myLastRel = nullptr;

    static const SIM_Object *currentObject(const SIM_ConstraintIterator &it)
    {
        return it.getCurrentAnchor() ? it.getCurrentAnchor()->getReferencedObject(0) : nullptr;
    }
};

TEST_F(SIM_ConstraintTest, NoConstraintsMeansAtEnd)
{
    SIM_Object *a = named("a");
    // The three pointers filter the relationship, the current anchor and the goal anchor, in that
    // order. Null accepts anything.
    SIM_ConstraintIterator it(*a, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(it.atEnd());
    // At the end the getters return null, so a caller may ask without testing atEnd first.
    EXPECT_EQ(it.getConRel(), nullptr);
    EXPECT_EQ(it.getCurrentAnchor(), nullptr);
    EXPECT_EQ(it.getGoalAnchor(), nullptr);
}

TEST_F(SIM_ConstraintTest, WalkOrderOrientationAndSkips)
{
    SIM_Object *a = named("a");
    SIM_Object *b = named("b");
    // In name order: "a" has its goal on the walked object, "b" its
    // current anchor, "c" is not initialised, "d" has no goal anchor.
    SIM_Constraint *cb = constraint("b", {a, b}, "SIM_ConRelHard", "a", "b");
    // Made after "b" but walked before it, which tells name order from creation order.
    SIM_Constraint *ca = constraint("a", {a, b}, "SIM_ConRelHard", "b", "a");
    constraint("d", {a}, "SIM_ConRelHard", "a", nullptr);
    SIM_ConstraintIterator::initConstraints(*a, 0);
    // Added after initConstraints, so its anchors are still unresolved and the walk passes it by,
    // although both patterns match the object.
    constraint("c", {a}, "SIM_ConRelHard", "a", "a");

    SIM_ConstraintIterator it(*a, nullptr, nullptr, nullptr, 0);
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.getConstraint(), ca);
    // The stored goal is on "a", so the iterator swaps the two ends. The constraint's own anchors
    // stay as they were stored.
    EXPECT_EQ(it.getCurrentAnchor(), ca->getGoalAnchor());
    EXPECT_EQ(it.getGoalAnchor(), ca->getCurrentAnchor());
    EXPECT_EQ(currentObject(it), a);
    ASSERT_NE(it.getConRel(), nullptr);
    // Code 1 marks a relationship that no solver has handled yet. It is also what makes
    // makeStateTransitions report error 9 in a later test.
    EXPECT_EQ(it.getConRel()->getStateErrorCode(), 1);
    it.advance();
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.getConstraint(), cb);
    EXPECT_EQ(it.getCurrentAnchor(), cb->getCurrentAnchor());
    EXPECT_EQ(currentObject(it), a);
    it.advance();
    EXPECT_TRUE(it.atEnd());
    EXPECT_EQ(it.getConRel(), nullptr);
    EXPECT_EQ(it.getCurrentAnchor(), nullptr);

    // A rewind works even from the end and returns to the first usable constraint.
    it.rewind();
    EXPECT_EQ(it.getConstraint(), ca);
    // A relationship filter that takes springs only.
    SIM_DataFilterByType springs("SIM_ConRelSpring");
    // Both usable constraints are hard, so the filter rejects them and the new iterator starts at
    // its end.
    SIM_ConstraintIterator none(*a, &springs, nullptr, nullptr, 0);
    EXPECT_TRUE(none.atEnd());
}

TEST_F(SIM_ConstraintTest, GoalFilterTurnsAConstraintOnOneObject)
{
    SIM_Object *a = named("a");
    // The anchors differ in type, so a type filter can tell the stored form from the swapped one.
    SIM_Constraint *c = constraint("c", {a}, "SIM_ConRelHard", "a", "a",
                                   "SIM_ConAnchorObjSpacePos", "SIM_ConAnchorObjPointNumPos");
    SIM_ConstraintIterator::initConstraints(*a, 0);
    // Both anchors on the walked object: once, as stored.
    SIM_ConstraintIterator plain(*a, nullptr, nullptr, nullptr, 0);
    ASSERT_FALSE(plain.atEnd());
    EXPECT_EQ(plain.getCurrentAnchor(), c->getCurrentAnchor());
    // Both ends match the walked object, yet the constraint comes up once, not once per end.
    plain.advance();
    EXPECT_TRUE(plain.atEnd());
    // The goal filter rejects the stored goal: the swapped form is yielded.
    SIM_DataFilterByType objspace("SIM_ConAnchorObjSpacePos");
    SIM_ConstraintIterator turned(*a, nullptr, nullptr, &objspace, 0);
    ASSERT_FALSE(turned.atEnd());
    // Swapped, the goal is the object-space anchor, which the filter accepts, and the point-number
    // anchor becomes the current one.
    EXPECT_EQ(turned.getCurrentAnchor(), c->getGoalAnchor());
    EXPECT_EQ(turned.getGoalAnchor(), c->getCurrentAnchor());
    // ... unless the current anchor filter then refuses it.
    SIM_ConstraintIterator refused(*a, nullptr, &objspace, &objspace, 0);
    // The stored form fails on its goal and the swapped form on its current anchor, so neither is
    // left to yield.
    EXPECT_TRUE(refused.atEnd());
}

TEST_F(SIM_ConstraintTest, ObjectSpecifications)
{
    SIM_Object *a = named("a");
    SIM_Object *b = named("b");
    SIM_Constraint *c = constraint("c", {a, b}, "SIM_ConRelHard", "*", "nothing");
    SIM_ConstraintIterator::initConstraints(*a, 0);
    // "*" takes the first group object and reports the second; a pattern
    // that matches nothing reports too and leaves the anchor waiting.
    EXPECT_EQ(c->getCurrentAnchor()->getReferencedObject(0), a);
    EXPECT_TRUE(c->getGoalAnchor()->getNeedsInit());
    // One warning comes from "*" matching two objects where one is wanted, the other from
    // "nothing" matching none. Both carry code 10.
    ASSERT_EQ(myEngine->myErrors.size(), 2u);
    for (const SimDataEngine::Error &e : myEngine->myErrors)
    {
        EXPECT_EQ(e.myCode, 10);
        EXPECT_EQ(e.mySeverity, UT_ERROR_WARNING);
    }
}

TEST_F(SIM_ConstraintTest, StateTransitionsGoOnPastAConstraintWithoutRelationship)
{
    SIM_Object *a = named("a");
    constraint("a", {a}, "SIM_ConRelHard", "a", "a");
    constraint("b", {a}, nullptr, "a", "a");
    SIM_Constraint *c = constraint("c", {a}, "SIM_ConRelTwoState", "a", "a");
    SIM_ConRelTwoState *two = static_cast<SIM_ConRelTwoState *>(
        SIM_Data::castPointerToType(c->getNamedSubData("Rel"), "SIM_ConRelTwoState"));
    // Turns off the force and distance conditions, so that the switch does not depend on what the
    // solver recorded.
    for (const char *key :
         {"forcecompare1", "distancecompare1", "forcecompare0", "distancecompare0"})
        two->getOptions().setOptionI(key, 0);
    // The sub-relationships have to exist before initConstraints and the walk, which work on the
    // current one.
    two->createNamedSubData("One", "SIM_ConRelHard", 0);
    two->createNamedSubData("Two", "SIM_ConRelHard", 0);
    SIM_Constraint *d = constraint("d", {a}, "SIM_ConRelHard", "a", "a");

    SIM_ConstraintIterator::initConstraints(*a, 0);
    // The solver handled the two-state's current relationship and failed
    // on "a" with its own code 3; "d" was never handled.
    for (SIM_ConstraintIterator it(*a, nullptr, nullptr, nullptr, 0); !it.atEnd(); it.advance())
        if (it.getConstraint() == c)
            it.getConRel()->setStateErrorCode(0);
    SIM_ConstraintIterator first(*a, nullptr, nullptr, nullptr, 0);
    // A new iterator stands on "a", the first by name. Any code other than 0 and 1 counts as a
    // solver failure, here 3.
    first.getConRel()->setStateErrorCode(3);

    SIM_ConstraintIterator::makeStateTransitions(*a, 0);
    // The flag is static and shared by all constraints, so it must be down again once the
    // transitions are done.
    EXPECT_FALSE(SIM_Constraint::theMakingStateTransitions);
    // Errors 11 for "a" and 9 for "d": the constraint without a
    // relationship neither stops the walk nor reports.
    ASSERT_EQ(myEngine->myErrors.size(), 2u);
    // The errors arrive in walk order, "a" before "d".
    EXPECT_EQ(myEngine->myErrors[0].myCode, 11);
    EXPECT_EQ(myEngine->myErrors[1].myCode, 9);
    EXPECT_EQ(myEngine->myErrors[1].mySeverity, UT_ERROR_WARNING);
    EXPECT_EQ(two->getOptions().getOptionI("currentstate"), 1);
    // The constraint hands out the sub-relationship the two-state has selected, now "Two" at index
    // 1, not the two-state itself.
    EXPECT_EQ(c->getConstConRel(), two->getConstSubData(1));
    EXPECT_EQ(d->getConRel()->getStateErrorCode(), 1);
}

TEST_F(SIM_ConstraintTest, GuideNeedsARelationshipAndBothAnchors)
{
    SIM_Object *a = named("a");
    SIM_Constraint *c = constraint("c", {a}, "SIM_ConRelHard", "", "",
                                   "SIM_ConAnchorWorldSpacePos", "SIM_ConAnchorWorldSpacePos");
    // The guide is drawn only when the root data passed in is the relationship, so it is fetched
    // from the helper.
    const SIM_Relationship *rel = myLastRel;
    ASSERT_NE(rel, nullptr);
    GU_DetailHandle gdh = conNewGuide();
    EXPECT_TRUE(c->buildGuideGeometry(*rel, gdh, nullptr, 0));
    // One link line and a sphere for each of the two anchors.
    EXPECT_EQ(conGuidePrims(gdh).size(), 3u);
    // Another root data, or a missing anchor: nothing drawn.
    GU_DetailHandle other = conNewGuide();
    // The object is in the group but is not the relationship, so it does not count as the root.
    c->buildGuideGeometry(*a, other, nullptr, 0);
    EXPECT_EQ(conGuidePrims(other).size(), 0u);
    // The current anchor is still there, but it does not get a sphere of its own without its
    // partner.
    c->removeNamedSubData("GoalAnchor");
    GU_DetailHandle half = conNewGuide();
    c->buildGuideGeometry(*rel, half, nullptr, 0);
    EXPECT_EQ(conGuidePrims(half).size(), 0u);
}
