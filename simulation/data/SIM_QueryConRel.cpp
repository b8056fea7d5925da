/*
 * Answers queries about a constraint relationship's state through a static table that describes
 * the record and its fields. The methods about names, counts and types only consult that table;
 * getFieldRawSubclass reads the values from the relationship at the time of the call.
 */
#include "SIM_QueryConRel.h"

#include "SIM_ConRel.h"
#include "UT_OptionEntryImpl.h"
#include "sim_QueryTable.h"

#include <cstring>

namespace
{
// Runs parallel to theFieldTypes and to the count 3 in theRecords. A new field needs an entry in
// each and a branch in getFieldRawSubclass.
const char *const theFieldNames[] = {"force", "distance", "errorcode"};
const UT_OptionType theFieldTypes[] = {UT_OPTION_FPREAL, UT_OPTION_FPREAL, UT_OPTION_INT};
const sim_QueryTable::Record theRecords[] = {{"State", 3, theFieldNames, theFieldTypes}};
const sim_QueryTable theTable(theRecords);
} // namespace

SIM_QueryConRel::SIM_QueryConRel(const SIM_ConRel *conrel) : SIM_Query(conrel), myConRel(conrel)
{
}

SIM_QueryConRel::~SIM_QueryConRel() {}

int SIM_QueryConRel::getNumRecordTypesSubclass() const { return theTable.getNumRecordTypes(); }

const char *
SIM_QueryConRel::getRecordTypeNameSubclass(int index) const
{
    return theTable.getRecordTypeName(index);
}

int
SIM_QueryConRel::getNumRecordsSubclass(const char *recordtype) const
{
    // The table has one entry, so index 0 means "State"; other names have no records.
    return theTable.find(recordtype) == 0 ? 1 : 0;
}

int
SIM_QueryConRel::getNumFieldsSubclass(const char *recordtype) const
{
    return theTable.getNumFields(recordtype);
}

const char *
SIM_QueryConRel::getFieldNameSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldName(recordtype, field);
}

UT_OptionType
SIM_QueryConRel::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldType(recordtype, field);
}

bool
SIM_QueryConRel::getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                                     UT_OptionEntry *&result) const
{
    // On a false return, result is left untouched.
    if (theTable.find(recordtype) != 0 || recordnum != 0 || !fieldname || !myConRel)
        return false;
    // The entry is newly allocated and not kept here, so it passes to the caller.
    if (std::strcmp(fieldname, "force") == 0)
        result = new UT_OptionFpreal(myConRel->getStateForce());
    else if (std::strcmp(fieldname, "distance") == 0)
        result = new UT_OptionFpreal(myConRel->getStateDistance());
    else if (std::strcmp(fieldname, "errorcode") == 0)
        result = new UT_OptionInt(myConRel->getStateErrorCode());
    else
        return false;
    return true;
}
