#ifndef SIM_OBJECTARRAY_H
#define SIM_OBJECTARRAY_H

// Objects sorted by object id, each once; never owns them.

#include "UT_PtrArraySorted.h"

class SIM_DataFilter;
class SIM_Object;

class SIM_ObjectArray : public UT_PtrArraySorted<SIM_Object *>
{
public:
    SIM_ObjectArray();
    ~SIM_ObjectArray() override;

    static int compareObjectId(SIM_Object *const *a, SIM_Object *const *b);

    SIM_Object *findObjectById(int id) const;
    int findPositionById(int id) const;
    // The sorted difference: drops the entries with the ids of other's.
    void removeObjects(const SIM_ObjectArray &other);
    // The entries the filter accepts (out is emptied first).
    void filter(const SIM_DataFilter &filter, SIM_ObjectArray &out) const;
    void filterConst(const SIM_DataFilter &filter, class SIM_ConstObjectArray &out) const;
    // Keeps only the entries whose ids other holds too.
    void keepOnly(const SIM_ObjectArray &other);
};

#endif
