#include "GEO_PrimList.h"

#include "GEO_Primitive.h"

// Walks the primitive array by index and tests type ids against a bit mask; next resumes one past
// the given primitive's number, so numbers must equal array positions.
GEO_Primitive *
GEO_PrimList::find(size_t from, unsigned mask) const
{
    for (size_t i = from; i < myPrims.size(); ++i)
        if (myPrims[i]->getPrimitiveId() & mask)
            return myPrims[i];
    return nullptr;
}

GEO_Primitive *
GEO_PrimList::next(const GEO_Primitive *prim, unsigned mask) const
{
    return find(size_t(prim->getNum()) + 1, mask);
}

GB_Element *
GEO_PrimList::rawEntry(int i) const
{
    return myPrims[size_t(i)];
}
