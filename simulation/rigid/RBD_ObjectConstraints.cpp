// The constraint set-up of a rigid-body record for one substep: pins to
// objects solved together, and world constraints that block directions
// and move the pivot to the pin centre.

#include "RBD_Object.h"

#include "RBD_Solver.h"
#include "RBD_State.h"
#include "SIM_ConAnchorRotational.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_ConRel.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Object.h"
#include "rbd_anchorTime.h"

#include <limits>

// Sorts the hard constraints of an object into two kinds and prepares the body for them. A pin to
// a record solved in the same call goes into the pin lists, which the impulse model walks; other
// hard constraints become projections onto blocked directions, and their mean pin point becomes
// the pivot. The old pivot and tensor are stashed for removeConstraints, which has to run before
// the next build: the pin lists are appended to and the radius is enlarged in place.
void
RBD_Object::buildConstraints(const RBD_Solver *solver, const SIM_Time &time,
                             const SIM_Time &endTime)
{
    hasConstrainedDOF = false;
    UT_Matrix3 ml(1.0f), ma(1.0f);
    UT_Vector3Array world;

    SIM_DataFilterByType anchors("SIM_ConAnchor");
    SIM_ConstraintIterator it(*object, nullptr, &anchors, &anchors, rbdConstraintTime(*state));
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        SIM_ConRel *rel = it.getConRel();
        const SIM_ConAnchorSpatial *cur = static_cast<const SIM_ConAnchorSpatial *>(
            SIM_Data::castConstPointerToType(it.getCurrentAnchor(), "SIM_ConAnchorSpatial"));
        const SIM_ConAnchorSpatial *goal = static_cast<const SIM_ConAnchorSpatial *>(
            SIM_Data::castConstPointerToType(it.getGoalAnchor(), "SIM_ConAnchorSpatial"));
        if (!cur || !goal)
            continue;
        rel->setStateErrorCode(0);
        const UT_Vector3 pcur = cur->getPosition(endTime);
        const bool hard = SIM_Data::castConstPointerToType(rel, "SIM_ConRelHard") != nullptr;
        SIM_Object *other = const_cast<SIM_Object *>(goal->getReferencedObject(endTime));
        RBD_Object *o = other ? solver->convertToRBDObject(other) : nullptr;
        // A partner being solved can move in response, so the pin must not block world directions.
        // The points are kept in each body's own space so that they follow the bodies as they
        // move.
        if (o && other->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVING)
        {
            if (hard)
            {
                pinObjects.append(o);
                pinLocalPositions.append(state->worldToSelf(pcur));
                pinOtherLocalPositions.append(o->state->worldToSelf(goal->getPosition(endTime)));
            }
            continue;
        }
        if (hard)
        {
            hasConstrainedDOF = true;
            world.append(pcur);
            UT_Matrix3 f;
            goal->getUnconDOFFilter(f, rbdAnchorTime(goal, time));
            // The filters multiply up, so a direction stays free only while each constraint leaves
            // it free. A filter of zero makes ml zero, and the blocked projection below becomes
            // the identity.
            ml = ml * f;
        }
    }

    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorRotational *cur = static_cast<const SIM_ConAnchorRotational *>(
            SIM_Data::castConstPointerToType(it.getCurrentAnchor(), "SIM_ConAnchorRotational"));
        const SIM_ConAnchorRotational *goal = static_cast<const SIM_ConAnchorRotational *>(
            SIM_Data::castConstPointerToType(it.getGoalAnchor(), "SIM_ConAnchorRotational"));
        if (!cur || !goal)
            continue;
        SIM_ConRel *rel = it.getConRel();
        rel->setStateErrorCode(0);
        if (SIM_Data::castConstPointerToType(rel, "SIM_ConRelHard"))
        {
            hasConstrainedDOF = true;
            UT_Matrix3 f;
            goal->getUnconDOFFilter(f, rbdAnchorTime(goal, time));
            ma = ma * f;
        }
    }
    // The projections keep their old values here, so readers must test hasConstrainedDOF before
    // using them.
    if (!hasConstrainedDOF)
        return;

    SIM_Options &opt = state->getOptions();
    const UT_Vector3 t = opt.getOptionV3("t");
    const UT_Vector3 p = opt.getOptionV3("p");
    UT_Vector3 centre = t + p;
    const unsigned n = world.entries();
    // Rotational constraints add no pin point; with those alone the centre stays at t + p and the
    // pivot shift is zero.
    if (n)
    {
        centre = UT_Vector3(0, 0, 0);
        for (unsigned i = 0; i < n; ++i)
            centre += world(i);
        centre /= (fpreal32)n;
    }
    // Three or more pins block all rotation. Two leave only the turn about the line through them:
    // pins at (0,0,0) and (2,0,0) give d = (1,0,0), and dd keeps just the x component. Two
    // coincident pins define no axis and add no limit.
    if (n >= 3)
        ma.zero();
    else if (n == 2)
    {
        UT_Vector3 d = world(1) - world(0);
        if (d != UT_Vector3(0, 0, 0))
        {
            d.normalize();
            UT_Matrix3 dd;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    dd(r, c) = d(r) * d(c);
            ma = ma * dd;
        }
    }

    // Both values must be saved before changePivot alters them. With identity orientation, t = p =
    // 0 and a pin centre at (0,1,0), pivotShift is (0,-1,0) and the new pivot is (0,1,0).
    stashedPivot = p;
    stashedInertialTensor = opt.getOptionM3("itensor");
    UT_Quaternion inv = opt.getOptionQ("orient");
    inv.conjugate();
    pivotShift = inv.rotate(t + p - centre);
    constrainedLinearDOF = UT_Matrix3(1.0f) - ml;
    constrainedAngularDOF = UT_Matrix3(1.0f) - ma;
    state->changePivot(p - pivotShift, true, true);
    // The radius grows to enclose the body about the moved pivot.  The box
    // is in the object's own space, which the pivot change leaves as it
    // is, so the box stays.
    radius += pivotShift.length();
}

void
RBD_Object::removeConstraints()
{
    if (hasConstrainedDOF)
    {
        // The saved tensor and pivot are written back as they were, instead of being worked out by
        // a reverse shift.
        state->getOptions().setOptionM3("itensor", stashedInertialTensor);
        state->changePivot(stashedPivot, false, true);
        radius -= pivotShift.length();
        hasConstrainedDOF = false;
    }
    // Pins between solved objects do not set hasConstrainedDOF, so the lists are emptied in either
    // case.
    pinObjects.entries(0);
    pinLocalPositions.entries(0);
    pinOtherLocalPositions.entries(0);
}
