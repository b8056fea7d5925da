/*
 * Keeps relationship pointers in strcmp order of their names and finds them by searching in that
 * order. The constructor gives the comparison to the sorted base class, and the lookup by name and
 * the search for a free name both go through findRelationshipPosByName. The filters instead visit
 * every entry in list order.
 */
#include "SIM_RelationshipArray.h"

#include "SIM_DataFilter.h"
#include "SIM_Relationship.h"
#include "sim_SortedSearch.h"

#include <cstring>

SIM_RelationshipArray::SIM_RelationshipArray()
    : UT_PtrArraySorted<SIM_Relationship *>(compareRelationshipNames)
{
}

SIM_RelationshipArray::~SIM_RelationshipArray() {}

int
SIM_RelationshipArray::compareRelationshipNames(SIM_Relationship *const *a,
                                                SIM_Relationship *const *b)
{
    return std::strcmp((*a)->getName().nonNullBuffer(), (*b)->getName().nonNullBuffer());
}

int
SIM_RelationshipArray::findRelationshipPosByName(const char *name) const
{
    // A null name is searched for as the empty string. The comparison below must order names as
    // compareRelationshipNames does, or the sorted search would miss entries.
    const char *key = name ? name : "";
    return simFindSorted(*this, [key](const SIM_Relationship *r) {
        return std::strcmp(key, r->getName().nonNullBuffer());
    });
}

SIM_Relationship *
SIM_RelationshipArray::findRelationshipByName(const char *name) const
{
    int i = findRelationshipPosByName(name);
    return i >= 0 ? (*this)(i) : nullptr;
}

void
SIM_RelationshipArray::forceUniqueRelationshipName(UT_String &name) const
{
    // The name gets its own buffer before it is changed. If "rel1" and "rel2" are taken, "rel1"
    // becomes "rel2" and then "rel3", where the loop stops.
    name.harden();
    while (findRelationshipByName(name))
        name.incrementNumberedName();
}

void
SIM_RelationshipArray::filter(const SIM_DataFilter &f, SIM_DataArray &out) const
{
    for (unsigned i = 0; i < entries(); ++i)
    {
        SIM_Relationship *r = (*this)(i);
        const SIM_Data *type = r->getConstRelationshipTypeData();
        // The filter judges the type data, under the relationship's name, but the relationship
        // itself is appended; one without type data is skipped.
        if (type && f.acceptData(type, r->getName()))
            out.append(r);
    }
}

void
SIM_RelationshipArray::filterConst(const SIM_DataFilter &f, SIM_ConstDataArray &out) const
{
    for (unsigned i = 0; i < entries(); ++i)
    {
        const SIM_Relationship *r = (*this)(i);
        const SIM_Data *type = r->getConstRelationshipTypeData();
        if (type && f.acceptData(type, r->getName()))
            out.append(r);
    }
}
