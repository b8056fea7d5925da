#ifndef WIRESCENE_H
#define WIRESCENE_H

// Wire objects set up and locked as a substep has them, and constraint
// relationships on their points.

#include "WireTest.h"

#include "SIM_ObjectArray.h"
#include "UT_PtrArray.h"
#include "UT_RefArray.h"
#include "wireWriteLock.h"

class SIM_ConAnchor;
class SIM_ConRel;
class SIM_Constraint;
class WIRE_LiveDetail;

class WireSceneTest : public WireTest
{
protected:
    // An object whose input geometry is gdp and whose live geometry is live,
    // or a copy of gdp.
    SIM_Object *addWire(const char *name, GU_Detail *gdp, GU_Detail *live = nullptr);
    // Sets up and locks every object added; false on a failure.
    bool lockAll(bool internalForces = false, bool externalForces = false);
    void unlockAll();

    // A constraint relationship of the type between the current anchor (a
    // point of the wire, of the type) and the goal anchor (of the type, on
    // the object named, or none for world space); returns the constraint.
    SIM_Constraint *constrain(const char *conrel, SIM_Object *wire, int point,
                              const char *currentType, const char *goalType,
                              SIM_Object *goalObject = nullptr, int goalPoint = -1);
    static SIM_ConAnchor *goal(SIM_Constraint *c);
    static SIM_ConRel *conrel(SIM_Constraint *c);

    SIM_ObjectArray myObjects;
    UT_RefArray<wireWriteLock> myLocks;
    UT_PtrArray<WIRE_LiveDetail *> myDetails;
    UT_PtrArray<const WIRE_LiveDetail *> myConstDetails;
    int myRelCount = 0;
};

#endif
