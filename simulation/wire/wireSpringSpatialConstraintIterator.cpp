/*
 * Computes the stretch and damping force between two spatial anchors and passes it to apply() of
 * the base class.
 */
#include "wireSpringSpatialConstraintIterator.h"

#include "SIM_ConAnchorSpatial.h"
#include "SIM_ConRelSpring.h"

wireSpringSpatialConstraintIterator::wireSpringSpatialConstraintIterator()
    : wireSpringConstraintIterator(wireAnchorKind::Position)
{
}

wireSpringSpatialConstraintIterator::~wireSpringSpatialConstraintIterator() {}

void
wireSpringSpatialConstraintIterator::found(const SIM_Time &time, SIM_ConRel *rel, int object0,
                                           int point0, const SIM_ConAnchor *anchor0, int object1,
                                           int point1, const SIM_ConAnchor *anchor1)
{
    fpreal32 k = 0, c = 0;
    const SIM_ConRelSpring *spring = getSpring(rel, k, c);
    const SIM_ConAnchorSpatial *a0 = getSpatialAnchor(anchor0), *a1 = getSpatialAnchor(anchor1);
    if (!spring || !a0 || !a1)
        return;
    const fpreal32 rest = (fpreal32)spring->getOptions().getOptionF("restlength");
    const UT_Vector3 u0 = a0->getVelocity(time), u1 = a1->getVelocity(time);
    UT_Vector3 n = a1->getPosition(time) - a0->getPosition(time);
    // normalize() returns the length n had before, so n is now the unit direction from anchor 0 to
    // anchor 1.
    const fpreal32 L = n.normalize();
    const fpreal32 stretch = L - rest;
    // With k = 100, rest = 1 and L = 1.5 at equal velocities, F is 50 along n and pulls point0
    // toward the goal; L = 0.8 gives -20 and pushes it away. Damping acts on the whole velocity
    // difference, not just the part along n.
    const UT_Vector3 F = k * stretch * n + c * (u1 - u0);
    apply(rel, object0, point0, object1, point1, k, c, F, stretch);
}
