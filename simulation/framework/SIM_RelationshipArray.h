#ifndef SIM_RELATIONSHIPARRAY_H
#define SIM_RELATIONSHIPARRAY_H

// Relationships sorted by name; never owns them.

#include "SIM_Data.h"
#include "UT_PtrArraySorted.h"

class SIM_DataFilter;
class SIM_Relationship;
class UT_String;

class SIM_RelationshipArray : public UT_PtrArraySorted<SIM_Relationship *>
{
public:
    // An empty list of relationships sorted by name (not owned).
    SIM_RelationshipArray();
    ~SIM_RelationshipArray() override;

    // The list's order: by name.
    static int compareRelationshipNames(SIM_Relationship *const *a, SIM_Relationship *const *b);

    // The relationship of the name and its position; null or -1 when not listed.
    SIM_Relationship *findRelationshipByName(const char *name) const;
    int findRelationshipPosByName(const char *name) const;
    // Changes the name until no relationship here has it.
    void forceUniqueRelationshipName(UT_String &name) const;
    // Appends the relationships whose type data the filter accepts.
    void filter(const SIM_DataFilter &filter, SIM_DataArray &out) const;
    void filterConst(const SIM_DataFilter &filter, SIM_ConstDataArray &out) const;
};

#endif
