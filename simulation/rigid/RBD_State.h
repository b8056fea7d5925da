#ifndef RBD_STATE_H
#define RBD_STATE_H

// The position and motion of a rigid body, all kept in options: t, p
// (pivot, at the centre of mass), orient, vel, angvel (degrees per second),
// mass, density, itensor (per unit mass about the pivot, object frame),
// the derived itensorlocalinv and the glue bookkeeping.

#include "SIM_Motion.h"
#include "SIM_Time.h"
#include "UT_DMatrix3.h"
#include "UT_Matrix3.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"
#include "UT_Vector3Array.h"

#include <cstdint>

class GEO_Primitive;
class GU_Detail;
class GU_SDF;
class RBD_Object;
class SIM_Geometry;
class SIM_Force;
class SIM_Object;
class SIM_ObjectArray;
class UT_Matrix;

class RBD_State : public SIM_Motion
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getStateDopDescription();

    // Recomputes itensorlocalinv = R^T (mass stiffness itensor)^-1 R; a
    // singular product gives the zero matrix.
    void updateInertialTensor();

    // Moves the pivot to pivot (m, object space) without moving the body;
    // shiftTensor carries itensor to the new pivot, keepVelocity keeps the
    // rigid motion.
    void changePivot(const UT_Vector3 &pivot, bool shiftTensor, bool keepVelocity);

    // First-order prediction of t (m) and orient one time step (s) ahead.
    void getNewPosition(const SIM_Object &object, const SIM_Time &time,
                        const SIM_Time &timestep, UT_Vector3 &t, UT_Quaternion &orient) const;
    // The same prediction from the pose t0, q0 with the given motion
    // (m/s, angular velocity in degrees per second) over a step h (s).
    static void predictPose(const UT_Vector3 &t0, const UT_Quaternion &q0, const UT_Vector3 &vel,
                            const UT_Vector3 &angvelDegrees, fpreal32 h, UT_Vector3 &t,
                            UT_Quaternion &orient);

    // While held (through one solve), the state's own writes of its pose,
    // motion and glue impulse keep the options' values current but leave
    // the item's modification, and the recomputing of the derived
    // itensorlocalinv after a turn, to releaseModifications (or to the
    // first read of cachedInverseTensor).
    void holdModifications()
    {
        if (!myHeld)
            ++myHolds;
        myHeld = true;
    }
    // Counts the holds begun, so that what stands within one is known.
    uint64_t getHolds() const { return myHolds; }
    bool isHeld() const { return myHeld; }
    // Recomputes a pending itensorlocalinv and reports a held modification.
    void releaseModifications();

    // Adds an impulse's size (N s) to "glueimpulse", which decayGlueImpulse halves every
    // "glueimpulsehalflife" (s) of the time step (s) (0 with no half-life).
    void accumulateGlueImpulse(fpreal32 impulse);
    // The same for n impulses in turn, written once.
    void accumulateGlueImpulses(int n, const fpreal32 *impulse);
    // Halves "glueimpulse" once per "glueimpulsehalflife" (s) of timestep (s).
    void decayGlueImpulse(SIM_Time timestep);

    // Moves the body of object to t (m) and orient, carrying its glued children rigidly.
    void changePosition(RBD_Object *object, const UT_Vector3 &t, const UT_Quaternion &orient);
    // Sets the motion of the body of object and of its glued children
    // (m/s, angular velocity in radians per second).
    void changeVelocity(RBD_Object *object, const UT_Vector3 &vel,
                        const UT_Vector3 &angvelRadians);

    // Serves the one-shot requests computemass, computecom,
    // computeinertialtensor and inheritvelocity for the compound of object.
    void updatePhysicalValues(RBD_Object *object, const GU_SDF *sdf, const SIM_Geometry *geometry,
                              bool keepVelocity);

    // The body's mass (kg) as "density" (kg/m^3) times the volume of the volume sample (a
    // voxel-sized ball when empty) or of the geometry.
    fpreal32 computeMassFromSDF(const GU_SDF *sdf) const;
    // The same mass (kg) from the geometry's primitives.
    fpreal32 computeMassFromGeometry(const SIM_Geometry *geometry) const;
    // The centre of mass (m, object space) from the volume sample or the geometry.
    void computeCenterOfMassFromSDF(UT_Vector3 &com, const GU_SDF *sdf) const;
    // The same centre (m) from the geometry's primitives.
    void computeCenterOfMassFromGeometry(UT_Vector3 &com, const SIM_Geometry *geometry) const;
    // The inertia tensor per unit mass (m^2) about the pivot: of the bounding
    // box ("computeinertialtensortype" 1), else of the volume sample or the
    // geometry (the identity without geometry).
    void computeInertialTensorFromSDF(UT_DMatrix3 &tensor, const UT_Vector3 &pivot,
                                      const GU_SDF *sdf) const;
    // The same tensor (m^2) from the geometry's primitives.
    void computeInertialTensorFromGeometry(UT_DMatrix3 &tensor, const UT_Vector3 &pivot,
                                           const SIM_Geometry *geometry) const;
    // A primitive's share of mass (its area or volume times its "density", 1 without one) and
    // its centre (m).
    static fpreal32 computePrimMass(const GU_Detail *gdp, const GEO_Primitive *prim);
    // A primitive's centre (m, the geometry's space).
    static UT_Vector3 computePrimBaryCenter(const GU_Detail *gdp, const GEO_Primitive *prim);

    // The rigid motion (m/s, rad/s) that best matches point velocities (m/s) about centre (m).
    static void projectRigidMotion(UT_Vector3 &vel, UT_Vector3 &angvel, const UT_Vector3 &centre,
                                   const UT_Vector3Array &positions,
                                   const UT_Vector3Array &velocities);

    // ---- constraints ----------------------------------------------------------
    // The position (m) and orientation the hard constraints allow (record,
    // when given, is the object's record: one without constraints is asked
    // for none).
    void constrainPosition(SIM_Object &object, const SIM_Time &time, const SIM_Time &timestep,
                           UT_Vector3 &t, UT_Quaternion &orient,
                           const RBD_Object *record = nullptr) const;
    // The rigid move (t in m) that carries the current world points (m) onto the goal
    // ones (the filter applies to a single point only).
    void constrainAccordingToPositions(const UT_Vector3Array &current,
                                       const UT_Vector3Array &goal, const UT_Matrix3 &filter,
                                       UT_Vector3 &t, UT_Quaternion &orient) const;
    // 0 no points, 1 one point, 2 points on a line, 3 general.
    int findConstraintType(const UT_Vector3Array &current, const UT_Vector3Array &goal,
                           UT_Vector3 &currentCentre, UT_Vector3 &goalCentre,
                           UT_Vector3 &currentAxis, UT_Vector3 &goalAxis,
                           UT_Quaternion &rotation) const;
    // The impulse (N s) at a world position (m) whose velocity change (m/s) there is the
    // given one.
    UT_Vector3 solveForImpulse(const UT_Vector3 &position, const UT_Vector3 &velocityChange) const;
    // The velocity (m/s) and angular velocity (rad/s) the hard
    // constraints to the world allow (record as for constrainPosition).
    void constrainVelocity(SIM_Object &object, const SIM_ObjectArray &solvedObjects,
                           const SIM_Time &time, const SIM_Time &timestep, UT_Vector3 &vel,
                           UT_Vector3 &angvel, const RBD_Object *record = nullptr) const;
    // Adds the spring constraints' forces (N), torques (N m) and 6x6 Jacobians.
    void calculateConstraintForces(SIM_Object &object, const UT_Vector3 &position,
                                   const SIM_Time &time, const SIM_Time &timestep,
                                   UT_Vector3 &force, UT_Vector3 &torque,
                                   UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const;

    // ---- forces and the velocity update ---------------------------------------
    // Adds the forces (N) and torques (N m) about position (m) of the object's SIM_Force data, with
    // their 6x6 Jacobians.
    void calculateForceForces(const RBD_Object *object, const UT_Vector3 &position,
                              UT_Vector3 &force, UT_Vector3 &torque, UT_Matrix &positionJacobian,
                              UT_Matrix &velocityJacobian) const;
    // Adds one force sampled as it asks: at the centre, over the volume's surface or through its
    // volume.
    void sampleForce(const RBD_Object *object, const UT_Vector3 &position, const SIM_Force *force,
                     UT_Vector3 &sumForce, UT_Vector3 &sumTorque, UT_Matrix &positionJacobian,
                     UT_Matrix &velocityJacobian) const;
    // Adds one force sampled at the centre of mass.
    void samplePointForce(const RBD_Object *object, const UT_Vector3 &position,
                          const SIM_Force *force, UT_Vector3 &sumForce, UT_Vector3 &sumTorque,
                          UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const;
    // Adds one force sampled over the volume's surface voxels; at the centre without a volume.
    void sampleAreaForce(const RBD_Object *object, const UT_Vector3 &position,
                         const SIM_Force *force, UT_Vector3 &sumForce, UT_Vector3 &sumTorque,
                         UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const;
    // Adds one force sampled over the volume's inside voxels; at the centre without a volume.
    void sampleVolumeForce(const RBD_Object *object, const UT_Vector3 &position,
                           const SIM_Force *force, UT_Vector3 &sumForce, UT_Vector3 &sumTorque,
                           UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const;
    // Adds the impulses (N s) of the impacts data impactsName of the object and its glue children
    // within [time, time + timestep] (s), as forces (N) and torques (N m) about position.
    void calculateImpactForces(RBD_Object *object, const UT_Vector3 &position,
                               const SIM_Time &time, const SIM_Time &timestep,
                               const char *impactsName, UT_Vector3 &force,
                               UT_Vector3 &torque) const;
    // The velocity (m/s) and angular velocity (rad/s) after one backward-Euler step over
    // timestep (s) about the centre of mass.
    void getNewVelocity(RBD_Object *object, const SIM_Time &time, const SIM_Time &timestep,
                        UT_Vector3 &vel, UT_Vector3 &angvel) const;
    // The same step with the forces taken about the world position (m).
    void getNewVelocity(RBD_Object *object, const SIM_Time &time, const SIM_Time &timestep,
                        const UT_Vector3 &position, UT_Vector3 &vel, UT_Vector3 &angvel) const;
    // The velocity (m/s) after the impulse scale * impulse (N s).
    UT_Vector3 getNewVelocity(fpreal32 scale, const UT_Vector3 &impulse) const;
    // The angular velocity (rad/s) after the impulse scale * impulse (N s) at position (m).
    UT_Vector3 getNewAngularVelocity(fpreal32 scale, const UT_Vector3 &position,
                                     const UT_Vector3 &impulse) const;

    // Counts the changes of t, p or orient (and of all options at once), so
    // callers may keep what they derive from the pose until it moves.
    uint64_t getPoseRevision() const { return myPoseRevision; }
    // Counts the changes of any option.
    uint64_t getRevision() const { return myRevision; }

    // The velocity (m/s) of the world point x (m), as the motion's own, from the
    // cached options.
    UT_Vector3 getVelocityAtPosition(const UT_Vector3 &x) const
    {
        const Cache &c = cached();
        UT_Vector3 w = c.angvel;
        w.degToRad();
        return c.vel + cross(w, x - (c.t + c.p));
    }

    // The motion options read once per change of any option: "mass" (kg), and the rest.
    fpreal64 cachedMass() const { return cached().mass; }
    const UT_Vector3 &cachedT() const { return cached().t; } // position "t" (m)
    const UT_Vector3 &cachedP() const { return cached().p; } // pivot "p" (m, object space)
    const UT_Vector3 &cachedVel() const { return cached().vel; } // "vel" (m/s)
    const UT_Vector3 &cachedAngVel() const { return cached().angvel; } // "angvel" (degrees/s)
    const UT_Quaternion &cachedOrient() const { return cached().orient; } // "orient"
    // "itensorlocalinv" (1/(kg m^2)), brought up to date first when a turn
    // of a held state left it pending.
    const UT_Matrix3 &cachedInverseTensor() const
    {
        if (myTensorPending)
            const_cast<RBD_State *>(this)->updateInertialTensor();
        return cached().itensorlocalinv;
    }
    // "glueimpulse" (N s).
    fpreal64 cachedGlueImpulse() const { return cached().glueimpulse; }

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_State(const SIM_DataFactory *factory);
    ~RBD_State() override;

    // Refreshes the typed members that mirror the options.
    void optionChangedSubclass(const char *name) override;
    // The pose from the cached options (the same arithmetic as the base).
    void getTransformSubclass(UT_DMatrix4 &xform) const override;
    void getInverseTransformSubclass(UT_DMatrix4 &xform) const override;
    UT_Vector3 selfToWorldSubclass(const UT_Vector3 &x) const override;
    UT_Vector3 worldToSelfSubclass(const UT_Vector3 &y) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(RBD_State)

private:
    struct Cache
    {
        uint64_t revision = ~uint64_t(0);
        fpreal64 mass = 0;
        fpreal64 glueimpulse = 0;
        UT_Vector3 t, p, vel, angvel;
        UT_Quaternion orient;
        UT_Matrix3 itensorlocalinv;
    };
    const Cache &cached() const
    {
        if (myCache.revision != myRevision)
            refreshCache();
        return myCache;
    }
    void refreshCache() const;
    // The backward-Euler step of getNewVelocity itself.
    void solveNewVelocity(RBD_Object *object, const SIM_Time &time, const SIM_Time &timestep,
                          const UT_Vector3 &position, UT_Vector3 &vel, UT_Vector3 &angvel) const;
    // Whether the step of object depends on nothing but the state, position
    // and times: plain gravity alone, no constraints, glue or feedback.
    bool hasPlainStep(RBD_Object *object) const;
    // Reads the one cached option that name is, if it is one.
    void updateCachedOption(const char *name) const;
    // A write of one of the cached options by this class: the notification
    // that follows takes the value from here instead of looking it up.
    enum Pending { thePendingNone, thePendingT, thePendingOrient, thePendingVel,
                   thePendingAngVel, thePendingGlueImpulse, thePendingInverseTensor };
    void writeV3(Pending kind, const char *name, const UT_Vector3 &value);
    void writeOrient(const UT_Quaternion &value);
    void writeInverseTensor(const UT_Matrix3 &value);
    void writeGlueImpulse(fpreal64 value);
    // The notification of a write of ours.
    void ownOptionChanged(Pending kind, const char *name);
    // True when t and orient hold exactly these values (bit for bit) and
    // have their own types, so that writing them would change nothing.
    bool holdsPose(const UT_Vector3 &t, const UT_Quaternion &orient) const;
    // The same for vel and angvel (degrees).
    bool holdsMotion(const UT_Vector3 &vel, const UT_Vector3 &angvelDegrees) const;
    // Whether the option our writes of kind keep (named name) has the type,
    // found at the slot of the last write when it is still there.
    bool hasOwnType(Pending kind, const char *name, UT_OptionType type) const;

    uint64_t myPoseRevision = 0;
    uint64_t myRevision = 0;
    mutable Cache myCache;
    // (mass stiffness itensor)^-1, kept until one of the three changes.
    UT_Matrix3 myTensorInverse;
    bool myTensorInverseValid = false;
    Pending myPending = thePendingNone;
    // Where each of our own writes found its option last.
    mutable int mySlotHints[thePendingInverseTensor + 1] = {-1, -1, -1, -1, -1, -1, -1};
    // Held by a solve; a held modification not yet reported; a turn not
    // yet carried into itensorlocalinv.
    bool myHeld = false;
    uint64_t myHolds = 0;
    bool myModified = false;
    bool myTensorPending = false;
    // None of computecom, computemass, computeinertialtensor and
    // inheritvelocity is set: known since the last change of any of them.
    bool myNoRequests = false;
    fpreal64 myPendingF = 0;
    UT_Vector3 myPendingV3;
    UT_Quaternion myPendingQ;
    UT_Matrix3 myPendingM3;
};

#endif
