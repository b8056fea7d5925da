/*
 * Closes a substep by recording constraint state and adding forces to the display attributes.
 * wireUpdateConstraints() sums the loads on the points, lets the hard iterators and then the
 * spring iterators write their state, and runs the state transitions last. The two visualisation
 * functions send each list of point records through display() or displayTail() to addTo(), which
 * accumulates into an attribute of the live detail.
 */
#include "wireUpdateConstraints.h"

#include "SIM_ConstraintIterator.h"
#include "SIM_ObjectArray.h"
#include "UT_FloatArray.h"
#include "UT_Vector3.h"
#include "WIRE_LiveDetail.h"
#include "wireHardOrientationConstraintIterator.h"
#include "wireHardSpatialConstraintIterator.h"
#include "wirePointData.h"
#include "wireSpringOrientationConstraintIterator.h"
#include "wireSpringSpatialConstraintIterator.h"

namespace
{
// Feeds every record of list into out through add(), so several lists can be combined while the
// sources stay unchanged.
void
gather(wirePointData &out, const wirePointData &list)
{
    for (int i = 0; i < list.entries(); ++i)
    {
        int o, p;
        UT_Vector3 v;
        list.get(i, o, p, v);
        out.add(o, p, v);
    }
}

// Adds a world-space vector to the attribute (geometry space) of a point.
void
addTo(const WIRE_LiveDetail &d, int offset, int point, const UT_Vector3 &v)
{
    // A negative offset means the detail lacks this attribute, so there is nothing to write.
    if (offset < 0)
        return;
    // The stored value is taken to world space, where v can be added to it, and the sum is taken
    // back. Since this adds and does not overwrite, several lists can share one attribute, but a
    // repeated call with the same list counts it twice.
    d.setVector(offset, point, d.toObject(d.toWorld(d.getVector(offset, point)) + v));
}

// Adds each record's vector to the attribute chosen by the member function pointer. The offset is
// asked of each detail in turn, as it may differ between objects.
void
display(const UT_PtrArray<WIRE_LiveDetail *> &details, const wirePointData &list,
        int (WIRE_LiveDetail::*offset)() const)
{
    for (int i = 0; i < list.entries(); ++i)
    {
        int o, p;
        UT_Vector3 v;
        list.get(i, o, p, v);
        // The record's object number indexes details directly, so the array must be in the same
        // object order as the lists.
        const WIRE_LiveDetail &d = *details(unsigned(o));
        addTo(d, (d.*offset)(), p, v);
    }
}

// The records' values first .. first + 2 (the velocity differences of the
// hard-constraint corrections).
void
displayTail(const UT_PtrArray<WIRE_LiveDetail *> &details, const wirePointData &list, int first,
            int (WIRE_LiveDetail::*offset)() const)
{
    for (int i = 0; i < list.entries(); ++i)
    {
        int o, p;
        UT_FloatArray values;
        list.get(i, o, p, values);
        // Records too short to hold the three values are skipped: with first = 4 the values 4, 5
        // and 6 are read, so a record needs at least 7.
        if ((int)values.entries() < first + 3)
            continue;
        const WIRE_LiveDetail &d = *details(unsigned(o));
        addTo(d, (d.*offset)(), p,
              UT_Vector3(values(unsigned(first)), values(unsigned(first + 1)),
                         values(unsigned(first + 2))));
    }
}
} // namespace

void
wireUpdateConstraints(const SIM_ObjectArray &objects,
                      UT_PtrArray<const WIRE_LiveDetail *> details, const SIM_Time &time,
                      const wirePointData &internalForces, const wirePointData &internalTorques,
                      const wirePointData &appliedForces, const wirePointData &appliedTorques,
                      const wirePointData &impacts, wirePointData &springForces,
                      wirePointData &springTorques)
{
    // The total load on each point other than from constraints. Impacts enter the forces only;
    // there is no matching torque list.
    wirePointData forceSum, torqueSum;
    gather(forceSum, internalForces);
    gather(forceSum, appliedForces);
    gather(forceSum, impacts);
    gather(torqueSum, internalTorques);
    gather(torqueSum, appliedTorques);
    wireHardSpatialConstraintIterator hardSpatial;
    // The sums must be complete before this call, which takes them as input and adds the
    // constraint forces to the caller's spring list.
    hardSpatial.updateState(objects, time, details, forceSum, &springForces);
    wireHardOrientationConstraintIterator hardOrientation;
    hardOrientation.updateState(objects, time, details, torqueSum, &springTorques);
    wireSpringSpatialConstraintIterator springSpatial;
    springSpatial.updateState(objects, time, details);
    wireSpringOrientationConstraintIterator springOrientation;
    springOrientation.updateState(objects, time, details);
    // Transitions come after all four walks, so the force and distance on the relationships are
    // already those of this substep.
    for (unsigned i = 0; i < objects.entries(); ++i)
        SIM_ConstraintIterator::makeStateTransitions(*objects(i), time);
}

void
wireUpdateInternalForceVisualisation(const UT_PtrArray<WIRE_LiveDetail *> &details,
                                     const wireVariableMap &, const wireVariableMap &,
                                     const wirePointData &internalForces,
                                     const wirePointData &internalTorques)
{
    display(details, internalForces, &WIRE_LiveDetail::getFInternalOffset);
    display(details, internalTorques, &WIRE_LiveDetail::getTInternalOffset);
}

void
wireUpdateExternalForceVisualisation(const UT_PtrArray<WIRE_LiveDetail *> &details,
                                     const wireVariableMap &, const wireVariableMap &,
                                     const wirePointData &hardForces,
                                     const wirePointData &hardTorques,
                                     const wirePointData &springForces,
                                     const wirePointData &springTorques,
                                     const wirePointData &appliedForces,
                                     const wirePointData &appliedTorques,
                                     const wirePointData &impacts)
{
    // The vector starts at value 3 in the force records but at value 4 in the torque records.
    displayTail(details, hardForces, 3, &WIRE_LiveDetail::getFConstraintOffset);
    displayTail(details, hardTorques, 4, &WIRE_LiveDetail::getTConstraintOffset);
    // Spring forces go to the same attribute as the hard constraint forces above, so it ends up
    // holding their sum.
    display(details, springForces, &WIRE_LiveDetail::getFConstraintOffset);
    display(details, springTorques, &WIRE_LiveDetail::getTConstraintOffset);
    display(details, appliedForces, &WIRE_LiveDetail::getFExternalLiveOffset);
    display(details, appliedTorques, &WIRE_LiveDetail::getTExternalLiveOffset);
    display(details, impacts, &WIRE_LiveDetail::getFCollisionOffset);
}
