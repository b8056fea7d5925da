#ifndef SIM_OBJECTARRAY_H
#define SIM_OBJECTARRAY_H

// Objects sorted by object id, each once; never owns them.

#include "UT_PtrArraySorted.h"

class SIM_DataFilter;
class SIM_Object;

class SIM_ObjectArray : public UT_PtrArraySorted<SIM_Object *>
{
public:
    // An empty list of objects sorted by id (not owned).
    SIM_ObjectArray();
    ~SIM_ObjectArray() override;

    // The list's order: by object id.
    static int compareObjectId(SIM_Object *const *a, SIM_Object *const *b);

    // The object of the id and its position; null or -1 when not listed.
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
