/*
 * Keeps const object pointers in order of object id by handing its comparison to the sorted base
 * class, and finds or filters them through shared search helpers.
 */
#include "SIM_ConstObjectArray.h"

#include "SIM_DataFilter.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "sim_SortedSearch.h"

SIM_ConstObjectArray::SIM_ConstObjectArray()
    : UT_PtrArraySorted<const SIM_Object *>(compareConstObjectId)
{
}

SIM_ConstObjectArray::~SIM_ConstObjectArray() {}

SIM_ConstObjectArray &
SIM_ConstObjectArray::operator=(const SIM_ObjectArray &src)
{
    // The list is emptied first; otherwise entries from before the assignment would stay among the
    // copied ones.
    entries(0);
    for (unsigned i = 0; i < src.entries(); ++i)
        append(src(i));
    return *this;
}

int
SIM_ConstObjectArray::compareConstObjectId(const SIM_Object *const *a, const SIM_Object *const *b)
{
    return simIdDifference((*a)->getObjectId(), (*b)->getObjectId());
}

const SIM_Object *
SIM_ConstObjectArray::findObjectById(int id) const
{
    int i = findPositionById(id);
    return i >= 0 ? (*this)(i) : nullptr;
}

int
SIM_ConstObjectArray::findPositionById(int id) const
{
    return simFindObjectPosition(*this, id);
}

void
SIM_ConstObjectArray::filterConst(const SIM_DataFilter &f, SIM_ConstObjectArray &out) const
{
    simFilterObjects(*this, f, out);
}
