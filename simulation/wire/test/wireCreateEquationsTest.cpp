/*
 * Checks the assembled forces, Jacobians and masses of the wire equation against independent
 * references: finite differences, an energy function, closed-form cylinder inertia and rigid
 * motion. The free functions share a mutable WireRig: perturb moves one coordinate of its live
 * detail, forces assembles the equation again from that state, and the difference code combines
 * the two. Whoever perturbs the rig must move it back, or later columns would be measured from
 * another state. Each variable takes three rows, with all point positions first and all point
 * rotations after them, and the row and column arithmetic depends on that layout.
 */
#include "WireRig.h"
#include "WireLinalg.h"
#include "WireTest.h"

#include "GEO_Point.h"
#include "SIM_Object.h"
#include "UT_IntArray.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_ForceModel.h"
#include "wireCreateEquations.h"
#include "wirePointData.h"

#include <cmath>
#include <functional>

namespace
{
const fpreal64 thePi = 3.141592653589793;

UT_Quaternion
rotation(fpreal32 angle, UT_Vector3 axis)
{
    UT_Quaternion q;
    q.updateFromAngleAxis(angle, axis);
    return q;
}

// The generalised force vector of the rig's current state.
Eigen::VectorXd
forces(WireRig &rig)
{
    // A new equation for each call, so that nothing adds up from an earlier state. The two null
    // arguments leave out the per-point records.
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wireCreateEquations(&eq, rig.constDetails, rig.linear, rig.angularMap, nullptr, nullptr);
    return wireDense(eq.getForce());
}

// Moves coordinate c (0-2 position, 3-5 a world rotation, 6-8 velocity,
// 9-11 angular velocity in radians) of a point by e.
void
perturb(WireRig &rig, int point, int c, fpreal32 e)
{
    WIRE_LiveDetail &d = *rig.detail;
    GEO_Point *pt = d.getPoint(point);
    if (c < 3)
    {
        UT_Vector4 p = pt->getPos();
        p(c) += e;
        pt->setPos(p);
    }
    else if (c < 6)
    {
        UT_Vector3 axis(0, 0, 0);
        axis(c - 3) = 1;
        // The extra turn multiplies from the left, so it acts about a world axis after the point's
        // present orientation.
        d.setOrient(point, rotation(e, axis) * d.getOrient(point));
    }
    else
    {
        // c % 3 maps both 6-8 and 9-11 to components 0-2. The angular velocity attribute is in
        // degrees, so a step of 0.5 radians per second adds about 28.65 to it.
        const int off = c < 9 ? d.getVelocityOffset() : d.getAngVelOffset();
        UT_Vector3 v = d.getVector(off, point);
        v(c % 3) += c < 9 ? e : e * fpreal32(180 / thePi);
        d.setVector(off, point, v);
    }
}

// Central differences with one Richardson step of d(forces)/d(coordinate).
Eigen::VectorXd
difference(WireRig &rig, int point, int c, fpreal32 e)
{
    auto central = [&](fpreal32 h) {
        // The three moves +h, -2h and +h sum to zero, which puts the rig back where it was, up to
        // float rounding.
        perturb(rig, point, c, h);
        const Eigen::VectorXd plus = forces(rig);
        perturb(rig, point, c, -2 * h);
        const Eigen::VectorXd minus = forces(rig);
        perturb(rig, point, c, h);
        return Eigen::VectorXd((plus - minus) / (2.0 * h));
    };
    // The leading error of a central difference grows with the square of the step, so the half
    // step has a quarter of it. Four times the half-step result minus the full-step one cancels
    // that term, and the division by 3 restores the scale.
    return (4 * central(e / 2) - central(e)) / 3;
}

// Columns of K (position and rotation) or D (velocity and angular
// velocity) of every point against the differences.
fpreal64
jacobianError(WireRig &rig, bool velocity, bool rotations, fpreal32 e)
{
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wireCreateEquations(&eq, rig.constDetails, rig.linear, rig.angularMap, nullptr, nullptr);
    const Eigen::MatrixXd J =
        wireDense(velocity ? eq.getVelocityJacobian() : eq.getPositionJacobian());
    const int n = rig.detail->getNumPoints();
    Eigen::MatrixXd fd = Eigen::MatrixXd::Zero(J.rows(), J.cols());
    // Both matrices start at zero and only tested columns are filled, so skipped rotation columns
    // add nothing to either norm.
    Eigen::MatrixXd ref = fd;
    for (int p = 0; p < n; ++p)
        for (int c = 0; c < 6; ++c)
        {
            if (c >= 3 && !rotations)
                continue;
            // Assumes that point p has linear variable p and angular variable n + p. With n = 3, p
            // = 1 and c = 4 the column is 3 * (3 + 1) + 1 = 13.
            const int col = c < 3 ? 3 * p + c : 3 * (n + p) + c - 3;
            // forces are linear in positions and velocities: long steps
            // keep the rounding small
            const bool linear = velocity || c < 3;
            // Adding 6 turns a position coordinate into the matching velocity one: c = 4, a turn
            // about y, becomes 10, the angular velocity about y.
            fd.col(col) = difference(rig, p, c + (velocity ? 6 : 0), linear ? 0.5f : e);
            ref.col(col) = J.col(col);
        }
    return (fd - ref).norm() / ref.norm();
}

fpreal64
energy(WireRig &rig)
{
    // 1/2 k |gap|^2 + 1/2 kangular |theta|^2 for the rig's one segment
    const WIRE_LiveDetail &d = *rig.detail;
    // End B's rest rotation is conjugated before it is applied to point 1's orientation, while end
    // A's is applied as stored. With both in place, qa and qb agree when the segment is
    // undeformed, so the angle between them is the bend and twist.
    UT_Quaternion eb = d.getEndBRotation(0, 1);
    eb.conjugate();
    const UT_Quaternion qa = d.getOrient(0) * d.getEndARotation(0, 0);
    const UT_Quaternion qb = d.getOrient(1) * eb;
    const fpreal64 h = 0.5 * d.getRestLength(0, 0);
    // Each point carries an arm of half the rest length towards the other point: +z from point 0
    // and -z from point 1. The linear spring's gap is the distance between the two arm tips, which
    // meet at mid-segment in the rest shape.
    const UT_Vector3 za = qa.rotate(UT_Vector3(0, 0, 1)), zb = qb.rotate(UT_Vector3(0, 0, -1));
    const UT_Vector4 &pa = d.getPoint(0)->getPos(), &pb = d.getPoint(1)->getPos();
    fpreal64 gap2 = 0;
    for (int c = 0; c < 3; ++c)
    {
        const fpreal64 g = (pb(c) + h * zb(c)) - (pa(c) + h * za(c));
        gap2 += g * g;
    }
    UT_Quaternion q = qb;
    UT_Quaternion ca = qa;
    ca.conjugate();
    q = q * ca;
    // q and -q are the same rotation. Choosing w >= 0 keeps the angle in [0, pi], so the energy
    // measures the short way round.
    if (q.w() < 0)
        q = -q;
    // atan2 stays accurate for small angles, where an arc cosine of w near 1 would lose digits.
    const fpreal64 angle = 2 * std::atan2((fpreal64)q.vector().length(), (fpreal64)q.w());
    return 0.5 * d.getLinearSpringConstant(0, 0) * gap2 +
           0.5 * d.getAngularSpringConstant(0, 0) * angle * angle;
}
} // namespace

class WireAssemblyTest : public WireTest
{
protected:
    SIM_Object *object(fpreal32 klinear, fpreal32 damplinear, fpreal32 kangular,
                       fpreal32 dampangular)
    {
        SIM_Object *obj = newObject();
        // The tests set these options before they build a WireRig from the object, so the rig's
        // spring and damping values come from them.
        UT_Options &o = static_cast<WIRE_ForceModel *>(
                            SIM_Data::castPointerToType(
                                subData(obj, "ForceModel", "WIRE_ForceModel"), "WIRE_ForceModel"))
                            ->getOptions();
        o.setOptionF("klinear", klinear);
        o.setOptionF("damplinear", damplinear);
        o.setOptionF("kangular", kangular);
        o.setOptionF("dampangular", dampangular);
        o.setOptionB("adjustforlength", false);
        return obj;
    }

    // Moves the live state of the rig's points off the rest shape.
    static void deform(WireRig &rig)
    {
        WIRE_LiveDetail &d = *rig.detail;
        const UT_Vector3 offsets[3] = {UT_Vector3(0.1f, -0.05f, 0.2f),
                                       UT_Vector3(-0.15f, 0.1f, 0.05f),
                                       UT_Vector3(0.05f, 0.2f, -0.1f)};
        // The offsets are used in rotation, so position, velocity and angular velocity differ at
        // each point: point 0 takes entries 0, 1 and 2, and point 1 takes 1, 2 and 0. The angular
        // entries are scaled by 100 because they are degrees per second, which gives components of
        // 5 to 20 in size. The zero fourth component leaves the position's w unchanged.
        for (int p = 0; p < d.getNumPoints(); ++p)
        {
            d.getPoint(p)->setPos(d.getPoint(p)->getPos() + UT_Vector4(offsets[p % 3], 0));
            d.setOrient(p, rotation(0.2f + 0.1f * fpreal32(p), UT_Vector3(1, 2, fpreal32(p))));
            d.setVector(d.getVelocityOffset(), p, offsets[(p + 1) % 3]);
            d.setVector(d.getAngVelOffset(), p, offsets[(p + 2) % 3] * 100.0f);
        }
    }
};

TEST_F(WireAssemblyTest, SegmentsOfOpenAndClosedPrimitives)
{
    SIM_Object *obj = newObject();
    WireRig rig(*obj, makeWire({UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(1, 1, 0),
                                UT_Vector3(5, 0, 0), UT_Vector3(6, 0, 0), UT_Vector3(6, 1, 0),
                                UT_Vector3(9, 9, 9)},
                               {{{0, 1, 2}, false}, {{3, 4, 5}, true}, {{6}, false}}));
    UT_IntArray segs;
    wireGetSegments(segs, rig.constDetails);
    // Five records of four integers. The last two of each are vertex positions within the
    // primitive, not point numbers: the closed triangle on points 3, 4, 5 gives 0-1, 1-2 and the
    // closing 2-0. The one-vertex primitive gives no record.
    const int expected[] = {0, 0, 0, 1, 0, 0, 1, 2, 0, 1, 0, 1, 0, 1, 1, 2, 0, 1, 2, 0};
    ASSERT_EQ(segs.entries(), 20u);
    for (unsigned i = 0; i < 20; ++i)
        EXPECT_EQ(segs(i), expected[i]) << i;
}

TEST(WireSegmentInertia, SolidCylinderAboutItsEnd)
{
    // along any axis: m r^2 / 2 about the axis, m (L^2/3 + r^2/4) across it
    for (const UT_Vector3 &d : {UT_Vector3(0, 0, 0.8f), UT_Vector3(0, 2, 0),
                                UT_Vector3(0.3f, -0.4f, 1.2f)})
    {
        // The mass is the bare cylinder volume, so the function is expected to work at unit
        // density. For d = (0, 2, 0), L is 2 and m is about 0.0157.
        const fpreal64 r = 0.05, L = d.length(), m = thePi * r * r * L;
        const Eigen::Matrix3d I = Eigen::Map<const Eigen::Matrix3d>(
                                      wireSegmentRotationalInertia(d, fpreal32(r)).data())
                                      .transpose();
        const Eigen::Vector3d axis = Eigen::Vector3d(d.x(), d.y(), d.z()).normalized();
        const Eigen::Vector3d across = axis.unitOrthogonal();
        EXPECT_NEAR(axis.dot(I * axis), m * r * r / 2, 1e-6 * m);
        EXPECT_NEAR(across.dot(I * across), m * (L * L / 3 + r * r / 4), 1e-6 * m);
        EXPECT_LT((I - I.transpose()).norm(), 1e-9);
    }
    // A segment of zero length has no direction to normalise. The result must be exactly zero; a
    // NaN would fail this comparison.
    EXPECT_EQ(Eigen::Map<const Eigen::Matrix3d>(
                  wireSegmentRotationalInertia(UT_Vector3(0, 0, 0), 0.1f).data())
                  .norm(),
              0.0);
}

TEST_F(WireAssemblyTest, RigidMotionOfRestShapeHasNoInternalForce)
{
    // All four constants are nonzero, so both springs and both dampers have to vanish under rigid
    // motion.
    SIM_Object *obj = object(100, 3, 2, 0.5f);
    WireRig rig(*obj, makeWire({UT_Vector3(0, 0, 0), UT_Vector3(1, 0.2f, 0),
                                UT_Vector3(1.5f, 1, 0.3f), UT_Vector3(1, 2, 1)},
                               {{{0, 1, 2, 3}, false}}));
    const UT_Quaternion Q = rotation(1.1f, UT_Vector3(0.3f, 1, -0.5f));
    const UT_Vector3 t(3, -2, 1), w(0.4f, -0.2f, 0.7f), v0(1, 2, 3);
    WIRE_LiveDetail &d = *rig.detail;
    for (int p = 0; p < d.getNumPoints(); ++p)
    {
        const UT_Vector3 x = Q.rotate(UT_Vector3(d.getPoint(p)->getPos().x(),
                                                 d.getPoint(p)->getPos().y(),
                                                 d.getPoint(p)->getPos().z())) + t;
        d.getPoint(p)->setPos(x);
        d.setOrient(p, Q);
        // a rigid velocity field: v0 + w x x, the same w everywhere
        d.setVector(d.getVelocityOffset(), p, v0 + w.cross(x));
        d.setVector(d.getAngVelOffset(), p, w * fpreal32(180 / thePi));
    }
    wirePointData f, tq;
    // A null equation asks for the per-point records alone.
    wireCreateEquations(nullptr, rig.constDetails, rig.linear, rig.angularMap, &f, &tq);
    // Three segments, each with one record for either end.
    ASSERT_EQ(f.entries(), 6);
    ASSERT_EQ(tq.entries(), 6);
    for (int i = 0; i < 6; ++i)
    {
        int o, p;
        UT_Vector3 v;
        f.get(i, o, p, v);
        // The bound leaves room for float rounding in the positions, which the linear spring
        // constant of 100 magnifies.
        EXPECT_LT(v.length(), 2e-4f) << i;
        tq.get(i, o, p, v);
        EXPECT_LT(v.length(), 2e-4f) << i;
    }
}

TEST_F(WireAssemblyTest, OneSegmentForcesAreMinusTheEnergyGradient)
{
    // Both dampers are zero, since a damping force has no potential and the velocities that deform
    // sets would otherwise spoil the comparison.
    SIM_Object *obj = object(40, 0, 3, 0);
    WireRig rig(*obj, makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(0.8f, 0.3f, 0)));
    deform(rig);
    const Eigen::VectorXd F = forces(rig);
    const fpreal32 e = 1e-2f;
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 6; ++c)
        {
            auto central = [&](fpreal32 h) {
                perturb(rig, p, c, h);
                const fpreal64 plus = energy(rig);
                perturb(rig, p, c, -2 * h);
                const fpreal64 minus = energy(rig);
                perturb(rig, p, c, h);
                return (plus - minus) / (2.0 * h);
            };
            const fpreal64 grad = (4 * central(e / 2) - central(e)) / 3;
            // With two points the rotations start at row 6: p = 1 and c = 4 gives 3 * (2 + 1) + 1
            // = 10.
            const int row = c < 3 ? 3 * p + c : 3 * (2 + p) + c - 3;
            // The tolerance scales with the whole force vector, because a single component may be
            // close to zero.
            EXPECT_NEAR(F(row), -grad, 1e-4 * F.norm()) << p << " " << c;
        }
}

TEST_F(WireAssemblyTest, JacobiansMatchFiniteDifferences)
{
    // the velocity Jacobian is exact everywhere; the position Jacobian's
    // position columns too, its rotation columns at rest (the arms' own
    // turning under a force is not linearised)
    SIM_Object *obj = object(50, 4, 2, 0.7f);
    {
        WireRig rig(*obj, makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(0.6f, 0.2f, 0.1f)));
        deform(rig);
        EXPECT_LT(jacobianError(rig, true, true, 1e-2f), 1e-5);
        EXPECT_LT(jacobianError(rig, false, false, 1e-2f), 1e-5);
    }
    {
        // Needs its own rig, because deform has moved the first one off its rest shape.
        WireRig rig(*obj, makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(0.6f, 0.2f, 0.1f)));
        EXPECT_LT(jacobianError(rig, false, true, 1e-2f), 1e-5);
    }
}

TEST_F(WireAssemblyTest, MassesAndInertiasEnterTheEquation)
{
    SIM_Object *obj = newObject();
    WireRig rig(*obj, makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 1)));
    WIRE_DynamicsEquation eq;
    eq.init(rig.numVars);
    wireCreateEquations(&eq, rig.constDetails, rig.linear, rig.angularMap, nullptr, nullptr);
    const Eigen::MatrixXd M = wireDense(eq.getMass());
    // each segment gives both its ends pi L (w/2)^2 rho
    fpreal64 m = thePi * 0.005 * 0.005 * 1000;
    // M(0, 0) belongs to an end point with one segment, about 0.0785. M(3, 3) belongs to the
    // middle point, which collects a share from both segments and so has twice that.
    EXPECT_NEAR(M(0, 0), m, 1e-6 * m);
    EXPECT_NEAR(M(3, 3), 2 * m, 2e-6 * m);
    // the middle point: two half segments of length 1/2 along z, scaled to
    // the point's mass 2m
    const fpreal64 r = 0.005, L = 0.5;
    m *= 2;
    // The three linear variables fill rows 0 to 8 and point 0's rotation rows 9 to 11, so the
    // middle point's inertia starts at 12.
    const Eigen::Matrix3d I = M.block<3, 3>(12, 12);
    EXPECT_NEAR(I(2, 2), m * r * r / 2, 1e-5 * m * r * r);
    EXPECT_NEAR(I(0, 0), m * (L * L / 3 + r * r / 4), 1e-5 * m * L * L);
    EXPECT_NEAR(I(0, 1), 0, 1e-12);
}
