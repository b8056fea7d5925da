/*
 * Describes a simulation object through a fixed table of three record types: one record of general
 * facts, and two lists with a record per relationship. Type and field questions are answered from
 * the table alone, while record counts and values come from the object at each call. The row
 * number that theTable.find() gives for a type drives both the counting and the reading, so the
 * order of the table rows matters.
 */
#include "SIM_QueryObject.h"

#include "SIM_ConstObjectArray.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "UT_OptionEntryImpl.h"
#include "UT_WorkBuffer.h"
#include "sim_QueryTable.h"

#include <cstring>
#include <string>

namespace
{
// The names and types are matched by position, so a new field needs an entry in both arrays, a
// higher count in theRecords and a branch in getFieldRawSubclass().
const char *const theFieldNames[] = {"name", "groups", "affectors", "affectorids", "objid"};
const UT_OptionType theFieldTypes[] = {UT_OPTION_STRING, UT_OPTION_STRING, UT_OPTION_STRING,
                                       UT_OPTION_STRING, UT_OPTION_INT};
const char *const theRelFieldNames[] = {"relname"};
const UT_OptionType theRelFieldTypes[] = {UT_OPTION_STRING};
// Row order is relied on below: row 0 is the single record, and rows 1 and 2 select which
// relationships are listed.
const sim_QueryTable::Record theRecords[] = {
    {"Options", 5, theFieldNames, theFieldTypes},
    {"RelInGroup", 1, theRelFieldNames, theRelFieldTypes},
    {"RelInAffectors", 1, theRelFieldNames, theRelFieldTypes}};
const sim_QueryTable theTable(theRecords);

void
join(UT_WorkBuffer &buf, const char *word)
{
    // Null and empty words are skipped before the separator is written, so they leave no double or
    // trailing space: "a", "" and "b" give "a b".
    if (!word || !*word)
        return;
    if (buf.length())
        buf.append(' ');
    buf.append(word);
}
} // namespace

SIM_QueryObject::SIM_QueryObject(const SIM_Object *object) : SIM_Query(object), myObject(object) {}

SIM_QueryObject::~SIM_QueryObject() {}

int SIM_QueryObject::getNumRecordTypesSubclass() const { return theTable.getNumRecordTypes(); }

const char *
SIM_QueryObject::getRecordTypeNameSubclass(int index) const
{
    return theTable.getRecordTypeName(index);
}

int
SIM_QueryObject::getNumRecordsSubclass(const char *recordtype) const
{
    // The flag passed to getNumRelationships() is true for row 1 and false for row 2, the same
    // choice getFieldRawSubclass() makes with r == 1.
    switch (theTable.find(recordtype))
    {
    case 0: return 1;
    case 1: return myObject ? myObject->getNumRelationships(true) : 0;
    case 2: return myObject ? myObject->getNumRelationships(false) : 0;
    default: return 0;
    }
}

int
SIM_QueryObject::getNumFieldsSubclass(const char *recordtype) const
{
    return theTable.getNumFields(recordtype);
}

const char *
SIM_QueryObject::getFieldNameSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldName(recordtype, field);
}

UT_OptionType
SIM_QueryObject::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldType(recordtype, field);
}

bool
SIM_QueryObject::getFieldRawSubclass(const char *recordtype, int recordnum,
                                     const char *fieldname, UT_OptionEntry *&result) const
{
    const int r = theTable.find(recordtype);
    if (!myObject || !fieldname || r < 0)
        return false;
    if (r > 0)
    {
        // The record number is checked against the count for the same row, so getRelationship() is
        // called only with an index inside that list.
        if (std::strcmp(fieldname, "relname") != 0 || recordnum < 0 ||
            recordnum >= getNumRecordsSubclass(recordtype))
            return false;
        const SIM_Relationship *rel = myObject->getRelationship(r == 1, recordnum);
        // A null relationship still yields an entry, holding an empty string, and the read
        // succeeds.
        result = new UT_OptionString(rel ? rel->getName().nonNullBuffer() : "");
        return true;
    }
    // Row 0 has exactly one record, so any other number fails.
    if (recordnum != 0)
        return false;
    if (std::strcmp(fieldname, "name") == 0)
        result = new UT_OptionString(myObject->getName().nonNullBuffer());
    else if (std::strcmp(fieldname, "objid") == 0)
        result = new UT_OptionInt(myObject->getObjectId());
    else if (std::strcmp(fieldname, "groups") == 0)
    {
        SIM_ConstDataArray rels;
        // Only relationships that pass the type filter are gathered, and their names are joined
        // with spaces. The cast below relies on this call giving nothing but relationships.
        myObject->filterConstRelationships(true, SIM_DataFilterByType("SIM_RelationshipGroup"),
                                           rels);
        UT_WorkBuffer buf;
        for (unsigned i = 0; i < rels.entries(); ++i)
            join(buf, static_cast<const SIM_Relationship *>(rels(i))->getName().buffer());
        // The buffer may have no text when nothing was joined; the field is then an empty string,
        // not a failure.
        result = new UT_OptionString(buf.buffer() ? buf.buffer() : "");
    }
    else if (std::strcmp(fieldname, "affectors") == 0 ||
             std::strcmp(fieldname, "affectorids") == 0)
    {
        // The two names first differ at index 8, after "affector": 's' in "affectors" and 'i' in
        // "affectorids". Renaming either field would break this test.
        const bool ids = fieldname[8] == 'i';
        SIM_ConstObjectArray affectors;
        myObject->getConstAffectors(affectors, nullptr);
        UT_WorkBuffer buf;
        // The temporary string from std::to_string lives until the end of the whole join() call,
        // so its c_str() remains valid while the text is appended.
        for (unsigned i = 0; i < affectors.entries(); ++i)
            join(buf, ids ? std::to_string(affectors(i)->getObjectId()).c_str()
                          : affectors(i)->getName().buffer());
        result = new UT_OptionString(buf.buffer() ? buf.buffer() : "");
    }
    else
        return false;
    return true;
}
