#ifndef SIM_CONSTOBJECTARRAY_H
#define SIM_CONSTOBJECTARRAY_H

// Const objects sorted by object id, each once.

#include "UT_PtrArraySorted.h"

class SIM_DataFilter;
class SIM_Object;
class SIM_ObjectArray;

class SIM_ConstObjectArray : public UT_PtrArraySorted<const SIM_Object *>
{
public:
    // An empty list of objects sorted by id; assigning a writable list copies its entries.
    SIM_ConstObjectArray();
    ~SIM_ConstObjectArray() override;

    // Takes the entries of a writable list.
    SIM_ConstObjectArray &operator=(const SIM_ObjectArray &src);

    // The order of the list: by object id.
    static int compareConstObjectId(const SIM_Object *const *a, const SIM_Object *const *b);

    // The object of the id and its position; null or -1 when not listed.
    const SIM_Object *findObjectById(int id) const;
    int findPositionById(int id) const;
    // Appends the objects the filter accepts.
    void filterConst(const SIM_DataFilter &filter, SIM_ConstObjectArray &out) const;
};

#endif
