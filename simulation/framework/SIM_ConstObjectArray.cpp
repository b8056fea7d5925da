#include "SIM_ConstObjectArray.h"

#include "SIM_DataFilter.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"

SIM_ConstObjectArray::SIM_ConstObjectArray()
    : UT_PtrArraySorted<const SIM_Object *>(compareConstObjectId)
{
}

SIM_ConstObjectArray::~SIM_ConstObjectArray() {}

SIM_ConstObjectArray &
SIM_ConstObjectArray::operator=(const SIM_ObjectArray &src)
{
    entries(0);
    for (unsigned i = 0; i < src.entries(); ++i)
        append(src(i));
    return *this;
}

int
SIM_ConstObjectArray::compareConstObjectId(const SIM_Object *const *a, const SIM_Object *const *b)
{
    return (int)((uint32)(*a)->getObjectId() - (uint32)(*b)->getObjectId());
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
    int lo = 0, hi = (int)entries() - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = (int)((uint32)id - (uint32)(*this)(mid)->getObjectId());
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void
SIM_ConstObjectArray::filterConst(const SIM_DataFilter &f, SIM_ConstObjectArray &out) const
{
    out.entries(0);
    for (unsigned i = 0; i < entries(); ++i)
        if (f.acceptData((*this)(i), (*this)(i)->getName()))
            out.append((*this)(i));
}
