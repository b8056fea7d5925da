/*
 * Stores the ids alone, in order of addition, and answers a query without looking at its object.
 */
#include "RBD_ObjectTreeNone.h"

RBD_ObjectTreeNone::RBD_ObjectTreeNone() = default;
RBD_ObjectTreeNone::~RBD_ObjectTreeNone() = default;

void
RBD_ObjectTreeNone::appendObjectSubclass(RBD_Object *, int id)
{
    myIds.append(id);
}

void
RBD_ObjectTreeNone::findOverlapIdxSubclass(const RBD_Object *, UT_IntArray &result)
{
    result = myIds;
}
