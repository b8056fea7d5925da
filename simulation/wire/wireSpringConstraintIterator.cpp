/*
 * Turns spring relationships into equation terms or into recorded state, using one walk for both.
 * updateEquations() and updateState() store what the pass needs, set the mode flag and then call
 * iterate(). The derived classes' found() works out the force and hands it to apply(), which reads
 * the flag to choose where it goes. The members therefore have to be set before the walk starts.
 */
#include "wireSpringConstraintIterator.h"

#include "SIM_ConRelSpring.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_LiveDetail.h"
#include "wirePointData.h"
#include "wireSpringOrientationConstraintIterator.h"
#include "wireSpringSpatialConstraintIterator.h"
#include "wireVariableMap.h"

wireSpringConstraintIterator::wireSpringConstraintIterator(wireAnchorKind kind)
    : wireConstraintIterator("SIM_ConRelSpring", kind), myEquation(nullptr), myMap(nullptr),
      myOutput(nullptr)
{
}

wireSpringConstraintIterator::~wireSpringConstraintIterator() {}

const SIM_ConRelSpring *
wireSpringConstraintIterator::getSpring(const SIM_ConRel *rel, fpreal32 &k, fpreal32 &c)
{
    // The cast by type name gives null for another kind of relationship, and only a match makes
    // the static_cast valid.
    const SIM_ConRelSpring *spring = static_cast<const SIM_ConRelSpring *>(
        SIM_Data::castConstPointerToType(rel, "SIM_ConRelSpring"));
    if (!spring)
        return nullptr;
    k = (fpreal32)spring->getOptions().getOptionF("strength");
    c = (fpreal32)spring->getOptions().getOptionF("damping");
    return spring;
}

void
wireSpringConstraintIterator::updateEquations(WIRE_DynamicsEquation &equation,
                                              const SIM_ObjectArray &objects,
                                              const SIM_Time &time,
                                              const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                              const wireVariableMap &map, wirePointData *output)
{
    myEquation = &equation;
    myDetails = details;
    myMap = &map;
    myOutput = output;
    myRecording = false;
    iterate(objects, time);
}

void
wireSpringConstraintIterator::updateState(const SIM_ObjectArray &objects, const SIM_Time &time,
                                          const UT_PtrArray<const WIRE_LiveDetail *> &details)
{
    myDetails = details;
    // The equation, map and output pointers are left as they were, because apply() returns before
    // using them in this mode.
    myRecording = true;
    iterate(objects, time);
}

void
wireSpringConstraintIterator::apply(SIM_ConRel *rel, int object0, int point0, int object1,
                                    int point1, fpreal32 k, fpreal32 c, const UT_Vector3 &f,
                                    fpreal32 distance)
{
    if (myRecording)
    {
        rel->setStateForce(f.length());
        rel->setStateDistance(distance);
        return;
    }
    const int x = myMap->getVariable(object0, point0);
    // A negative point1 means the goal is not a wire point. It must not reach getVariable(), which
    // indexes the point list with it, so the variable is -1 instead.
    const int y = point1 >= 0 ? myMap->getVariable(object1, point1) : -1;
    myEquation->addDampedSpring(x, y, k, c, f);
    if (myOutput)
    {
        // The two ends get opposite records: f = (0, 5, 0) on point0 gives (0, -5, 0) on point1.
        myOutput->add(object0, point0, f);
        if (point1 >= 0)
            myOutput->add(object1, point1, -f);
    }
}

void
wireProcessSpringConstraints(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                             const SIM_Time &time,
                             const UT_PtrArray<const WIRE_LiveDetail *> &details,
                             const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                             wirePointData *forces, wirePointData *torques)
{
    // Positions and orientations are solved on different variables, so each walk gets its own map
    // and output list.
    wireSpringSpatialConstraintIterator spatial;
    spatial.updateEquations(equation, objects, time, details, linearMap, forces);
    wireSpringOrientationConstraintIterator orientation;
    orientation.updateEquations(equation, objects, time, details, angularMap, torques);
}
