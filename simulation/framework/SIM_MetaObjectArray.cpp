/*
 * Supplies the two comparison functions for meta-object lists and the sorts that use them.
 */
#include "SIM_MetaObjectArray.h"

#include "SIM_MetaObject.h"

SIM_MetaObjectArray::SIM_MetaObjectArray() : UT_PtrArraySorted<SIM_MetaObject *>(compareId) {}

SIM_MetaObjectArray::~SIM_MetaObjectArray() {}

int
SIM_MetaObjectArray::compareId(SIM_MetaObject *const *a, SIM_MetaObject *const *b)
{
    return (*a)->getId() < (*b)->getId() ? -1 : ((*a)->getId() > (*b)->getId() ? 1 : 0);
}

int
SIM_MetaObjectArray::compareOrder(SIM_MetaObject *const *a, SIM_MetaObject *const *b)
{
    return (*a)->getOrder() < (*b)->getOrder() ? -1
                                               : ((*a)->getOrder() > (*b)->getOrder() ? 1 : 0);
}

void
SIM_MetaObjectArray::sortById()
{
    setCompare(compareId);
    sort();
}

void
SIM_MetaObjectArray::sortByOrder()
{
    setCompare(compareOrder);
    sort();
    // Only the comparator goes back to ids; the elements stay in solve order until the list is
    // sorted again.
    setCompare(compareId);
}
