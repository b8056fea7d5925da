#ifndef WIREHARDCONSTRAINTITERATOR_H
#define WIREHARDCONSTRAINTITERATOR_H

// Hard constraints on wire points: which points keep a variable, which
// share one, the correction that moves each held point onto its goal, and
// after the solve the force each constraint carries.

#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"
#include "UT_Vector3Array.h"
#include "WIRE_VariableMappingHelper.h"
#include "wireConstraintIterator.h"

class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

class wireHardConstraintIterator : public wireConstraintIterator
{
public:
    // Walks the "SIM_ConRelHard" relationships holding points by kind.
    explicit wireHardConstraintIterator(wireAnchorKind kind);
    // Owns nothing the base does not.
    ~wireHardConstraintIterator() override;

    // Building the map: records both anchors' states and joins a goal wire point's variable with
    // the point's. Recording state: the force (N; N m on orientations) the constraint carries,
    // from the summed forces and the masses of the pair.
    void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
               const SIM_ConAnchor *anchor0, int object1, int point1,
               const SIM_ConAnchor *anchor1) override;

    // Appends the anchor's goal state (6 or 7 floats) to the records.
    virtual void recordState(const SIM_Time &time, const SIM_ConAnchor *anchor) = 0;
    // Appends target minus own state.
    virtual void computeEnforcementDelta(UT_FloatArray &out, int own, int target) = 0;

    // Numbers the block's variables from count (left one past the last) into map: points held by a
    // goal lose theirs, joined points share one, points on no segment have none; corrections (when
    // given) get each held point's move onto its goal.
    void extractMap(const SIM_ObjectArray &objects, const SIM_Time &time,
                    const UT_PtrArray<const WIRE_LiveDetail *> &details, int &count,
                    wireVariableMap &map, wirePointData *corrections);
    // Records on each relationship the force (N, or N m) it carried, from forces summed per point,
    // and appends the forces to output when given.
    void updateState(const SIM_ObjectArray &objects, const SIM_Time &time,
                     const UT_PtrArray<const WIRE_LiveDetail *> &details,
                     const wirePointData &forces, wirePointData *output);

protected:
    // The points whose variables are joined, and each object's first point in the block's
    // numbering.
    WIRE_VariableMappingHelper myGroups;
    UT_IntArray myBases;
    // Per held point (object, point, first record) of each anchor with a wire point, and of each
    // held by a world goal; the anchors' recorded states.
    UT_IntArray myAnchored;
    UT_IntArray myWorldTargets;
    UT_FloatArray myRecords;
    // Per point of the block: the summed forces (N; N m on orientations), and where the constraint
    // forces go (null: nowhere).
    UT_Vector3Array mySums;
    wirePointData *myOutput;

private:
    void setDetails(const UT_PtrArray<const WIRE_LiveDetail *> &details);
};

// Numbers the linear and then the angular variables, with the corrections
// of the held points when lists are given.
void wireProcessHardConstraints(const SIM_ObjectArray &objects, const SIM_Time &time,
                                const UT_PtrArray<const WIRE_LiveDetail *> &details, int &count,
                                wireVariableMap &linearMap, wireVariableMap &angularMap,
                                wirePointData *linearCorrections,
                                wirePointData *angularCorrections);
// Moves the held points onto their goals (dt the substep length).
void wireEnforceHardConstraints(const UT_PtrArray<WIRE_LiveDetail *> &details, const SIM_Time &dt,
                                const wirePointData &linearCorrections,
                                const wirePointData &angularCorrections);

#endif
