#include "WireDriver.h"

#include "SIM_ConstraintIterator.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "UT_RefArray.h"
#include "UT_Vector.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_LiveDetail.h"
#include "wireCreateEquations.h"
#include "wireExternalForces.h"
#include "wireForceCallback.h"
#include "wireHardConstraintIterator.h"
#include "wireHardOrientationConstraintIterator.h"
#include "wireHardSpatialConstraintIterator.h"
#include "wirePointData.h"
#include "wireSpringConstraintIterator.h"
#include "wireSpringOrientationConstraintIterator.h"
#include "wireSpringSpatialConstraintIterator.h"
#include "wireVariableMap.h"
#include "wireWriteLock.h"

bool
WireDriver::initialize(bool internalForces, bool externalForces)
{
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        if (!WIRE_LiveDetail::initialize(myEngine, nullptr, *myObjects(i), internalForces,
                                         externalForces))
            return false;
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        SIM_ConstraintIterator::initConstraints(*myObjects(i), myEngine.getSimulationTime());
    return true;
}

bool
WireDriver::substep(SIM_Time start, SIM_Time end, bool first)
{
    const SIM_Time h = end - start;
    // The engine does not advance here: anchors are resolved at its time,
    // which stands for the substep's end.
    const SIM_Time at = myEngine.getSimulationTime();
    UT_RefArray<wireWriteLock> locks;
    if (!wireWriteLockAll(locks, myEngine, nullptr, myObjects))
        return false;
    UT_PtrArray<WIRE_LiveDetail *> details;
    UT_PtrArray<const WIRE_LiveDetail *> constDetails;
    for (unsigned i = 0; i < locks.entries(); ++i)
    {
        WIRE_LiveDetail *d = locks(i).getLiveDetail();
        details.append(d);
        constDetails.append(d);
        d->clearForces();
    }

    int count = 0;
    wireVariableMap linear, angular;
    wirePointData hardForce, hardTorque;
    wireProcessHardConstraints(myObjects, at, constDetails, count, linear, angular, &hardForce,
                               &hardTorque);
    wireEnforceHardConstraints(details, h, hardForce, hardTorque);

    WIRE_DynamicsEquation eq;
    eq.init(count);
    wirePointData springForce, springTorque, applied, appliedTorque, impacts;
    wireProcessSpringConstraints(eq, myObjects, at, constDetails, linear, angular, &springForce,
                                 &springTorque);
    wireCreateEquations(&eq, constDetails, linear, angular, nullptr, nullptr);
    wireForceCallback forces;
    forces.extractForces(eq, myObjects, constDetails, linear, angular, &applied, &appliedTorque);
    wireApplyExternalForces(eq, constDetails, linear, angular, applied, appliedTorque);
    if (first)
        wireExtractImpacts(eq, myObjects, constDetails, h, linear, impacts);

    UT_Vector dv(0, 3 * count - 1);
    if (!eq.solve(dv, h, myTol, nullptr, nullptr))
        return false;
    wireUpdateState(details, h, linear, angular, dv);

    wirePointData internal, internalTorque;
    wireCreateEquations(nullptr, constDetails, linear, angular, &internal, &internalTorque);
    wirePointData sumForce, sumTorque;
    for (const wirePointData *list : {&internal, &applied, &impacts})
        for (int i = 0; i < list->entries(); ++i)
        {
            int o, p;
            UT_Vector3 v;
            list->get(i, o, p, v);
            sumForce.add(o, p, v);
        }
    for (const wirePointData *list : {&internalTorque, &appliedTorque})
        for (int i = 0; i < list->entries(); ++i)
        {
            int o, p;
            UT_Vector3 v;
            list->get(i, o, p, v);
            sumTorque.add(o, p, v);
        }
    wireHardSpatialConstraintIterator hardSpatial;
    hardSpatial.updateState(myObjects, at, constDetails, sumForce, &springForce);
    wireHardOrientationConstraintIterator hardOrientation;
    hardOrientation.updateState(myObjects, at, constDetails, sumTorque, &springTorque);
    wireSpringSpatialConstraintIterator springSpatial;
    springSpatial.updateState(myObjects, at, constDetails);
    wireSpringOrientationConstraintIterator springOrientation;
    springOrientation.updateState(myObjects, at, constDetails);
    return true;
}
