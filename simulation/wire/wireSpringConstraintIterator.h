#ifndef WIRESPRINGCONSTRAINTITERATOR_H
#define WIRESPRINGCONSTRAINTITERATOR_H

// Spring constraints on wire points: damped springs toward a goal anchor
// or another wire point, added to the wire equation, and after the solve
// the force and stretch each one records.

#include "UT_Vector3.h"
#include "wireConstraintIterator.h"

class SIM_ConRelSpring;
class WIRE_DynamicsEquation;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

class wireSpringConstraintIterator : public wireConstraintIterator
{
public:
    // Walks the "SIM_ConRelSpring" relationships holding points by kind.
    explicit wireSpringConstraintIterator(wireAnchorKind kind);
    // Owns nothing the base does not.
    ~wireSpringConstraintIterator() override;

    // Adds every spring to the equation on the variables of map, and its force to output when
    // given.
    void updateEquations(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                         const SIM_Time &time,
                         const UT_PtrArray<const WIRE_LiveDetail *> &details,
                         const wireVariableMap &map, wirePointData *output);
    // Records on each relationship its force and distance.
    void updateState(const SIM_ObjectArray &objects, const SIM_Time &time,
                     const UT_PtrArray<const WIRE_LiveDetail *> &details);

protected:
    // The spring of rel with its strength k (N/m, N m/rad on orientations) and
    // damping c (N s/m, N m s/rad) from its options; null (k and c untouched)
    // when rel is no spring.
    static const SIM_ConRelSpring *getSpring(const SIM_ConRel *rel, fpreal32 &k, fpreal32 &c);
    // Equation mode: the spring of force f (N, or torque N m) between the two points'
    // variables (the goal's only when it is a wire point) and the output
    // records.  State mode: the force's length (N or N m) and the distance
    // (m or rad) recorded on rel.
    void apply(SIM_ConRel *rel, int object0, int point0, int object1, int point1, fpreal32 k,
               fpreal32 c, const UT_Vector3 &f, fpreal32 distance);

    // Equation mode: the equation and the variable map (null in state mode), and where the spring
    // forces go (null: nowhere).
    WIRE_DynamicsEquation *myEquation;
    const wireVariableMap *myMap;
    wirePointData *myOutput;
};

// Adds the linear springs (N) to the linear variables and the angular ones (N m) to the angular
// variables, with their forces and torques when the lists are given.
void wireProcessSpringConstraints(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                                  const SIM_Time &time,
                                  const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                  const wireVariableMap &linearMap,
                                  const wireVariableMap &angularMap, wirePointData *forces,
                                  wirePointData *torques);

#endif
