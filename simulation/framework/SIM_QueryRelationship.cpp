/*
 * Answers queries about a relationship from two sources: a static table gives the record types,
 * field names and field types, while the relationship itself gives the record counts and values.
 * The table index of a record type links the two, since both counting and reading values branch on
 * what theTable.find returns. Values are handed out in newly allocated option entries.
 */
#include "SIM_QueryRelationship.h"

#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "UT_OptionEntryImpl.h"
#include "sim_QueryTable.h"

#include <cstring>

namespace
{
const char *const theOptionNames[] = {"name", "numgroup", "numaff"};
const UT_OptionType theOptionTypes[] = {UT_OPTION_STRING, UT_OPTION_INT, UT_OPTION_INT};
const char *const theFieldNames[] = {"objname", "objid"};
const UT_OptionType theFieldTypes[] = {UT_OPTION_STRING, UT_OPTION_INT};
// The order of the rows matters: 0, 1 and 2 are the indices that getNumRecordsSubclass and
// getFieldRawSubclass test for. Each count must equal the length of the two arrays beside it.
const sim_QueryTable::Record theRecords[] = {
    {"Options", 3, theOptionNames, theOptionTypes},
    {"ObjInGroup", 2, theFieldNames, theFieldTypes},
    {"ObjInAffectors", 2, theFieldNames, theFieldTypes}};
const sim_QueryTable theTable(theRecords);
} // namespace

SIM_QueryRelationship::SIM_QueryRelationship(const SIM_Relationship *relationship)
    : SIM_Query(relationship), myRelationship(relationship)
{
}

SIM_QueryRelationship::~SIM_QueryRelationship() {}

int
SIM_QueryRelationship::getNumRecordTypesSubclass() const
{
    return theTable.getNumRecordTypes();
}

const char *
SIM_QueryRelationship::getRecordTypeNameSubclass(int index) const
{
    return theTable.getRecordTypeName(index);
}

int
SIM_QueryRelationship::getNumRecordsSubclass(const char *recordtype) const
{
    // With three group members and one affector this answers 1 for "Options", 3 for "ObjInGroup"
    // and 1 for "ObjInAffectors"; an unknown type falls to the default.
    switch (theTable.find(recordtype))
    {
    case 0: return 1;
    case 1: return myRelationship ? myRelationship->getGroupEntries() : 0;
    case 2: return myRelationship ? myRelationship->getAffGroupEntries() : 0;
    default: return 0;
    }
}

int
SIM_QueryRelationship::getNumFieldsSubclass(const char *recordtype) const
{
    return theTable.getNumFields(recordtype);
}

const char *
SIM_QueryRelationship::getFieldNameSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldName(recordtype, field);
}

UT_OptionType
SIM_QueryRelationship::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldType(recordtype, field);
}

bool
SIM_QueryRelationship::getFieldRawSubclass(const char *recordtype, int recordnum,
                                           const char *fieldname, UT_OptionEntry *&result) const
{
    const int r = theTable.find(recordtype);
    if (!myRelationship || !fieldname || r < 0)
        return false;
    if (r == 0)
    {
        if (recordnum != 0)
            return false;
        if (std::strcmp(fieldname, "name") == 0)
            result = new UT_OptionString(myRelationship->getName().nonNullBuffer());
        else if (std::strcmp(fieldname, "numgroup") == 0)
            result = new UT_OptionInt(myRelationship->getGroupEntries());
        else if (std::strcmp(fieldname, "numaff") == 0)
            result = new UT_OptionInt(myRelationship->getAffGroupEntries());
        else
            return false;
        return true;
    }
    // The group accessors need an index in range, so the record number is checked first: with
    // three members, 0 to 2 pass and 3 is refused.
    if (recordnum < 0 || recordnum >= getNumRecordsSubclass(recordtype))
        return false;
    // Past this point r can only be 1 or 2, as 0 has returned above and negative values were
    // refused.
    const SIM_Object *obj = r == 1 ? myRelationship->getGroupObject(recordnum)
                                   : myRelationship->getAffGroupObject(recordnum);
    if (!obj)
        return false;
    if (std::strcmp(fieldname, "objname") == 0)
        result = new UT_OptionString(obj->getName().nonNullBuffer());
    else if (std::strcmp(fieldname, "objid") == 0)
        result = new UT_OptionInt(obj->getObjectId());
    else
        return false;
    return true;
}
