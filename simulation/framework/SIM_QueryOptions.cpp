/*
 * Presents an option set through SIM_Query's hooks as a single record whose fields are the
 * options. The hooks test the record type with isOptions before asking the set, so a null or
 * unknown type gets an empty answer. The set is a borrowed pointer and is read afresh on each
 * call.
 */
#include "SIM_QueryOptions.h"

#include "SIM_Options.h"
#include "UT_OptionEntry.h"

#include <cstring>

namespace
{
bool
isOptions(const char *recordtype)
{
    return recordtype && std::strcmp(recordtype, "Options") == 0;
}
} // namespace

SIM_QueryOptions::SIM_QueryOptions(const SIM_Data *owner, const SIM_Options *options)
    : SIM_Query(owner), myOptions(options)
{
}

SIM_QueryOptions::~SIM_QueryOptions() {}

int SIM_QueryOptions::getNumRecordTypesSubclass() const { return 1; }

const char *
SIM_QueryOptions::getRecordTypeNameSubclass(int index) const
{
    return index == 0 ? "Options" : nullptr;
}

int
SIM_QueryOptions::getNumRecordsSubclass(const char *recordtype) const
{
    return isOptions(recordtype) ? 1 : 0;
}

int
SIM_QueryOptions::getNumFieldsSubclass(const char *recordtype) const
{
    // A null option set has no fields, so the type check and the pointer check share one fallback.
    return isOptions(recordtype) && myOptions ? myOptions->getNumOptions() : 0;
}

const char *
SIM_QueryOptions::getFieldNameSubclass(const char *recordtype, int field) const
{
    return isOptions(recordtype) && myOptions ? myOptions->getOptionName(field) : nullptr;
}

UT_OptionType
SIM_QueryOptions::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return isOptions(recordtype) && myOptions ? myOptions->getOptionType(field)
                                              : UT_OPTION_INVALID;
}

bool
SIM_QueryOptions::getFieldRawSubclass(const char *recordtype, int recordnum,
                                      const char *fieldname, UT_OptionEntry *&result) const
{
    if (!isOptions(recordtype) || recordnum != 0 || !myOptions || !fieldname)
        return false;
    const UT_OptionEntry *e = myOptions->getOptionEntry(fieldname);
    if (!e)
        return false;
    // The caller gets a clone, so the set's own entry stays with the set; result is left untouched
    // when false is returned.
    result = e->clone();
    return true;
}
