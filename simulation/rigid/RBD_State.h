#ifndef RBD_STATE_H
#define RBD_STATE_H

// The position and motion of a rigid body, all kept in options: t, p
// (pivot, at the centre of mass), orient, vel, angvel (degrees per second),
// mass, density, itensor (per unit mass about the pivot, object frame),
// the derived itensorlocalinv and the glue bookkeeping.

#include "SIM_Motion.h"
#include "SIM_Time.h"
#include "UT_DMatrix3.h"
#include "UT_Vector3Array.h"

class GEO_Primitive;
class GU_Detail;
class GU_SDF;
class RBD_Object;
class SIM_Geometry;
class SIM_Object;
class UT_Quaternion;

class RBD_State : public SIM_Motion
{
public:
    static const SIM_DopDescription *getStateDopDescription();

    // Recomputes itensorlocalinv = R^T (mass stiffness itensor)^-1 R; a
    // singular product gives the zero matrix.
    void updateInertialTensor();

    // Moves the pivot to pivot (object space) without moving the body;
    // shiftTensor carries itensor to the new pivot, keepVelocity keeps the
    // rigid motion.
    void changePivot(const UT_Vector3 &pivot, bool shiftTensor, bool keepVelocity);

    // First-order prediction of t and orient one time step ahead.
    void getNewPosition(const SIM_Object &object, const SIM_Time &time,
                        const SIM_Time &timestep, UT_Vector3 &t, UT_Quaternion &orient) const;

    void accumulateGlueImpulse(fpreal32 impulse);
    void decayGlueImpulse(SIM_Time timestep);

    // Moves the body of object and carries its glued children rigidly.
    void changePosition(RBD_Object *object, const UT_Vector3 &t, const UT_Quaternion &orient);
    // Sets the motion of the body of object and of its glued children
    // (angular velocity in radians per second).
    void changeVelocity(RBD_Object *object, const UT_Vector3 &vel,
                        const UT_Vector3 &angvelRadians);

    // Serves the one-shot requests computemass, computecom,
    // computeinertialtensor and inheritvelocity for the compound of object.
    void updatePhysicalValues(RBD_Object *object, const GU_SDF *sdf, const SIM_Geometry *geometry,
                              bool keepVelocity);

    fpreal32 computeMassFromSDF(const GU_SDF *sdf) const;
    fpreal32 computeMassFromGeometry(const SIM_Geometry *geometry) const;
    void computeCenterOfMassFromSDF(UT_Vector3 &com, const GU_SDF *sdf) const;
    void computeCenterOfMassFromGeometry(UT_Vector3 &com, const SIM_Geometry *geometry) const;
    void computeInertialTensorFromSDF(UT_DMatrix3 &tensor, const UT_Vector3 &pivot,
                                      const GU_SDF *sdf) const;
    void computeInertialTensorFromGeometry(UT_DMatrix3 &tensor, const UT_Vector3 &pivot,
                                           const SIM_Geometry *geometry) const;
    static fpreal32 computePrimMass(const GU_Detail *gdp, const GEO_Primitive *prim);
    static UT_Vector3 computePrimBaryCenter(const GU_Detail *gdp, const GEO_Primitive *prim);

    // The rigid motion that best matches point velocities about centre.
    static void projectRigidMotion(UT_Vector3 &vel, UT_Vector3 &angvel, const UT_Vector3 &centre,
                                   const UT_Vector3Array &positions,
                                   const UT_Vector3Array &velocities);

protected:
    explicit RBD_State(const SIM_DataFactory *factory);
    ~RBD_State() override;

    void optionChangedSubclass(const char *name) override;

    SIM_DECLARE_DATATYPE(RBD_State)
};

#endif
