#ifndef WIRECOLLISION_H
#define WIRECOLLISION_H

// One contact found over a wire substep: the collider's record and the two
// objects of the pair (side 0 of the object, side 1 of the affector).
// Side kind 1 is a point on a wire segment: the primitive in primitive,
// the segment's first vertex in edgeOrU and the parameter along it in
// paramOrV; kind 0 a plain position.

#include "SIM_Isect.h"

class SIM_Object;

class wireCollision : public SIM_Isect
{
public:
    // An empty contact between no objects.
    wireCollision() : myObject(nullptr), myAffector(nullptr) {}
    // The collider's record isect between object and affector.
    wireCollision(const SIM_Isect &isect, SIM_Object *object, SIM_Object *affector)
        : SIM_Isect(isect), myObject(object), myAffector(affector)
    {
    }

    // The object of side 0 and the affector of side 1.
    SIM_Object *myObject;
    SIM_Object *myAffector;
};

#endif
