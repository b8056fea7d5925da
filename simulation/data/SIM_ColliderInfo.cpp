/*
 * Prefers the stored collider, and asks the object only when none is stored.
 */
#include "SIM_ColliderInfo.h"

#include "SIM_Object.h"

const SIM_Collider *
SIM_ColliderInfo::getCollider(const SIM_Object *object) const
{
    if (myCollider || !object || !myAffector)
        return myCollider;
    return object->getCollider(*myAffector);
}
