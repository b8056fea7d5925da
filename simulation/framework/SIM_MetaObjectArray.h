#ifndef SIM_METAOBJECTARRAY_H
#define SIM_METAOBJECTARRAY_H

// Meta-objects kept in id order; sortByOrder re-sorts by solve order.

#include "UT_PtrArraySorted.h"

class SIM_MetaObject;

class SIM_MetaObjectArray : public UT_PtrArraySorted<SIM_MetaObject *>
{
public:
    // An empty list of meta-objects (not owned).
    SIM_MetaObjectArray();
    ~SIM_MetaObjectArray() override;

    // Orders by id and by solve order, and sorts the list so.
    static int compareId(SIM_MetaObject *const *a, SIM_MetaObject *const *b);
    static int compareOrder(SIM_MetaObject *const *a, SIM_MetaObject *const *b);
    void sortById();
    void sortByOrder();
};

#endif
