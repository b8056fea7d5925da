#ifndef WIREFORCECALLBACK_H
#define WIREFORCECALLBACK_H

// Adds the forces and torques of every object's SIM_Force data under
// "Forces", with their Jacobians, to the wire equation.

#include "SIM_EachDataCallback.h"
#include "SIM_PointForceCallback.h"
#include "UT_PtrArray.h"

class SIM_Force;
class SIM_Object;
class SIM_ObjectArray;
class WIRE_DynamicsEquation;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

// Visits the SIM_Force data of the objects and enters what they give per point.
class wireForceCallback : public SIM_PointForceCallback, public SIM_EachDataCallback
{
public:
    // Empty until extractForces sets the equation and lists.
    wireForceCallback();
    // Nothing to free: it owns nothing.
    ~wireForceCallback() override;

    // Adds every point's force (N) and torque (N m) with their Jacobians to the equation and, when
    // given, the lists.
    void extractForces(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                       const UT_PtrArray<const WIRE_LiveDetail *> &details,
                       const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                       wirePointData *forces, wirePointData *torques);

    // One point's force (N) and torque (N m) from the current SIM_Force.
    void forceCallback(int ptnum, const UT_Vector3 &force, const UT_Vector3 &torque) override;
    // Takes up one SIM_Force found under "Forces".
    void callbackConst(const SIM_Data *data, const char *name) override;

private:
    WIRE_DynamicsEquation *myEquation;
    int myObjectIndex;
    const SIM_Object *myObject;
    const WIRE_LiveDetail *myDetail;
    const wireVariableMap *myLinearMap;
    const wireVariableMap *myAngularMap;
    wirePointData *myForces;
    wirePointData *myTorques;
    const SIM_Force *myForce;
};

#endif
