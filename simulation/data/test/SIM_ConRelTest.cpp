/*
 * Exercises the hard, none, spring and two-state constraint relationships. Tests write a solver's
 * results through the setState calls and read them back directly, from a saved packet, from a copy
 * or from the query. A spring records its own state while it computes a force or torque. A
 * two-state passes reads on to the sub-relationship that "currentstate" selects, and
 * makeStateTransition moves that choice according to the state it reads, so state has to be set
 * before a transition is asked for. The last test counts and colours the guide primitives.
 */
#include "ConTestUtil.h"
#include "SimDataTest.h"

#include "GEO_PrimTypeCompat.h"
#include "SIM_ConAnchorWorldSpacePos.h"
#include "SIM_ConRelHard.h"
#include "SIM_ConRelNone.h"
#include "SIM_ConRelSpring.h"
#include "SIM_ConRelTwoState.h"
#include "SIM_Object.h"
#include "SIM_Query.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

class SIM_ConRelTest : public SimDataTest
{
protected:
    // Sets the three options directly, without the parameter defaults, so an option not named
    // here, such as the guide colour, has to be set by the test that needs it.
    SIM_ConRelSpring *spring(fpreal32 k, fpreal32 rest, fpreal32 c)
    {
        SIM_ConRelSpring *s = makeAs<SIM_ConRelSpring>("SIM_ConRelSpring");
        s->getOptions().setOptionF("strength", k);
        s->getOptions().setOptionF("restlength", rest);
        s->getOptions().setOptionF("damping", c);
        return s;
    }
    // Defaults of the node's parameters ("minstatetime" is the host's
    // expression: given here).
    SIM_ConRelTwoState *twoState(fpreal32 minstatetime)
    {
        SIM_ConRelTwoState *r = makeAs<SIM_ConRelTwoState>("SIM_ConRelTwoState");
        r->initializeFromParmDefaults();
        // Written after initializeFromParmDefaults so that the defaults cannot replace the
        // caller's value.
        r->getOptions().setOptionF("minstatetime", minstatetime);
        // Creation order matters: "currentstate" is an index into the sub-data, so State1 answers
        // to 0 and State2 to 1. The names play no part in the choice.
        r->createNamedSubData("State1", "SIM_ConRelHard", 0);
        r->createNamedSubData("State2", "SIM_ConRelNone", 0);
        return r;
    }
};

TEST_F(SIM_ConRelTest, HardAndNoneKeepOnlyTheirOwnValueAcrossSaveAndLoad)
{
    SIM_ConRel *hard = makeAs<SIM_ConRel>("SIM_ConRelHard");
    hard->setStateForce(2.5);
    // A hard relationship drops this value: the distance still reads 0 below, while the force of
    // 2.5 is kept. The none relationship does the reverse.
    hard->setStateDistance(4);
    hard->setStateErrorCode(3);
    EXPECT_EQ(hard->getStateForce(), 2.5);
    EXPECT_EQ(hard->getStateDistance(), 0.0);
    // A plain relationship is its own sub-relationship. Callers can therefore use getSubConRel
    // without asking whether they hold a two-state.
    EXPECT_EQ(hard->getSubConRel(), hard);
    EXPECT_EQ(hard->getConstSubConRel(), hard);

    SIM_ConRel *none = makeAs<SIM_ConRel>("SIM_ConRelNone");
    none->setStateForce(2.5);
    none->setStateDistance(4);
    EXPECT_EQ(none->getStateForce(), 0.0);
    EXPECT_EQ(none->getStateDistance(), 4.0);

    // Loaded into a fresh item, so the 2.5 and the code 3 can come only from the packet.
    SIM_ConRel *hard2 = makeAs<SIM_ConRel>("SIM_ConRelHard");
    ASSERT_TRUE(loadPacket(*hard2, packet(*hard)));
    EXPECT_EQ(hard2->getStateForce(), 2.5);
    EXPECT_EQ(hard2->getStateErrorCode(), 3);
    SIM_ConRel *none2 = makeAs<SIM_ConRel>("SIM_ConRelNone");
    ASSERT_TRUE(loadPacket(*none2, packet(*none)));
    EXPECT_EQ(none2->getStateDistance(), 4.0);

    // A copy goes through the kinds' own setters.
    SIM_ConRel *copy = makeAs<SIM_ConRel>("SIM_ConRelHard");
    copy->makeEqual(hard, SIM_SUBDATA_KEEP);
    EXPECT_EQ(copy->getStateForce(), 2.5);
    EXPECT_EQ(copy->getStateErrorCode(), 3);
}

TEST_F(SIM_ConRelTest, LoadWithoutTheRelationshipPacketFails)
{
    // The packet of a data item without the relationship's option packet.
    SIM_Data *plain = make("SIM_EmptyData");
    SIM_ConRel *hard = makeAs<SIM_ConRel>("SIM_ConRelHard");
    EXPECT_FALSE(loadPacket(*hard, packet(*plain)));
}

TEST_F(SIM_ConRelTest, QueryShowsTheState)
{
    SIM_ConRel *hard = makeAs<SIM_ConRel>("SIM_ConRelHard");
    hard->setStateForce(1.5);
    hard->setStateErrorCode(2);
    const SIM_Query &q = hard->getQueryObject();
    // The distance starts at 7 so that reading 0 proves the query wrote the field, rather than
    // leaving the variable untouched.
    fpreal32 f = 0, d = 7, code = 0;
    EXPECT_TRUE(q.getFieldFloat("State", 0, "force", f));
    EXPECT_TRUE(q.getFieldFloat("State", 0, "distance", d));
    EXPECT_TRUE(q.getFieldFloat("State", 0, "errorcode", code));
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(code, 2.0f);
    // The error code is stored as an integer although getFieldFloat converts it to 2.0 on request.
    EXPECT_EQ(q.getFieldTypeByName("State", "errorcode"), UT_OPTION_INT);
    // "State" has a single record, number 0, so asking for record 1 fails.
    EXPECT_FALSE(q.getFieldFloat("State", 1, "force", f));
}

// Arguments to getForce are the position and velocity of one end, then those of the other, then
// the filter matrix. The result is the force on the first end.
TEST_F(SIM_ConRelTest, SpringForceCases)
{
    const UT_Matrix3 all = conDiag(1, 1, 1);
    const UT_Vector3 zero(0, 0, 0);
    SIM_ConRelSpring *s = spring(3, 0, 0.5f);
    // A non-zero code beforehand shows that getForce itself resets it to 0.
    s->setStateErrorCode(1);
    // Rest length 0, ends 2 apart along x, no velocity.
    conExpectVec(s->getForce(UT_Vector3(2, 0, 0), zero, zero, zero, all), -6, 0, 0);
    // Strength 3 times a length of 2 gives 6. The state holds the magnitude, without the sign of
    // the -6 in the force vector.
    EXPECT_NEAR(s->getStateForce(), 6, 1e-6);
    EXPECT_NEAR(s->getStateDistance(), 2, 1e-6);
    EXPECT_EQ(s->getStateErrorCode(), 0);
    // Ends coincide, rest length 0: damping alone.
    conExpectVec(s->getForce(zero, UT_Vector3(1, 0, 0), zero, zero, all), -0.5f, 0, 0);
    // A filter that keeps only y, the ends apart along x.
    conExpectVec(s->getForce(UT_Vector3(2, 0, 0), zero, zero, zero, conDiag(0, 1, 0)), 0, 0, 0);

    // Ends coincide, rest length 1: no force.
    SIM_ConRelSpring *rest = spring(3, 1, 0.5f);
    // With a rest length of 1 and no separation there is no direction to push along. Even the
    // damping is left out, though the velocity is the same one that gave -0.5 above with a rest
    // length of 0.
    conExpectVec(rest->getForce(zero, UT_Vector3(1, 0, 0), zero, zero, all), 0, 0, 0);
    EXPECT_EQ(rest->getStateForce(), 0.0);
}

TEST_F(SIM_ConRelTest, SpringJacobians)
{
    const UT_Vector3 zero(0, 0, 0);
    // P in the notes below: this filter keeps x and y and clears z, which is why the last diagonal
    // entry is 0 in each expected matrix.
    const UT_Matrix3 filter = conDiag(1, 1, 0);
    // Zero rest length: -k P and -c P.
    SIM_ConRelSpring *s = spring(3, 0, 0.5f);
    conExpectMat(s->getJacobianPos(UT_Vector3(2, 0, 0), zero, zero, zero, filter), conDiag(-3, -3, 0));
    conExpectMat(s->getJacobianVel(UT_Vector3(2, 0, 0), zero, zero, zero, filter),
              conDiag(-0.5f, -0.5f, 0));
    // Compressed (length 1 < rest 2 along x): -k (I + u u^T) P.
    SIM_ConRelSpring *c = spring(3, 2, 0.5f);
    // Here u is the x axis, so I + u u^T is diag(2, 1, 1). Times -3 and filtered, that gives
    // diag(-6, -3, 0).
    conExpectMat(c->getJacobianPos(UT_Vector3(1, 0, 0), zero, zero, zero, filter), conDiag(-6, -3, 0));
    // Stretched (length 4 > rest 2): -k ((1 - 1/2)(I - u u^T) + u u^T) P.
    conExpectMat(c->getJacobianPos(UT_Vector3(4, 0, 0), zero, zero, zero, filter),
              conDiag(-3, -1.5f, 0));
    // With a non-zero rest length the damping works only along the spring: -0.5 u u^T leaves just
    // the x entry. The zero rest length case above damps both filtered axes.
    conExpectMat(c->getJacobianVel(UT_Vector3(4, 0, 0), zero, zero, zero, filter),
              conDiag(-0.5f, 0, 0));
    // A Jacobian leaves the recorded state alone.
    EXPECT_EQ(c->getStateForce(), 0.0);
}

TEST_F(SIM_ConRelTest, SpringTorqueTurnsBack)
{
    // No damping and no rest angle, so the torque depends on the strength and the angle between
    // the two orientations alone.
    SIM_ConRelSpring *s = spring(2, 0, 0);
    // B a quarter turn about z from A: the torque on A turns it towards B.
    UT_Quaternion qb;
    qb.updateFromVectors(UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0));
    const UT_Vector3 tau = s->getTorque(UT_Quaternion(), UT_Vector3(0, 0, 0), qb,
                                        UT_Vector3(0, 0, 0));
    conExpectVec(tau, 0, 0, 2 * (fpreal32)M_PI / 2);
    // For a torque the recorded distance is the angle in radians, about 1.5708 here. Strength 2
    // times that angle gives the expected torque of about 3.1416 about z.
    EXPECT_NEAR(s->getStateDistance(), M_PI / 2, 1e-5);
}

TEST_F(SIM_ConRelTest, TwoStateDefaultsSwitchOnForceAndBackOnDistance)
{
    SIM_ConRelTwoState *r = twoState(0);
    // This pointer keeps naming the State1 item after a transition. Only a new call to
    // getSubConRel follows the switch.
    SIM_ConRel *state1 = static_cast<SIM_ConRel *>(r->getSubConRel());
    ASSERT_NE(state1, nullptr);
    EXPECT_TRUE(state1->getIsOfType("SIM_ConRelHard"));
    // The test is strict: a force of exactly 1 stays.
    state1->setStateForce(1);
    // The two-state forwards the read to its current sub-relationship.
    EXPECT_EQ(r->getStateForce(), 1.0);
    r->makeStateTransition(0.5);
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 0);
    // Now 1.5 > 1 meets the default force condition, and the switch also stores the time passed in
    // as "lasttransitiontime".
    state1->setStateForce(1.5);
    r->makeStateTransition(0.5);
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 1);
    EXPECT_EQ(r->getOptions().getOptionF("lasttransitiontime"), 0.5);

    // State 2 reads the suffix-0 conditions: distance below 0.1.
    SIM_ConRel *state2 = r->getSubConRel();
    ASSERT_TRUE(state2->getIsOfType("SIM_ConRelNone"));
    // 0.2 is not below 0.1, so the first call at time 1 stays in state 2. After 0.05 is set, the
    // second call returns to state 1.
    state2->setStateDistance(0.2);
    EXPECT_NEAR(r->getStateDistance(), 0.2, 1e-7);
    r->makeStateTransition(1);
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 1);
    state2->setStateDistance(0.05);
    r->makeStateTransition(1);
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 0);
}

TEST_F(SIM_ConRelTest, TwoStateTimeGate)
{
    SIM_ConRelTwoState *r = twoState(0.5f);
    for (const char *key : {"forcecompare1", "distancecompare1", "forcecompare0",
                            "distancecompare0"})
        r->getOptions().setOptionI(key, 0);
    // Both compares "dontcare": switches whenever the gate opens.
    r->makeStateTransition(1);
    // This switch happens at time 1 and starts the wait: with a minimum of 0.5, the gate opens
    // again at about 1.5.
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 1);
    for (const fpreal64 t : {1.0, 1.2, 1.5 - 2e-5})
    {
        // Refused attempts must not restart the wait. If the one at 1.2 did, the gate would still
        // be shut for the last call below.
        r->makeStateTransition(t);
        EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 1) << t;
    }
    // The gate has a small tolerance for rounding in the time: 5e-6 early is accepted, while 2e-5
    // early was refused above.
    r->makeStateTransition(1.5 - 5e-6);
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 0);
}

TEST_F(SIM_ConRelTest, TwoStateNestedSwitchesInnerFirst)
{
    SIM_ConRelTwoState *outer = makeAs<SIM_ConRelTwoState>("SIM_ConRelTwoState");
    outer->initializeFromParmDefaults();
    outer->getOptions().setOptionF("minstatetime", 0);
    // A two-state can itself be a sub-relationship. As the first sub-data it is the outer item's
    // state 0.
    SIM_ConRelTwoState *inner = static_cast<SIM_ConRelTwoState *>(
        outer->createNamedSubData("Inner", "SIM_ConRelTwoState", 0));
    inner->initializeFromParmDefaults();
    inner->getOptions().setOptionF("minstatetime", 0);
    SIM_ConRel *hard =
        static_cast<SIM_ConRel *>(inner->createNamedSubData("A", "SIM_ConRelHard", 0));
    inner->createNamedSubData("B", "SIM_ConRelNone", 0);
    outer->createNamedSubData("Other", "SIM_ConRelNone", 0);

    // The lookup goes down through both levels and ends at the hard item, not at the inner
    // two-state.
    EXPECT_EQ(outer->getSubConRel(), hard);
    hard->setStateForce(3);
    EXPECT_EQ(outer->getStateForce(), 3.0);
    // Were the outer item to test first, it would read the force of 3, which is above 1, and
    // switch too.
    outer->makeStateTransition(1);
    // The inner item switched first, so the outer one read the inner's new
    // relationship (a "none" with force 0) and stayed.
    EXPECT_EQ(inner->getOptions().getOptionI("currentstate"), 1);
    EXPECT_EQ(outer->getOptions().getOptionI("currentstate"), 0);
}

TEST_F(SIM_ConRelTest, TwoStateWithoutSubRelationships)
{
    SIM_ConRelTwoState *r = makeAs<SIM_ConRelTwoState>("SIM_ConRelTwoState");
    EXPECT_EQ(r->getSubConRel(), nullptr);
    // With nothing to forward to, the read gives 0 instead of following a null pointer, and the
    // transition below leaves "currentstate" at 0.
    EXPECT_EQ(r->getStateForce(), 0.0);
    r->makeStateTransition(10);
    EXPECT_EQ(r->getOptions().getOptionI("currentstate"), 0);
    // A "currentstate" past the sub-data: no relationship either.
    r->createNamedSubData("Only", "SIM_ConRelHard", 0);
    // One sub-data means 0 is the last usable index. An index of 1 is not clamped back to it.
    r->getOptions().setOptionI("currentstate", 1);
    EXPECT_EQ(r->getSubConRel(), nullptr);
}

TEST_F(SIM_ConRelTest, LinkLineColoursAndRedOnError)
{
    // The drawing call takes a relationship to draw for, so one is made here. Neither anchor is
    // tied to an object.
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("c", 0);
    SIM_ConAnchorWorldSpacePos *a =
        makeAs<SIM_ConAnchorWorldSpacePos>("SIM_ConAnchorWorldSpacePos");
    SIM_ConAnchorWorldSpacePos *b =
        makeAs<SIM_ConAnchorWorldSpacePos>("SIM_ConAnchorWorldSpacePos");
    // Moves the second anchor so that the link line has some length.
    b->getOptions().setOptionV3("t", UT_Vector3(1, 0, 0));

    SIM_ConRel *hard = makeAs<SIM_ConRel>("SIM_ConRelHard");
    // The guide colour comes from the parameter defaults, white for a hard relationship.
    hard->initializeFromParmDefaults();
    GU_DetailHandle gdh = conNewGuide();
    hard->buildConRelGuideGeometry(gdh, 0, *rel, *a, *b);
    std::vector<ConGuidePrim> prims = conGuidePrims(gdh);
    // The line, then a sphere per anchor (no referenced object: no link).
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].myType, (unsigned)GEOPRIMPOLY);
    EXPECT_EQ(prims[1].myType, (unsigned)GEOPRIMSPHERE);
    EXPECT_EQ(prims[2].myType, (unsigned)GEOPRIMSPHERE);
    for (const ConGuidePrim &p : prims)
        conExpectVec(p.myColor, 1, 1, 1);

    // A non-zero error code overrides the guide colour on the anchors' spheres as well as on the
    // line.
    hard->setStateErrorCode(1);
    GU_DetailHandle red = conNewGuide();
    hard->buildConRelGuideGeometry(red, 0, *rel, *a, *b);
    prims = conGuidePrims(red);
    ASSERT_EQ(prims.size(), 3u);
    for (const ConGuidePrim &p : prims)
        conExpectVec(p.myColor, 1, 0, 0);

    // No link for "none" nor for a spring of strength 0.
    SIM_ConRel *none = makeAs<SIM_ConRel>("SIM_ConRelNone");
    GU_DetailHandle nl = conNewGuide();
    none->buildConRelGuideGeometry(nl, 0, *rel, *a, *b);
    // The two primitives left are the anchors' spheres.
    EXPECT_EQ(conGuidePrims(nl).size(), 2u);
    SIM_ConRelSpring *weak = spring(0, 0, 0);
    GU_DetailHandle sl = conNewGuide();
    weak->buildConRelGuideGeometry(sl, 0, *rel, *a, *b);
    EXPECT_EQ(conGuidePrims(sl).size(), 2u);
    // A spring with strength draws its line in the guide colour.
    SIM_ConRelSpring *strong = spring(1, 0, 0);
    // This spring skipped the parameter defaults, so its colour is given here.
    strong->getOptions().setOptionV3("color", UT_Vector3(0.9f, 0.9f, 0));
    GU_DetailHandle yl = conNewGuide();
    strong->buildConRelGuideGeometry(yl, 0, *rel, *a, *b);
    prims = conGuidePrims(yl);
    ASSERT_EQ(prims.size(), 3u);
    conExpectVec(prims[0].myColor, 0.9f, 0.9f, 0);
}
