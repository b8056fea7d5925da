/*
 * Builds small wire simulations in memory for tests: objects with geometry attached, and
 * relationships that hold one constraint between two anchors. Objects and constraints are added
 * first, because lockAll works on the objects gathered so far and initializes the constraints it
 * finds on them. It then exposes the locked live details through two arrays whose pointers come
 * from the locks, so unlockAll empties arrays and locks together.
 */
#include "WireScene.h"

#include "GU_Detail.h"
#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_Constraint.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "WIRE_LiveDetail.h"

#include <string>

SIM_Object *
WireSceneTest::addWire(const char *name, GU_Detail *gdp, GU_Detail *live)
{
    SIM_Object *obj = newObject(name);
    if (!live)
    {
        // Without a live detail from the caller, the live geometry starts as a separate copy, so
        // changes to it leave gdp as it was.
        live = new GU_Detail();
        live->duplicate(*gdp);
    }
    attachGeometry(obj, "InputGeometry", gdp);
    attachGeometry(obj, "Geometry", live);
    myObjects.append(obj);
    return obj;
}

bool
WireSceneTest::lockAll(bool internalForces, bool externalForces)
{
    // Each pass runs over all objects before the next begins: live details, constraints, then
    // locks. A failure returns before the detail arrays are filled.
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        if (!WIRE_LiveDetail::initialize(*myEngine, nullptr, *myObjects(i), internalForces,
                                         externalForces))
            return false;
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        SIM_ConstraintIterator::initConstraints(*myObjects(i), 0);
    if (!wireWriteLockAll(myLocks, *myEngine, nullptr, myObjects))
        return false;
    for (unsigned i = 0; i < myLocks.entries(); ++i)
    {
        // Both arrays hold the same pointers in lock order. They are appended to, so call
        // unlockAll before locking again.
        myDetails.append(myLocks(i).getLiveDetail());
        myConstDetails.append(myLocks(i).getLiveDetail());
    }
    return true;
}

void
WireSceneTest::unlockAll()
{
    // The pointers go before the locks they were taken from.
    myDetails.entries(0);
    myConstDetails.entries(0);
    myLocks.entries(0);
}

SIM_Constraint *
WireSceneTest::constrain(const char *conrelType, SIM_Object *wire, int point,
                         const char *currentType, const char *goalType, SIM_Object *goalObject,
                         int goalPoint)
{
    // The counter keeps names distinct within a fixture: con0, con1 and so on.
    const std::string name = "con" + std::to_string(myRelCount++);
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(name.c_str(), 0);
    SIM_Constraint *c = static_cast<SIM_Constraint *>(SIM_Data::castPointerToType(
        rel->createNamedSubData("Constraint", "SIM_Constraint", 0), "SIM_Constraint"));
    c->createNamedSubData("Rel", conrelType, 0)->initializeFromParmDefaults();
    const struct
    {
        const char *name, *type;
        SIM_Object *object;
        int point;
    } ends[2] = {{"CurrentAnchor", currentType, wire, point},
                 {"GoalAnchor", goalType, goalObject, goalPoint}};
    for (const auto &e : ends)
    {
        SIM_ConAnchor *a = static_cast<SIM_ConAnchor *>(SIM_Data::castPointerToType(
            c->createNamedSubData(e.name, e.type, 0), "SIM_ConAnchor"));
        a->initializeFromParmDefaults();
        // A null object, as for a world space goal, leaves the option unset; so does a negative
        // point below.
        if (e.object)
            a->getOptions().setOptionS("object", e.object->getName().buffer());
        if (e.point >= 0)
            a->getOptions().setOptionI("pointnum", e.point);
    }
    rel->addGroup(wire);
    // A wire constrained to itself joins the group only once.
    if (goalObject && goalObject != wire)
        rel->addGroup(goalObject);
    return c;
}

SIM_ConAnchor *
WireSceneTest::goal(SIM_Constraint *c)
{
    return static_cast<SIM_ConAnchor *>(
        SIM_Data::castPointerToType(c->getNamedSubData("GoalAnchor"), "SIM_ConAnchor"));
}

SIM_ConRel *
WireSceneTest::conrel(SIM_Constraint *c)
{
    return static_cast<SIM_ConRel *>(
        SIM_Data::castPointerToType(c->getNamedSubData("Rel"), "SIM_ConRel"));
}
