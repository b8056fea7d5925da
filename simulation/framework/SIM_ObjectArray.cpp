#include "SIM_ObjectArray.h"

#include "SIM_ConstObjectArray.h"
#include "SIM_DataFilter.h"
#include "SIM_Object.h"

namespace
{
int
idDifference(int a, int b)
{
    return (int)((uint32)a - (uint32)b);
}

template <typename ARRAY>
int
findPosition(const ARRAY &array, int id)
{
    int lo = 0, hi = (int)array.entries() - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = idDifference(id, array(mid)->getObjectId());
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}
} // namespace

SIM_ObjectArray::SIM_ObjectArray() : UT_PtrArraySorted<SIM_Object *>(compareObjectId) {}

SIM_ObjectArray::~SIM_ObjectArray() {}

int
SIM_ObjectArray::compareObjectId(SIM_Object *const *a, SIM_Object *const *b)
{
    return idDifference((*a)->getObjectId(), (*b)->getObjectId());
}

SIM_Object *
SIM_ObjectArray::findObjectById(int id) const
{
    int i = findPosition(*this, id);
    return i >= 0 ? (*this)(i) : nullptr;
}

int
SIM_ObjectArray::findPositionById(int id) const
{
    return findPosition(*this, id);
}

void
SIM_ObjectArray::removeObjects(const SIM_ObjectArray &other)
{
    if (other.entries() == 0)
        return;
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
    out.entries(0);
    for (unsigned i = 0; i < entries(); ++i)
        if (f.acceptData((*this)(i), (*this)(i)->getName()))
            out.append((*this)(i));
}

void
SIM_ObjectArray::filterConst(const SIM_DataFilter &f, SIM_ConstObjectArray &out) const
{
    out.entries(0);
    for (unsigned i = 0; i < entries(); ++i)
        if (f.acceptData((*this)(i), (*this)(i)->getName()))
            out.append((*this)(i));
}
