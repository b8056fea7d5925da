/*
 * Presents two queries as one by forwarding each hook to a part. Questions about a named record
 * type go through pick(), while the list of types is simply the first part's followed by the
 * second's. The parts' protected hooks can be called directly because SIM_Query names this class a
 * friend.
 */
#include "SIM_QueryCombine.h"

SIM_QueryCombine::SIM_QueryCombine(SIM_Query *first, SIM_Query *second)
    : SIM_Query(), myFirst(first), mySecond(second)
{
}

SIM_QueryCombine::~SIM_QueryCombine()
{
    // Both parts must be separate heap objects that nobody else deletes; either may be null.
    delete myFirst;
    delete mySecond;
}

const SIM_Query *
SIM_QueryCombine::pick(const char *recordtype) const
{
    // Having at least one field is the test for knowing a type, so a type with fields but no
    // records still goes to the first part. The result may be null, which callers check.
    if (myFirst && myFirst->getNumFieldsSubclass(recordtype) >= 1)
        return myFirst;
    return mySecond;
}

bool
SIM_QueryCombine::deleteIfDataModifiedSubclass() const
{
    return (myFirst && myFirst->deleteIfDataModifiedSubclass()) ||
           (mySecond && mySecond->deleteIfDataModifiedSubclass());
}

int
SIM_QueryCombine::getNumRecordTypesSubclass() const
{
    return (myFirst ? myFirst->getNumRecordTypesSubclass() : 0) +
           (mySecond ? mySecond->getNumRecordTypesSubclass() : 0);
}

const char *
SIM_QueryCombine::getRecordTypeNameSubclass(int index) const
{
    // Indices past the first part's types are shifted down: with 2 types in the first, index 3
    // asks the second for its index 1.
    const int n = myFirst ? myFirst->getNumRecordTypesSubclass() : 0;
    if (index < n)
        return myFirst->getRecordTypeNameSubclass(index);
    return mySecond ? mySecond->getRecordTypeNameSubclass(index - n) : nullptr;
}

int
SIM_QueryCombine::getNumRecordsSubclass(const char *recordtype) const
{
    const SIM_Query *q = pick(recordtype);
    return q ? q->getNumRecordsSubclass(recordtype) : 0;
}

int
SIM_QueryCombine::getNumFieldsSubclass(const char *recordtype) const
{
    const SIM_Query *q = pick(recordtype);
    return q ? q->getNumFieldsSubclass(recordtype) : 0;
}

const char *
SIM_QueryCombine::getFieldNameSubclass(const char *recordtype, int field) const
{
    const SIM_Query *q = pick(recordtype);
    return q ? q->getFieldNameSubclass(recordtype, field) : nullptr;
}

UT_OptionType
SIM_QueryCombine::getFieldTypeSubclass(const char *recordtype, int field) const
{
    const SIM_Query *q = pick(recordtype);
    return q ? q->getFieldTypeSubclass(recordtype, field) : UT_OPTION_INVALID;
}

bool
SIM_QueryCombine::getFieldRawSubclass(const char *recordtype, int recordnum,
                                      const char *fieldname, UT_OptionEntry *&result) const
{
    const SIM_Query *q = pick(recordtype);
    return q && q->getFieldRawSubclass(recordtype, recordnum, fieldname, result);
}
