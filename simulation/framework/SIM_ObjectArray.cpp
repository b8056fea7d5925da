/*
 * Keeps objects in object id order and runs set operations on that order. The constructor gives
 * the id comparison to the sorted base array, while lookups and filters go through shared helpers.
 * The two merge methods walk this list and another side by side, so both must still be in id order
 * when they are called.
 */
#include "SIM_ObjectArray.h"

#include "SIM_ConstObjectArray.h"
#include "SIM_DataFilter.h"
#include "SIM_Object.h"
#include "sim_SortedSearch.h"

SIM_ObjectArray::SIM_ObjectArray() : UT_PtrArraySorted<SIM_Object *>(compareObjectId) {}

SIM_ObjectArray::~SIM_ObjectArray() {}

int
SIM_ObjectArray::compareObjectId(SIM_Object *const *a, SIM_Object *const *b)
{
    return simIdDifference((*a)->getObjectId(), (*b)->getObjectId());
}

SIM_Object *
SIM_ObjectArray::findObjectById(int id) const
{
    int i = simFindObjectPosition(*this, id);
    return i >= 0 ? (*this)(i) : nullptr;
}

int
SIM_ObjectArray::findPositionById(int id) const
{
    return simFindObjectPosition(*this, id);
}

void
SIM_ObjectArray::removeObjects(const SIM_ObjectArray &other)
{
    if (other.entries() == 0)
        return;
    // Ids 1, 3, 5 less 3, 4: 1 is passed, 3 is cleared, 4 is skipped as smaller than 5, and 1, 5
    // remain.
    unsigned i = 0, j = 0;
    bool cleared = false;
    while (i < entries() && j < other.entries())
    {
        SIM_Object *a = (*this)(i);
        SIM_Object *b = other(j);
        int c = compareObjectId(&a, &b);
        if (c < 0)
            ++i;
        else if (c > 0)
            ++j;
        else
        {
            (*this)(i) = nullptr;
            cleared = true;
            ++i;
            ++j;
        }
    }
    // Cleared slots are squeezed out once, after the walk, so the indices stay valid during it.
    if (cleared)
        removeZeros();
}

void
SIM_ObjectArray::keepOnly(const SIM_ObjectArray &other)
{
    unsigned i = 0, j = 0;
    bool cleared = false;
    while (i < entries())
    {
        SIM_Object *a = (*this)(i);
        // Once other has run out, nothing further can match, so an empty other empties this list.
        if (j >= other.entries())
        {
            (*this)(i++) = nullptr;
            cleared = true;
            continue;
        }
        SIM_Object *b = other(j);
        int c = compareObjectId(&a, &b);
        if (c < 0)
        {
            (*this)(i++) = nullptr;
            cleared = true;
        }
        else if (c > 0)
            ++j;
        else
        {
            ++i;
            ++j;
        }
    }
    if (cleared)
        removeZeros();
}

void
SIM_ObjectArray::filter(const SIM_DataFilter &f, SIM_ObjectArray &out) const
{
    simFilterObjects(*this, f, out);
}

void
SIM_ObjectArray::filterConst(const SIM_DataFilter &f, SIM_ConstObjectArray &out) const
{
    simFilterObjects(*this, f, out);
}
