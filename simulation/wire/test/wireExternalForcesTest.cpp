/*
 * Tests how outside loads enter the wire equation and how a solution is written back to the live
 * state. Most tests build an object, a WireRig on it and an equation sized by the rig's variable
 * count, run one function, and compare per-point records with assembled rows. Some pin the middle
 * point, which separates the two: a point without a variable can still have a record but has no
 * rows. Pinning changes the variable count, so it must come before the equation's init.
 */
#include "WireLinalg.h"
#include "WireRig.h"
#include "WireTest.h"

#include "SIM_Force.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "WIRE_DynamicsEquation.h"
#include "wireExternalForces.h"
#include "wireForceCallback.h"
#include "wirePointData.h"

#include <cstring>

class WireExternalForcesTest : public WireTest
{
protected:
    // Point 1 of the rig has no variables.
    static void pinMiddle(WireRig &rig)
    {
        wireVariableMap lin, ang;
        lin.addObject();
        ang.addObject();
        const int n = rig.detail->getNumPoints();
        // v advances only for points that get a variable. With three points the linear map is 0,
        // -1, 1 and the angular map 2, -1, 3, so numVars is 4 and the equation has 12 rows.
        for (int p = 0, v = 0; p < n; ++p)
            lin.addPoint(0, p == 1 ? -1 : v++);
        for (int p = 0, v = n - 1; p < n; ++p)
            ang.addPoint(0, p == 1 ? -1 : v++);
        rig.linear = lin;
        rig.angularMap = ang;
        rig.numVars = 2 * (n - 1);
    }
    static UT_Vector3 record(const wirePointData &list, int i, int *point = nullptr)
    {
        int o, p;
        UT_Vector3 v;
        list.get(i, o, p, v);
        if (point)
            *point = p;
        return v;
    }
};

TEST_F(WireExternalForcesTest, InputAttributesBecomeForces)
{
    SIM_Object *obj = newObject();
    GU_Detail *input = makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0));
    addPointVector(input, "fexternal", UT_Vector3(1, 2, 3));
    addPointVector(input, "texternal", UT_Vector3(0, 0, 4));
    WireRig rig(*obj, input);
    pinMiddle(rig);
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wirePointData forces, torques;
    wireApplyExternalForces(eq, rig.constDetails, rig.linear, rig.angularMap, forces, torques);
    // a record for every point, a force only where there is a variable
    ASSERT_EQ(forces.entries(), 3);
    ASSERT_EQ(torques.entries(), 3);
    EXPECT_EQ(record(forces, 1), UT_Vector3(1, 2, 3));
    EXPECT_EQ(record(torques, 2), UT_Vector3(0, 0, 4));
    const Eigen::VectorXd F = wireDense(eq.getForce());
    // Rows 0-2 are point 0 and rows 3-5 are point 2, since the pinned point takes up none. The
    // torques follow from row 6.
    EXPECT_EQ(F.segment<3>(0), Eigen::Vector3d(1, 2, 3));
    EXPECT_EQ(F.segment<3>(3), Eigen::Vector3d(1, 2, 3));
    EXPECT_EQ(F.segment<3>(6), Eigen::Vector3d(0, 0, 4));
    // Covers the rows not compared above. Each force has squared length 1 + 4 + 9 = 14 and each
    // torque 16, so two of each give 60; a contribution from the pinned point would change the
    // sum.
    EXPECT_NEAR(F.norm(), std::sqrt(14.0 * 2 + 32), 1e-9);
}

TEST_F(WireExternalForcesTest, ForceDataWithJacobians)
{
    SIM_Object *obj = newObject();
    ASSERT_NE(obj->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0), nullptr);
    // data of other types under "Forces" are not visited
    ASSERT_NE(obj->createNamedSubData("Forces/Other", "SIM_EmptyData", 0), nullptr);
    WireRig rig(*obj, makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_ObjectArray objects;
    objects.append(obj);
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wirePointData forces, torques;
    wireForceCallback cb;
    cb.extractForces(eq, objects, rig.constDetails, rig.linear, rig.angularMap, &forces,
                     &torques);
    ASSERT_EQ(forces.entries(), 2);
    ASSERT_EQ(torques.entries(), 2);
    // gravity's default (0, -9.80665, 0) times each point's mass
    const fpreal32 m = rig.detail->getMass(0);
    expectNear(record(forces, 0), UT_Vector3(0, -9.80665f * m, 0), 1e-6f);
    // Row 4 is the y component of point 1: 3 * 1 + 1.
    EXPECT_NEAR(wireDense(eq.getForce())(4), -9.80665 * m, 1e-6);
    // Gravity does not depend on position, so it must leave the position Jacobian empty.
    EXPECT_EQ(wireDense(eq.getPositionJacobian()).norm(), 0.0);
}

TEST_F(WireExternalForcesTest, ImpactsInOrderAndAtNearestPoints)
{
    SIM_Object *obj = newObject();
    attachGeometry(obj, "Geometry", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("Impacts", "SIM_Impacts", 0), "SIM_Impacts"));
    SIM_Impacts *fb = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("Feedback", "SIM_Impacts", 0), "SIM_Impacts"));
    ASSERT_TRUE(imp && fb);
    // This impact is added first but expected last: the records under "Impacts" come before those
    // under "Feedback".
    fb->addPointImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 1, 0), 2.0f, 0, -1, -1, -1, 0, 0, 0, 0);
    // The point number is -1, so the point is found from the position: (2.1, 0, 0) is nearest to
    // point 2 at x = 2.
    imp->addPointImpact(UT_Vector3(2.1f, 0, 0), UT_Vector3(1, 0, 0), 1.0f, -1, -1, -1, -1, 0, 0,
                        0, 0);
    // Here the point number 1 is given and wins over the position, which lies on point 0.
    imp->addPointImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 1), 3.0f, 1, -1, -1, -1, 0, 0, 0,
                        0);
    WireRig rig(*obj, makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    pinMiddle(rig);
    SIM_ObjectArray objects;
    objects.append(obj);
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wirePointData impacts;
    // Each impulse is spread over the step of 0.5 along its normal: 1 becomes a force of 2, 3
    // becomes 6 and 2 becomes 4.
    wireExtractImpacts(eq, objects, rig.constDetails, 0.5, rig.linear, impacts);
    ASSERT_EQ(impacts.entries(), 3);
    int p;
    EXPECT_EQ(record(impacts, 0, &p), UT_Vector3(2, 0, 0));
    EXPECT_EQ(p, 2);
    EXPECT_EQ(record(impacts, 1, &p), UT_Vector3(0, 0, 6));
    EXPECT_EQ(p, 1);
    EXPECT_EQ(record(impacts, 2, &p), UT_Vector3(0, 4, 0));
    EXPECT_EQ(p, 0);
    // the pinned point only gets its record
    const Eigen::VectorXd F = wireDense(eq.getForce());
    EXPECT_EQ(F.segment<3>(0), Eigen::Vector3d(0, 4, 0));
    EXPECT_EQ(F.segment<3>(3), Eigen::Vector3d(2, 0, 0));
}

TEST_F(WireExternalForcesTest, ImpactWithoutAnyPointIsSkipped)
{
    // no geometry to find a nearest point on
    SIM_Object *obj = newObject();
    SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("Impacts", "SIM_Impacts", 0), "SIM_Impacts"));
    ASSERT_NE(imp, nullptr);
    imp->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), 1.0f, -1, -1, -1, 0, 0, 0,
                           0);
    // The rig's own line does not stand in for the object's geometry, so the impact leaves neither
    // a record nor a force.
    WireRig rig(*obj, makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    SIM_ObjectArray objects;
    objects.append(obj);
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wirePointData impacts;
    wireExtractImpacts(eq, objects, rig.constDetails, 0.1, rig.linear, impacts);
    EXPECT_EQ(impacts.entries(), 0);
    EXPECT_EQ(wireDense(eq.getForce()).norm(), 0.0);
}

TEST_F(WireExternalForcesTest, StateUpdateIsSemiImplicitEuler)
{
    SIM_Object *obj = newObject();
    WireRig rig(*obj, makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    pinMiddle(rig);
    WIRE_LiveDetail &d = *rig.detail;
    // Close to unit length, as 0.01 + 0.04 + 0.09 + 0.86 = 1, and not the identity, so the order
    // of the quaternion product matters in the last check.
    const UT_Quaternion q0(0.1f, 0.2f, 0.3f, 0.927362f);
    for (int p = 0; p < 3; ++p)
        d.setOrient(p, q0);
    d.setVector(d.getVelocityOffset(), 2, UT_Vector3(1, 0, 0));
    // A large velocity on the pinned point, which would move it visibly if the update used it.
    d.setVector(d.getVelocityOffset(), 1, UT_Vector3(5, 5, 5));
    // The vector's bounds are inclusive: four variables give the indices 0 to 11. Elements are
    // addressed by variable number, so 1 is point 2's linear variable and 3 its angular one.
    UT_Vector sol(0, 3 * rig.numVars - 1);
    sol.zero();
    wireSetElement(sol, 1, UT_Vector3(0, 2, 0));                 // point 2's dv
    wireSetElement(sol, 3, UT_Vector3(0, 0, 1.5707963f));      // point 2's dw
    // Copies and not references, because the update changes the detail in place.
    const UT_Vector4 before0 = d.getPoint(0)->getPos(), before1 = d.getPoint(1)->getPos();
    wireUpdateState(rig.details, 0.5, rig.linear, rig.angularMap, sol);
    // no change: exactly kept; no variable: kept whatever its velocity
    EXPECT_EQ(d.getPoint(0)->getPos(), before0);
    EXPECT_EQ(d.getPoint(1)->getPos(), before1);
    EXPECT_EQ(d.getOrient(0), q0);
    EXPECT_EQ(d.getOrient(1), q0);
    expectNear(d.getVector(d.getVelocityOffset(), 2), UT_Vector3(1, 2, 0));
    const UT_Vector4 &p2 = d.getPoint(2)->getPos();
    // The position uses the velocity after the change: (2, 0, 0) + 0.5 * (1, 2, 0) = (2.5, 1, 0).
    // With the old velocity y would have stayed 0.
    expectNear(UT_Vector3(p2.x(), p2.y(), p2.z()), UT_Vector3(2.5f, 1, 0));
    // The solution is in radians per second and the attribute in degrees, so pi / 2 is stored as
    // 90.
    expectNear(d.getVector(d.getAngVelOffset(), 2), UT_Vector3(0, 0, 90), 1e-4f);
    // turned by a quarter of pi about z in world space
    UT_Quaternion turn;
    turn.updateFromAngleAxis(0.7853982f, UT_Vector3(0, 0, 1));
    EXPECT_TRUE(d.getOrient(2).isEqual(turn * q0, 1e-6f)) << d.getOrient(2);
}
