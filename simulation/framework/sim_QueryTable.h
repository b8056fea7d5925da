#ifndef SIM_QUERYTABLE_H
#define SIM_QUERYTABLE_H

// The record types of a query and their fields, as static tables: what a
// query answers about names and types.

#include "UT_OptionType.h"

#include <cstring>

class sim_QueryTable
{
public:
    // One record type: its name and its fields' names and types.
    struct Record
    {
        // The name, the number of fields and their names and types (myNumFields each).
        const char *myName;
        int myNumFields;
        const char *const *myFieldNames;
        const UT_OptionType *myFieldTypes;
    };

    // A table over a static array of record types (not copied).
    template <int N>
    constexpr explicit sim_QueryTable(const Record (&records)[N]) : myRecords(records), myCount(N)
    {
    }

    // The number of record types and the i-th's name (null out of range).
    int getNumRecordTypes() const { return myCount; }
    const char *getRecordTypeName(int i) const
    {
        return i >= 0 && i < myCount ? myRecords[i].myName : nullptr;
    }
    // The record type's index, or -1.
    int find(const char *recordtype) const
    {
        for (int i = 0; recordtype && i < myCount; ++i)
            if (std::strcmp(recordtype, myRecords[i].myName) == 0)
                return i;
        return -1;
    }
    // A record type's number of fields, a field's name and type (0, null or UT_OPTION_INVALID
    // when not there).
    int getNumFields(const char *recordtype) const
    {
        const int r = find(recordtype);
        return r >= 0 ? myRecords[r].myNumFields : 0;
    }
    // The name of a field of a record type (null when there is none).
    const char *getFieldName(const char *recordtype, int field) const
    {
        const int r = find(recordtype);
        return r >= 0 && field >= 0 && field < myRecords[r].myNumFields
                   ? myRecords[r].myFieldNames[field]
                   : nullptr;
    }
    // The type of a field of a record type (UT_OPTION_INVALID when there is none).
    UT_OptionType getFieldType(const char *recordtype, int field) const
    {
        const int r = find(recordtype);
        return r >= 0 && field >= 0 && field < myRecords[r].myNumFields
                   ? myRecords[r].myFieldTypes[field]
                   : UT_OPTION_INVALID;
    }

private:
    const Record *myRecords;
    int myCount;
};

#endif
