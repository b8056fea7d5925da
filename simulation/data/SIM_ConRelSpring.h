#ifndef SIM_CONRELSPRING_H
#define SIM_CONRELSPRING_H

#include "SIM_ConRel.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix3.h"
#include "UT_Quaternion.h"

class SIM_ConAnchorSpatial;

// A damped spring between the anchors ("strength", "restlength",
// "damping"), acting in the first anchor's constrained directions.  Every
// force or torque evaluation records its magnitude and stretch.
class SIM_ConRelSpring : public SIM_ConRel, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConRelSpringDopDescription();

    // The force (N) on the first end at time t (s); the Jacobians (N/m, N s/m)
    // are filled when asked.
    UT_Vector3 getForce(const SIM_Time &t, const SIM_ConAnchorSpatial &a,
                        const SIM_ConAnchorSpatial &b, UT_Matrix3 *jacpos = nullptr,
                        UT_Matrix3 *jacvel = nullptr);
    // The force (N) on the first end from the ends' positions (m) and
    // velocities (m/s), projected by the filter.
    UT_Vector3 getForce(const UT_Vector3 &pa, const UT_Vector3 &va, const UT_Vector3 &pb,
                        const UT_Vector3 &vb, const UT_Matrix3 &filter)
    {
        return getForceSubclass(pa, va, pb, vb, filter);
    }
    // The force's derivative by the first end's position (N/m) and velocity
    // (N s/m).
    UT_Matrix3 getJacobianPos(const UT_Vector3 &pa, const UT_Vector3 &va, const UT_Vector3 &pb,
                              const UT_Vector3 &vb, const UT_Matrix3 &filter) const
    {
        return getJacobianPosSubclass(pa, va, pb, vb, filter);
    }
    // The force's derivative by the velocities (N s/m) at the ends' positions (m) and velocities (m/s).
    UT_Matrix3 getJacobianVel(const UT_Vector3 &pa, const UT_Vector3 &va, const UT_Vector3 &pb,
                              const UT_Vector3 &vb, const UT_Matrix3 &filter) const
    {
        return getJacobianVelSubclass(pa, va, pb, vb, filter);
    }
    // The torque (N m) on the first end from the ends' orientations and
    // angular velocities (rad/s).
    UT_Vector3 getTorque(const UT_Quaternion &qa, const UT_Vector3 &wa, const UT_Quaternion &qb,
                         const UT_Vector3 &wb)
    {
        return getTorqueSubclass(qa, wa, qb, wb);
    }
    // The filter applied to v as a column vector.
    static UT_Vector3 project(const UT_Vector3 &v, const UT_Matrix3 &filter);

    // The link between two positions (m), drawn only for a positive strength.
    void buildConRelGuideSpatial(const GU_DetailHandle &gdh, const SIM_Options &options,
                                 const UT_Vector3 &a, const UT_Vector3 &b) const override;

protected:
    // Made by the data factory only.
    explicit SIM_ConRelSpring(const SIM_DataFactory *factory);
    ~SIM_ConRelSpring() override;

    // The hooks of getForce, getTorque and the Jacobians: the force (N) on a from "strength"
    // (N/m), "damping" (N s/m) and "restlength" (m) with positions (m), velocities (m/s) and the
    // filter of the free directions; the torque (N m) on a from the orientations and angular
    // velocities (rad/s), strength in N m/rad; the force's derivatives by position (N/m) and
    // velocity (N s/m).
    virtual UT_Vector3 getForceSubclass(const UT_Vector3 &pa, const UT_Vector3 &va,
                                        const UT_Vector3 &pb, const UT_Vector3 &vb,
                                        const UT_Matrix3 &filter);
    virtual UT_Vector3 getTorqueSubclass(const UT_Quaternion &qa, const UT_Vector3 &wa,
                                         const UT_Quaternion &qb, const UT_Vector3 &wb);
    virtual UT_Matrix3 getJacobianPosSubclass(const UT_Vector3 &pa, const UT_Vector3 &va,
                                              const UT_Vector3 &pb, const UT_Vector3 &vb,
                                              const UT_Matrix3 &filter) const;
    virtual UT_Matrix3 getJacobianVelSubclass(const UT_Vector3 &pa, const UT_Vector3 &va,
                                              const UT_Vector3 &pb, const UT_Vector3 &vb,
                                              const UT_Matrix3 &filter) const;

    // Keeps the force (N or N m) and distance (m or rad) of the last evaluation, in single
    // precision.
    void setStateForceSubclass(fpreal64 force) override { myStateForce = (fpreal32)force; }
    fpreal64 getStateForceSubclass() const override { return myStateForce; }
    void setStateDistanceSubclass(fpreal64 d) override { myStateDistance = (fpreal32)d; }
    fpreal64 getStateDistanceSubclass() const override { return myStateDistance; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConRelSpring)

private:
    // The recorded force (N or N m) and distance (m or rad).
    fpreal32 myStateForce;
    fpreal32 myStateDistance;
};

#endif
