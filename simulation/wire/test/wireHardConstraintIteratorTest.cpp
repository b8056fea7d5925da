/*
 * Tests how hard constraints decide which points get variables, how held points are set to their
 * targets, and which forces the constraints report. Each test adds its wires and constraints,
 * calls lockAll, and then runs the function under test on the locked details. numberVariables
 * fills a linear and an angular map, where -1 means no variable and equal numbers mean joined
 * points. It can also collect the corrections for held points, which wireEnforceHardConstraints
 * then writes into the live details.
 */
#include "WireScene.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_Constraint.h"
#include "WIRE_LiveDetail.h"
#include "wireHardConstraintIterator.h"
#include "wireHardSpatialConstraintIterator.h"
#include "wirePointData.h"
#include "wireVariableMap.h"

#include <vector>

namespace
{
std::vector<int>
variables(const wireVariableMap &map, int object)
{
    std::vector<int> out;
    for (int p = 0; p < map.getNumPoints(object); ++p)
        out.push_back(map.getVariable(object, p));
    return out;
}

const char *const thePointPos = "SIM_ConAnchorObjPointNumPos";
const char *const theWorldPos = "SIM_ConAnchorWorldSpacePos";
} // namespace

class WireHardConstraintTest : public WireSceneTest
{
protected:
    void numberVariables(wirePointData *lin = nullptr, wirePointData *ang = nullptr)
    {
        // Reset so that numbering starts at zero; the call leaves the total of linear and angular
        // variables here.
        myCount = 0;
        wireProcessHardConstraints(myObjects, 0.0, myConstDetails, myCount, myLinear, myAngular,
                                   lin, ang);
    }
    int myCount = 0;
    wireVariableMap myLinear, myAngular;
};

TEST_F(WireHardConstraintTest, WithoutConstraintsEverySegmentPointHasVariables)
{
    addWire("a", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    // a lone point (no segment) and a segment
    addWire("b", makeWire({UT_Vector3(5, 0, 0), UT_Vector3(6, 0, 0), UT_Vector3(7, 0, 0)},
                          {{{0}, false}, {{1, 2}, false}}));
    ASSERT_TRUE(lockAll());
    numberVariables();
    EXPECT_EQ(variables(myLinear, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(variables(myLinear, 1), (std::vector<int>{-1, 3, 4}));
    // Linear variables are numbered across all objects before any angular one. The two wires use 0
    // to 4, so the angular numbers start at 5 and the total is 10.
    EXPECT_EQ(variables(myAngular, 0), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(variables(myAngular, 1), (std::vector<int>{-1, 8, 9}));
    EXPECT_EQ(myCount, 10);
}

TEST_F(WireHardConstraintTest, JoinedPointsShareAndWorldTargetsRemoveGroups)
{
    SIM_Object *a = addWire("a", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *b = addWire("b", makeLine(2, UT_Vector3(0, 1, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *c = addWire("c", makeLine(1, UT_Vector3(0, 2, 0), UT_Vector3(1, 0, 0)));
    // a2 = b0, and b0 = c0 joins the same group
    constrain("SIM_ConRelHard", a, 2, thePointPos, thePointPos, b, 0);
    constrain("SIM_ConRelHard", c, 0, thePointPos, thePointPos, b, 0);
    // b2 with c1, then c1 held in world space: the group goes
    constrain("SIM_ConRelHard", b, 2, thePointPos, thePointPos, c, 1);
    SIM_Constraint *pin = constrain("SIM_ConRelHard", c, 1, thePointPos, theWorldPos);
    goal(pin)->getOptions().setOptionV3("t", UT_Vector3(3, 3, 3));
    ASSERT_TRUE(lockAll());
    numberVariables();
    const int shared = myLinear.getVariable(1, 0);
    EXPECT_GE(shared, 0);
    EXPECT_EQ(myLinear.getVariable(0, 2), shared);
    EXPECT_EQ(myLinear.getVariable(2, 0), shared);
    // Only c1 is held in the world, but b2 is joined to it, so neither keeps a variable.
    EXPECT_EQ(myLinear.getVariable(1, 2), -1);
    EXPECT_EQ(myLinear.getVariable(2, 1), -1);
    // a0 a1 (a2 b0 c0) b1: four groups, numbered in point order
    EXPECT_EQ(variables(myLinear, 0), (std::vector<int>{0, 1, 2}));
    // b0 reuses number 2, which the group got when a2 was met first. b1 takes the next number, 3,
    // and b2 has none.
    EXPECT_EQ(variables(myLinear, 1), (std::vector<int>{2, 3, -1}));
    // Position constraints leave the orientations alone, so all 3 + 3 + 2 = 8 points keep an
    // angular variable of their own.
    EXPECT_EQ(myCount, 4 + 8);
    EXPECT_EQ(conrel(pin)->getStateErrorCode(), 0);
}

TEST_F(WireHardConstraintTest, HeldPointLandsOnItsTarget)
{
    SIM_Object *a = addWire("a", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Constraint *pin = constrain("SIM_ConRelHard", a, 0, thePointPos, theWorldPos);
    goal(pin)->getOptions().setOptionV3("t", UT_Vector3(0.5f, 2, 0));
    goal(pin)->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 3));
    // a second constraint on the same point: one correction, the last
    // target recorded wins
    SIM_Constraint *again = constrain("SIM_ConRelHard", a, 0, thePointPos, theWorldPos);
    goal(again)->getOptions().setOptionV3("t", UT_Vector3(-1, 4, 0));
    // Both goals ask for the same velocity, so only the position shows which target won.
    goal(again)->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 3));
    // a constraint on a point the wire lacks
    SIM_Constraint *bad = constrain("SIM_ConRelHard", a, 7, thePointPos, theWorldPos);
    ASSERT_TRUE(lockAll(false, true));
    wirePointData lin, ang;
    numberVariables(&lin, &ang);
    // The held point uses up no number, so numbering begins at point 1.
    EXPECT_EQ(variables(myLinear, 0), (std::vector<int>{-1, 0, 1}));
    ASSERT_EQ(lin.entries(), 1);
    EXPECT_EQ(ang.entries(), 0);
    // The error stays with the constraint that names the absent point; the valid one keeps code 0,
    // and the rest of the wire is still numbered.
    EXPECT_EQ(conrel(bad)->getStateErrorCode(), 3);
    EXPECT_EQ(conrel(pin)->getStateErrorCode(), 0);

    wireEnforceHardConstraints(myDetails, 0.25, lin, ang);
    WIRE_LiveDetail &d = *myDetails(0);
    const UT_Vector4 &p = d.getPoint(0)->getPos();
    expectNear(UT_Vector3(p.x(), p.y(), p.z()), UT_Vector3(-1, 4, 0));
    expectNear(d.getVector(d.getVelocityOffset(), 0), UT_Vector3(0, 0, 3));
    // the impulse m dv shows up as a force over the substep
    const fpreal32 m = d.getMass(0);
    // The expected force is that of a point changing from rest to a speed of 3 within the step of
    // 0.25, which is 12 times its mass.
    expectNear(d.getVector(d.getFConstraintOffset(), 0), UT_Vector3(0, 0, 3 * m / 0.25f));
}

TEST_F(WireHardConstraintTest, HeldOrientationTakesItsTarget)
{
    SIM_Object *a = addWire("a", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Constraint *pin = constrain("SIM_ConRelHard", a, 1, "SIM_ConAnchorObjPointNumRot",
                                    "SIM_ConAnchorWorldSpaceRot");
    goal(pin)->getOptions().setOptionV3("r", UT_Vector3(0, 0, 90));
    goal(pin)->getOptions().setOptionV3("angvel", UT_Vector3(0, 0, 0.5f));
    ASSERT_TRUE(lockAll());
    wirePointData lin, ang;
    numberVariables(&lin, &ang);
    // A rotation anchor removes only the angular variable. Point 1 stays free to move, and the
    // angular numbers run 3, -1, 4.
    EXPECT_EQ(variables(myLinear, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(variables(myAngular, 0), (std::vector<int>{3, -1, 4}));
    ASSERT_EQ(ang.entries(), 1);
    wireEnforceHardConstraints(myDetails, 0.1, lin, ang);
    const WIRE_LiveDetail &d = *myDetails(0);
    UT_Quaternion expect;
    expect.updateFromAngleAxis(1.5707964f, UT_Vector3(0, 0, 1));
    // The stored orientation is relative to the detail's own rotation, so the two are combined
    // before the comparison with the world-space target.
    const UT_Quaternion q = d.getRotation() * d.getOrient(1);
    // Either sign is accepted, since q and -q describe the same rotation.
    EXPECT_TRUE(q.isEqual(expect, 1e-5f) || q.isEqual(-expect, 1e-5f)) << q;
    // radians per second in the anchor, degrees in the attribute
    expectNear(d.getVector(d.getAngVelOffset(), 1), UT_Vector3(0, 0, 28.647890f), 1e-4f);
}

TEST_F(WireHardConstraintTest, StateForcesAfterTheSolve)
{
    SIM_Object *a = addWire("a", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *b = addWire("b", makeLine(1, UT_Vector3(1, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Constraint *pin = constrain("SIM_ConRelHard", a, 0, thePointPos, theWorldPos);
    SIM_Constraint *join = constrain("SIM_ConRelHard", a, 1, thePointPos, thePointPos, b, 0);
    ASSERT_TRUE(lockAll());
    // equal masses, forces F and -F on the joined pair; (0, 3, 4) and (0, 0, 1)
    // summed on the pinned point
    wirePointData forces, out;
    // Records are object, point and force. The two entries for point 0 of the first wire must be
    // added before the length is taken: (0, 3, 4) has length 5, while the separate lengths would
    // add up to 7.
    forces.add(0, 0, UT_Vector3(0, 3, 0));
    forces.add(0, 0, UT_Vector3(0, 0, 4));
    forces.add(0, 1, UT_Vector3(2, 0, 0));
    forces.add(1, 0, UT_Vector3(-2, 0, 0));
    wireHardSpatialConstraintIterator it;
    it.updateState(myObjects, 0.0, myConstDetails, forces, &out);
    EXPECT_DOUBLE_EQ(conrel(pin)->getStateForce(), 5.0);
    EXPECT_DOUBLE_EQ(conrel(pin)->getStateDistance(), 0.0);
    EXPECT_NEAR(conrel(join)->getStateForce(), 2.0, 1e-6);
    // the joining relationship is met from both wires it holds and handled
    // once: one exchange pair
    ASSERT_EQ(out.entries(), 3);
    int o, p;
    UT_Vector3 f;
    out.get(0, o, p, f);
    // The pin's force on the point is the opposite of the applied sum, so that the point stays
    // where it is held.
    expectNear(f, UT_Vector3(0, -3, -4));
    const struct
    {
        int o, p;
        UT_Vector3 f;
    } pair[2] = {{0, 1, UT_Vector3(-2, 0, 0)}, {1, 0, UT_Vector3(2, 0, 0)}};
    // The forces on the joined pair sum to zero, so with equal masses the pair has no common
    // acceleration. Each side's exchange force therefore just cancels what was applied to it: -2
    // on the first wire's point 1 and +2 on the second wire's point 0.
    for (int i = 0; i < 2; ++i)
    {
        out.get(i + 1, o, p, f);
        EXPECT_EQ(o, pair[i].o) << i;
        EXPECT_EQ(p, pair[i].p) << i;
        expectNear(f, pair[i].f);
    }
}
