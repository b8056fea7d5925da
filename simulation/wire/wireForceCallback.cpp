/*
 * Collects the point forces of each object's force data and enters them, with their derivatives,
 * in the wire equation. extractForces stores the targets and sets the current object, the walk
 * over "Forces" calls callbackConst for each force, and that force in turn calls forceCallback
 * with its point values. Each step relies on members set by the one before, so the callbacks work
 * only from within extractForces. The stored pointers are borrowed from its caller.
 */
#include "wireForceCallback.h"

#include "GEO_Point.h"
#include "GU_ConstDetailHandle.h"
#include "GU_DetailHandle.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Force.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "UT_Matrix.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_LiveDetail.h"
#include "wireExternalForces.h"
#include "wirePointData.h"
#include "wireVariableMap.h"

namespace
{
const fpreal32 theDegToRad = 0.017453292519943295f;
}

wireForceCallback::wireForceCallback()
    : myEquation(nullptr), myObjectIndex(-1), myObject(nullptr), myDetail(nullptr),
      myLinearMap(nullptr), myAngularMap(nullptr), myForces(nullptr), myTorques(nullptr),
      myForce(nullptr)
{
}

wireForceCallback::~wireForceCallback() {}

void
wireForceCallback::extractForces(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                                 const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                 const wireVariableMap &linearMap,
                                 const wireVariableMap &angularMap, wirePointData *forces,
                                 wirePointData *torques)
{
    myEquation = &equation;
    myLinearMap = &linearMap;
    myAngularMap = &angularMap;
    myForces = forces;
    myTorques = torques;
    const SIM_DataFilterByType filter("SIM_Force");
    // This filter accepts nothing, so the walk does not descend below the data found directly
    // under "Forces".
    const SIM_DataFilterNone recurse;
    for (int i = 0; i < (int)objects.entries(); ++i)
    {
        myObjectIndex = i;
        myObject = objects(unsigned(i));
        myDetail = details(unsigned(i));
        myObject->forEachConstSubData(*this, filter, "Forces", recurse);
    }
}

void
wireForceCallback::callbackConst(const SIM_Data *data, const char *)
{
    myForce = static_cast<const SIM_Force *>(SIM_Data::castConstPointerToType(data, "SIM_Force"));
    if (!myForce)
        return;
    GU_DetailHandle gdh;
    // The false leaves ownership with the live detail; otherwise the handle would delete the
    // geometry when it goes out of scope.
    gdh.allocateAndSet(myDetail->getLiveGeometry(), false);
    myForce->getPointForces(*this, *myObject, GU_ConstDetailHandle(gdh),
                            myDetail->getTransform(), nullptr, nullptr, false);
}

void
wireForceCallback::forceCallback(int ptnum, const UT_Vector3 &force, const UT_Vector3 &torque)
{
    const WIRE_LiveDetail &d = *myDetail;
    // Forces are directions, so the 3x3 part of the transform is enough. It has to be invertible,
    // since the Jacobians are carried over with both it and its inverse.
    const UT_DMatrix3 A(d.getTransform());
    UT_DMatrix3 Ainv = A;
    Ainv.invert();

    const UT_Vector4 &p4 = d.getPoint(ptnum)->getPos();
    const UT_Vector3 pos(p4.x(), p4.y(), p4.z());
    const UT_Vector3 vel = d.toWorld(d.getVector(d.getVelocityOffset(), ptnum));
    const UT_Vector3 angvel = d.toWorld(d.getVector(d.getAngVelOffset(), ptnum) * theDegToRad);
    const fpreal32 mass = d.getFloat(d.getMassOffset(), ptnum);
    UT_Matrix J1, J2;
    myForce->getForceJacobian(*myObject, pos, vel, angvel, mass, J1, J2);

    const UT_Vector3 F = rowVecMult(force, A);
    // The force uses the block of each Jacobian that starts at 1 and the torque below the one that
    // starts at 4; the blocks that would couple the two are not entered.
    myEquation->addForce(myLinearMap->getVariable(myObjectIndex, ptnum), F,
                         wireGetJacobian(J1, 1, A, Ainv), wireGetJacobian(J2, 1, A, Ainv));
    // The lists are optional, the equation is not.
    if (myForces)
        myForces->add(myObjectIndex, ptnum, F);
    const UT_Vector3 T = rowVecMult(torque, A);
    myEquation->addForce(myAngularMap->getVariable(myObjectIndex, ptnum), T,
                         wireGetJacobian(J1, 4, A, Ainv), wireGetJacobian(J2, 4, A, Ainv));
    if (myTorques)
        myTorques->add(myObjectIndex, ptnum, T);
}
