#ifndef GEO_PRIMLIST_H
#define GEO_PRIMLIST_H

#include "GB_ElementList.h"
#include "GEO_PrimTypeCompat.h"
#include <cstddef>
#include <vector>

class GEO_Primitive;

// The primitives of a detail in number order.  head and next with a type
// mask walk only the primitives whose type id shares a bit with the mask.
class GEO_PrimList : public GB_ElementList
{
public:
    int entries() const { return int(myPrims.size()); }
    bool isEmpty() const { return myPrims.empty(); }
    GEO_Primitive *operator()(int i) const { return myPrims[size_t(i)]; }
    GEO_Primitive *entry(int i) const
    {
        return (i >= 0 && i < int(myPrims.size())) ? myPrims[size_t(i)] : nullptr;
    }
    GEO_Primitive *head(unsigned mask = GEOPRIMALL) const { return find(0, mask); }
    GEO_Primitive *next(const GEO_Primitive *prim, unsigned mask = GEOPRIMALL) const;
    GEO_Primitive *last() const { return myPrims.empty() ? nullptr : myPrims.back(); }

protected:
    int rawEntries() const override { return entries(); }
    GB_Element *rawEntry(int i) const override;

private:
    friend class GB_Detail;
    friend class GEO_Detail;
    GEO_Primitive *find(size_t from, unsigned mask) const;
    std::vector<GEO_Primitive *> myPrims;
};

#endif
