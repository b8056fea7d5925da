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
    SIM_ConstObjectArray();
    ~SIM_ConstObjectArray() override;

    SIM_ConstObjectArray &operator=(const SIM_ObjectArray &src);

    static int compareConstObjectId(const SIM_Object *const *a, const SIM_Object *const *b);

    const SIM_Object *findObjectById(int id) const;
    int findPositionById(int id) const;
    void filterConst(const SIM_DataFilter &filter, SIM_ConstObjectArray &out) const;
};

#endif
