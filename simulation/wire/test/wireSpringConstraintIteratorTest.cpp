/*
 * Checks the forces, torques and Jacobian blocks that spring constraints add to the wire equation,
 * and the state they report back. Each test places springs between wire points and world anchors
 * or other wire points, locks the wires and calls build(), which records every spring's
 * contribution in the point data and the equation. The expected values follow from stretch times
 * strength plus damping. State is then refreshed by separate iterators that need only the objects
 * and their details, not the equation.
 */
#include "WireLinalg.h"
#include "WireScene.h"

#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_Constraint.h"
#include "SIM_OptionsUser.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_LiveDetail.h"
#include "wireHardConstraintIterator.h"
#include "wirePointData.h"
#include "wireSpringOrientationConstraintIterator.h"
#include "wireSpringSpatialConstraintIterator.h"
#include "wireVariableMap.h"

namespace
{
const char *const thePointPos = "SIM_ConAnchorObjPointNumPos";
const char *const thePointRot = "SIM_ConAnchorObjPointNumRot";

// Each variable takes three rows and columns, so block (1, 3) starts at row 3, column 9.
Eigen::Matrix3d
block(const Eigen::MatrixXd &m, int i, int j)
{
    return m.block<3, 3>(3 * i, 3 * j);
}
} // namespace

class WireSpringConstraintTest : public WireSceneTest
{
protected:
    // The strength, damping and rest length belong to the relationship, while the goal's position,
    // velocity or rotation belongs to its anchor. The constraint is returned so that a test can
    // reach both. A spring to the world leaves other and otherPoint at their defaults.
    SIM_Constraint *spring(SIM_Object *wire, int point, const char *current, const char *goal,
                           fpreal32 k, fpreal32 c, fpreal32 rest, SIM_Object *other = nullptr,
                           int otherPoint = -1)
    {
        SIM_Constraint *con = constrain("SIM_ConRelSpring", wire, point, current, goal, other,
                                        otherPoint);
        UT_Options &o =
            dynamic_cast<SIM_OptionsUser *>(conrel(con))->getOptions();
        o.setOptionF("strength", k);
        o.setOptionF("damping", c);
        o.setOptionF("restlength", rest);
        return con;
    }
    void build()
    {
        // The hard constraints are processed first, even with none present, because they number
        // the variables and give the size for init. No wire masses or internal springs are added,
        // so the matrices hold the constraint springs alone and can be compared exactly.
        int count = 0;
        wireProcessHardConstraints(myObjects, 0.0, myConstDetails, count, myLinear, myAngular,
                                   nullptr, nullptr);
        myEquation.init(count);
        wireProcessSpringConstraints(myEquation, myObjects, 0.0, myConstDetails, myLinear,
                                     myAngular, &myForces, &myTorques);
    }
    wireVariableMap myLinear, myAngular;
    WIRE_DynamicsEquation myEquation;
    wirePointData myForces, myTorques;
};

TEST_F(WireSpringConstraintTest, SpringToAWorldAnchor)
{
    SIM_Object *a = addWire("a", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    // at rest length 1 along y from point 1, and stretched by 2 along y from
    // point 0
    SIM_Constraint *rest = spring(a, 1, thePointPos, "SIM_ConAnchorWorldSpacePos", 10, 0, 1);
    goal(rest)->getOptions().setOptionV3("t", UT_Vector3(1, 1, 0));
    SIM_Constraint *pull = spring(a, 0, thePointPos, "SIM_ConAnchorWorldSpacePos", 10, 0.5f, 1);
    goal(pull)->getOptions().setOptionV3("t", UT_Vector3(0, 3, 0));
    goal(pull)->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 2));
    ASSERT_TRUE(lockAll());
    build();
    // Entries follow the order in which the springs were made: 0 is rest, 1 is pull. The
    // unstretched spring still gets an entry, with zero force.
    ASSERT_EQ(myForces.entries(), 2);
    int o, p;
    UT_Vector3 f;
    myForces.get(0, o, p, f);
    expectNear(f, UT_Vector3(0, 0, 0));
    myForces.get(1, o, p, f);
    EXPECT_EQ(p, 0);
    // The goal is 3 away and the rest length is 1, so the stretch of 2 times strength 10 gives 20
    // along y. The goal's velocity of 2 along z times damping 0.5 gives 1.
    expectNear(f, UT_Vector3(0, 20, 1));
    // only the wire point's variable: -k and -c on its diagonal
    const Eigen::MatrixXd K = wireDense(myEquation.getPositionJacobian());
    // The block is -k times the identity, so the stiffness acts on all three axes and not just
    // along the spring. Damping does not enter the position Jacobian.
    EXPECT_TRUE(block(K, 0, 0).isApprox(-10 * Eigen::Matrix3d::Identity()));
    EXPECT_TRUE(block(K, 0, 1).isZero());
    EXPECT_EQ(wireDense(myEquation.getForce()).segment<3>(0), Eigen::Vector3d(0, 20, 1));

    wireSpringSpatialConstraintIterator state;
    state.updateState(myObjects, 0.0, myConstDetails);
    EXPECT_NEAR(conrel(rest)->getStateForce(), 0, 1e-6);
    EXPECT_NEAR(conrel(rest)->getStateDistance(), 0, 1e-6);
    // The reported force is the length of (0, 20, 1), the square root of 400 + 1, so it includes
    // the damping part.
    EXPECT_NEAR(conrel(pull)->getStateForce(), std::sqrt(401.0), 1e-4);
    EXPECT_NEAR(conrel(pull)->getStateDistance(), 2, 1e-6);

    // compressed: a signed stretch
    goal(rest)->getOptions().setOptionV3("t", UT_Vector3(1, 0.25f, 0));
    // The new goal is picked up without another build(): the length is now 0.25 against a rest
    // length of 1, hence -0.75.
    state.updateState(myObjects, 0.0, myConstDetails);
    EXPECT_NEAR(conrel(rest)->getStateDistance(), -0.75, 1e-6);
}

TEST_F(WireSpringConstraintTest, SpringBetweenTwoWires)
{
    SIM_Object *a = addWire("a", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Object *b = addWire("b", makeLine(1, UT_Vector3(0, 0, 2), UT_Vector3(1, 0, 0)));
    spring(a, 1, thePointPos, thePointPos, 4, 0, 0.5f, b, 1);
    ASSERT_TRUE(lockAll());
    build();
    // met from both wires, handled once: one equal and opposite pair, so
    // the spring acts with its own strength
    ASSERT_EQ(myForces.entries(), 2);
    int o, p;
    UT_Vector3 f;
    myForces.get(0, o, p, f);
    EXPECT_EQ(o, 0);
    // The points are 2 apart along z, so the stretch is 2 - 0.5 = 1.5 and the force 4 * 1.5 = 6,
    // pulling a toward b.
    expectNear(f, UT_Vector3(0, 0, 6));
    myForces.get(1, o, p, f);
    EXPECT_EQ(o, 1);
    expectNear(f, UT_Vector3(0, 0, -6));
    // a1 is variable 1, b1 variable 3: coupled
    const Eigen::MatrixXd K = wireDense(myEquation.getPositionJacobian());
    EXPECT_TRUE(block(K, 1, 3).isApprox(4 * Eigen::Matrix3d::Identity()));
    EXPECT_TRUE(block(K, 1, 1).isApprox(-4 * Eigen::Matrix3d::Identity()));
    EXPECT_TRUE(block(K, 3, 3).isApprox(-4 * Eigen::Matrix3d::Identity()));
    const Eigen::VectorXd F = wireDense(myEquation.getForce());
    // Variable 1 starts at row 3 and variable 3 at row 9, so these segments are the forces on a1
    // and b1.
    EXPECT_TRUE(F.segment<3>(3).isApprox(Eigen::Vector3d(0, 0, 6)));
    EXPECT_TRUE(F.segment<3>(9).isApprox(Eigen::Vector3d(0, 0, -6)));
}

TEST_F(WireSpringConstraintTest, AngularSpringTakesTheShortRotation)
{
    SIM_Object *a = addWire("a", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Constraint *twist = spring(a, 0, thePointRot, "SIM_ConAnchorWorldSpaceRot", 3, 0, 0);
    // The anchor takes degrees, while the torque and the reported distance use radians: 90 degrees
    // is 1.5707964, times strength 3.
    goal(twist)->getOptions().setOptionV3("r", UT_Vector3(0, 0, 90));
    SIM_Constraint *same = spring(a, 1, thePointRot, "SIM_ConAnchorWorldSpaceRot", 3, 0, 0);
    // 360 degrees: the same rotation with the opposite sign
    goal(same)->getOptions().setOptionV3("r", UT_Vector3(360, 0, 0));
    ASSERT_TRUE(lockAll());
    build();
    ASSERT_EQ(myTorques.entries(), 2);
    int o, p;
    UT_Vector3 t;
    myTorques.get(0, o, p, t);
    expectNear(t, UT_Vector3(0, 0, 3 * 1.5707964f), 1e-5f);
    myTorques.get(1, o, p, t);
    // A full turn gives a quaternion that is the negative of the identity. Read without regard to
    // the sign it would be an angle of 2 pi; the short way round is zero.
    expectNear(t, UT_Vector3(0, 0, 0), 1e-5f);
    wireSpringOrientationConstraintIterator state;
    state.updateState(myObjects, 0.0, myConstDetails);
    EXPECT_NEAR(conrel(twist)->getStateDistance(), 1.5707964, 1e-5);
    EXPECT_NEAR(conrel(same)->getStateDistance(), 0, 1e-5);
}
