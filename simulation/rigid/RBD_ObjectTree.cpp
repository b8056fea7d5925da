/*
 * Empties the result before the subclass hook appends to it, and lets the trees read an object's
 * pose and radius without knowing its state; getCentre and getTransform need object.state to be
 * set.
 */
#include "RBD_ObjectTree.h"

#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_Options.h"
#include "UT_IntArray.h"

RBD_ObjectTree::~RBD_ObjectTree() = default;

void
RBD_ObjectTree::findOverlapIdx(const RBD_Object *object, UT_IntArray &result)
{
    result.entries(0);
    findOverlapIdxSubclass(object, result);
}

UT_Vector3
RBD_ObjectTree::getCentre(const RBD_Object &object)
{
    return object.state->cachedT() + object.state->cachedP();
}

fpreal32
RBD_ObjectTree::getRadius(const RBD_Object &object)
{
    return object.radius;
}

void
RBD_ObjectTree::getTransform(const RBD_Object &object, UT_DMatrix4 &xform)
{
    object.state->getTransform(xform);
}
