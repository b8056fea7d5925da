#ifndef WIRESPRINGCONSTRAINTITERATOR_H
#define WIRESPRINGCONSTRAINTITERATOR_H

// Spring constraints on wire points: damped springs toward a goal anchor
// or another wire point, added to the wire equation, and after the solve
// the force and stretch each one records.

#include "SIM_DataFilterByType.h"
#include "UT_PtrArray.h"
#include "UT_Vector3.h"
#include "wireConstraintIterator.h"

class WIRE_DynamicsEquation;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

class wireSpringConstraintIterator : public wireConstraintIterator
{
public:
    wireSpringConstraintIterator();
    ~wireSpringConstraintIterator() override;

    const SIM_DataFilter &getRelationFilter() const override { return myRelationFilter; }

    void updateEquations(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                         const SIM_Time &time,
                         const UT_PtrArray<const WIRE_LiveDetail *> &details,
                         const wireVariableMap &map, wirePointData *output);
    void updateState(const SIM_ObjectArray &objects, const SIM_Time &time,
                     const UT_PtrArray<const WIRE_LiveDetail *> &details);

protected:
    int pointCount(int object) const;
    // Equation mode: the spring between the two points' variables (the
    // goal's only when it is a wire point) and the output records.
    void apply(int object0, int point0, int object1, int point1, fpreal32 k, fpreal32 c,
               const UT_Vector3 &f);

    SIM_DataFilterByType myRelationFilter;
    WIRE_DynamicsEquation *myEquation;
    UT_PtrArray<const WIRE_LiveDetail *> myDetails;
    const wireVariableMap *myMap;
    wirePointData *myOutput;
};

void wireProcessSpringConstraints(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                                  const SIM_Time &time,
                                  const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                  const wireVariableMap &linearMap,
                                  const wireVariableMap &angularMap, wirePointData *forces,
                                  wirePointData *torques);

#endif
