#ifndef SIM_COLLIDERINFO_H
#define SIM_COLLIDERINFO_H

// One entry of an object's collider list: the affector, the collider (null:
// the object's default for the affector), the impact-apply type and the
// priority.

#include "SIM_Collider.h"

class SIM_Object;

class SIM_ColliderInfo
{
public:
    // An empty entry (no affector, no collider, nothing applied, priority -1), or one of the
    // given values.
    SIM_ColliderInfo()
        : myAffector(nullptr), myCollider(nullptr),
          myApplyType(SIM_Collider::SIM_IMPACTAPPLY_NONE), myPriority(-1)
    {
    }
    // An affector, its collider and how impacts are applied; of two relationships
    // naming one affector, the higher priority's is kept.
    SIM_ColliderInfo(SIM_Object *affector, const SIM_Collider *collider,
                     SIM_Collider::SIM_ImpactApplyType applytype, int priority)
        : myAffector(affector), myCollider(collider), myApplyType(applytype), myPriority(priority)
    {
    }

    // The affector the object collides with.
    SIM_Object *getAffector() const { return myAffector; }
    // The stored collider, else (given an object) that object's collider
    // for the affector.
    const SIM_Collider *getCollider(const SIM_Object *object = nullptr) const;
    // Which objects the impacts go to, and the collide relationship's priority (of several
    // relationships with one affector, the highest wins).
    SIM_Collider::SIM_ImpactApplyType getImpactApplyType() const { return myApplyType; }
    int getPriority() const { return myPriority; }

private:
    SIM_Object *myAffector;
    const SIM_Collider *myCollider;
    SIM_Collider::SIM_ImpactApplyType myApplyType;
    int myPriority;
};

#endif
