#ifndef WIRE_LIVEDETAIL_H
#define WIRE_LIVEDETAIL_H

// The writable state of one wire object for one substep: its rest state
// (the input detail), the write-locked live geometry, the geometry
// transform with its inverse and rotation, and the offsets of the state
// and force point attributes (-1 when absent).

#include "UT_DMatrix4.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"
#include "WIRE_InputDetail.h"

class GEO_Point;
class GU_Detail;
class SIM_Engine;
class SIM_Object;
class SIM_Solver;

// Rest and current state of one wire object during a substep.
class WIRE_LiveDetail : public WIRE_InputDetail
{
public:
    // The geometry being solved beside its rest input, with the attribute offsets bound and the
    // transform to world space.
    WIRE_LiveDetail(SIM_Object &object, GU_Detail *live, const GU_Detail *input);

    // Prepares the object for a solve step: the "Geometry" copy, its state
    // and force attributes, its masses and the motion's rigid velocity.
    static bool initialize(SIM_Engine &engine, SIM_Solver *solver, SIM_Object &object,
                           bool internalForces, bool externalForces);
    // Zeroes every force and torque attribute the live geometry has.
    void clearForces();
    // Whether both have the same points, primitives and vertex counts.
    static bool hasCompatibleTopologies(const GU_Detail &a, const GU_Detail &b);

    // The geometry being solved.
    GU_Detail *getLiveGeometry() const { return myLive; }
    // Geometry to world space and back (translation in m), and its rotation and the conjugate.
    const UT_DMatrix4 &getTransform() const { return myTransform; }
    const UT_DMatrix4 &getInverseTransform() const { return myInverse; }
    const UT_Quaternion &getRotation() const { return myRotation; }
    const UT_Quaternion &getRotationConj() const { return myRotationConj; }
    // The number of points.
    int getNumPoints() const;

    // The byte offsets (-1: none) of mass (kg), velocity (m/s), orientation,
    // angular velocity (degrees/s), and the external, internal, collision and
    // constraint forces (N) and torques (N m).
    int getMassOffset() const { return myMassOffset; }
    int getVelocityOffset() const { return myVelocityOffset; }
    int getOrientOffset() const { return myOrientOffset; }
    int getAngVelOffset() const { return myAngVelOffset; }
    int getFExternalLiveOffset() const { return myFExternal; }
    int getTExternalLiveOffset() const { return myTExternal; }
    int getFInternalOffset() const { return myFInternal; }
    int getTInternalOffset() const { return myTInternal; }
    int getFCollisionOffset() const { return myFCollision; }
    int getFConstraintOffset() const { return myFConstraint; }
    int getTConstraintOffset() const { return myTConstraint; }

    // Point attribute access on the live geometry; an offset of -1 reads
    // as zero (the identity for orient) and writes nothing.
    UT_Vector3 getVector(int offset, int point) const;
    void setVector(int offset, int point, const UT_Vector3 &v) const;
    fpreal32 getFloat(int offset, int point) const;
    UT_Quaternion getOrient(int point) const;
    void setOrient(int point, const UT_Quaternion &q) const;
    // A point of the live geometry.
    GEO_Point *getPoint(int point) const;

    // Directions between the object's geometry space and world space.
    UT_Vector3 toWorld(const UT_Vector3 &v) const;
    UT_Vector3 toObject(const UT_Vector3 &v) const;

    // The zero vector.
    static const UT_Vector3 myZero;

private:
    GU_Detail *myLive;
    UT_DMatrix4 myTransform;
    UT_DMatrix4 myInverse;
    UT_Quaternion myRotation;
    UT_Quaternion myRotationConj;
    int myMassOffset;
    int myVelocityOffset;
    int myOrientOffset;
    int myAngVelOffset;
    int myFExternal;
    int myTExternal;
    int myFInternal;
    int myTInternal;
    int myFCollision;
    int myFConstraint;
    int myTConstraint;
};

#endif
