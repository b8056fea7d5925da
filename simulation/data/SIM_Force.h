#ifndef SIM_FORCE_H
#define SIM_FORCE_H

// The common vocabulary of forces: force and torque at a point, over a set
// of points, a disc ("circle") or a ball ("sphere"), 6x6 Jacobians indexed
// 1 to 6 (rows force then torque, columns linear then angular) and a
// preferred sampling.  Each public operation calls its Subclass hook; a
// force that only answers at a point acts as a density over circles and
// spheres.

#include "SIM_DataUtils.h"
#include "UT_DMatrix4.h"
#include "UT_FloatArray.h"
#include "UT_Vector3.h"
#include "UT_Vector3Array.h"

class GU_ConstDetailHandle;
class SIM_Motion;
class SIM_Object;
class SIM_PointForceCallback;
class SIM_Position;
class UT_Matrix;

// Results of getOptimalForceSampling; callers treat other values as point.
enum SIM_ForceSampling
{
    SIM_FORCE_SAMPLE_POINT = 0,
    SIM_FORCE_SAMPLE_CIRCLE = 1,
    SIM_FORCE_SAMPLE_SPHERE = 2
};

class SIM_Force : public SIM_Data
{
public:
    // The force (N) and torque (N m) on a point at position (m) moving at velocity (m/s) and
    // angvel (rad/s) with the mass (kg).
    void getForce(const SIM_Object &object, const UT_Vector3 &position, const UT_Vector3 &velocity,
                  const UT_Vector3 &angvel, const fpreal32 mass, UT_Vector3 &force,
                  UT_Vector3 &torque) const
    {
        getForceSubclass(object, position, velocity, angvel, mass, force, torque);
    }
    // True when every point was evaluated: one force (N) and torque (N m)
    // per position (m), in input order.  False asks the caller for getForce per point.
    bool getForceSet(const SIM_Object &object, const UT_Vector3Array &positions,
                     const UT_Vector3Array &velocities, const UT_Vector3Array &angvels,
                     const UT_FloatArray &masses, UT_Vector3Array &forces,
                     UT_Vector3Array &torques) const
    {
        return getForceSetSubclass(object, positions, velocities, angvels, masses, forces, torques);
    }
    // The force (N) and torque (N m) on the disc of the radius (m) about
    // position, perpendicular to normal (of any length).
    void getForceOnCircle(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &normal, const fpreal32 radius,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const
    {
        getForceOnCircleSubclass(object, position, normal, radius, velocity, angvel, mass, force,
                                 torque);
    }
    // The force (N) and torque (N m) on the ball of the radius (m) about position.
    void getForceOnSphere(const SIM_Object &object, const UT_Vector3 &position,
                          const fpreal32 radius, const UT_Vector3 &velocity,
                          const UT_Vector3 &angvel, const fpreal32 mass, UT_Vector3 &force,
                          UT_Vector3 &torque) const
    {
        getForceOnSphereSubclass(object, position, radius, velocity, angvel, mass, force, torque);
    }
    // The derivatives of force and torque by position (N/m) and by
    // velocity (N s/m); both matrices become 6x6 zero (indices 1 to 6)
    // before the hook fills the blocks it knows.
    void getForceJacobian(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Matrix &dfdx, UT_Matrix &dfdv) const;
    // How the force likes to be sampled (a SIM_ForceSampling value).
    int getOptimalForceSampling() const { return getOptimalForceSamplingSubclass(); }

    // Evaluates the force at every point of the geometry (point mass and
    // velocity attributes, else 1 and zero) and reports each result, holding
    // the geometry's read lock throughout.  xform takes the geometry to
    // world space, followed by the position's transform when one is given.
    // Without worldspace the results are turned back into geometry space.
    void getPointForces(SIM_PointForceCallback &callback, const SIM_Object &object,
                        const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                        const SIM_Position *position, const SIM_Motion *motion,
                        const bool worldspace) const;

protected:
    // Made by the data factory only.
    explicit SIM_Force(const SIM_DataFactory *factory);
    ~SIM_Force() override;

    // Multiplies force (N) and torque (N m) by the vector noise of every
    // immediate SIM_Noise sub-data at the position (m), component by component.
    void applyNoise(const UT_Vector3 &pos, UT_Vector3 &force) const;
    void applyNoise(const UT_Vector3 &pos, UT_Vector3 &force, UT_Vector3 &torque) const;

    // The hooks behind the calls above, in their units.  getForce: zero force and torque.
    virtual void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                  const fpreal32 mass, UT_Vector3 &force, UT_Vector3 &torque) const;
    // Base: false, outputs untouched.
    virtual bool getForceSetSubclass(const SIM_Object &object, const UT_Vector3Array &positions,
                                     const UT_Vector3Array &velocities,
                                     const UT_Vector3Array &angvels, const UT_FloatArray &masses,
                                     UT_Vector3Array &forces, UT_Vector3Array &torques) const;
    // Base: the point value at the centre times the area.
    virtual void getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                          const UT_Vector3 &normal, const fpreal32 radius,
                                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                          const fpreal32 mass, UT_Vector3 &force,
                                          UT_Vector3 &torque) const;
    // Base: the point value at the centre times the volume.
    virtual void getForceOnSphereSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                          const fpreal32 radius, const UT_Vector3 &velocity,
                                          const UT_Vector3 &angvel, const fpreal32 mass,
                                          UT_Vector3 &force, UT_Vector3 &torque) const;
    // Base: nothing (both stay zero).
    virtual void getForceJacobianSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                          const fpreal32 mass, UT_Matrix &dfdx,
                                          UT_Matrix &dfdv) const;
    // Base: point sampling.
    virtual int getOptimalForceSamplingSubclass() const;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_Force)
};

#endif
