#ifndef SIM_DATAHINT_H
#define SIM_DATAHINT_H

// What sub-data each kind of data is expected to hold, checked after each
// step; and the table of data-type aliases.

#include "UT_String.h"

class SIM_Data;
class SIM_Engine;
class SIM_RootData;
class UT_IntArray;
class UT_StringArray;

class SIM_DataHint
{
public:
    SIM_DataHint(const char *parenttype, const char *subdatatype, const char *namepatterns,
                 int maxcount);
    virtual ~SIM_DataHint();

    const UT_String &getParentType() const { return myParentType; }
    const UT_String &getSubDataType() const { return mySubDataType; }
    const UT_String &getNamePatterns() const { return myNamePatterns; }
    int getMaxCount() const { return myMaxCount; }

    // Whether this hint covers the item under that name.
    bool getDataIsExpected(const SIM_Data *data, const UT_String &name) const;

    static void addHint(const UT_String &parenttype, const UT_String &subdatatype,
                        const UT_String &namepatterns, int maxcount);
    static void getAllDataHints(UT_StringArray &parenttypes, UT_StringArray &subdatatypes,
                                UT_StringArray &namepatterns, UT_IntArray &maxcounts);
    // The sub-data types the hints allow for a data type, sorted, with the
    // index of the hint behind each and the hints' maximum counts.
    static void getAllSubdataTypes(const char *datatype, UT_StringArray &types,
                                   UT_IntArray &typetohint, UT_IntArray &maxcounts);
    static void verifySimulationData(const SIM_Engine &engine);
    // Reports every sub-data item of data (and below) that no hint expects.
    static void processHintsForData(const SIM_Engine &engine, const SIM_RootData *root,
                                    const SIM_Data *data);
    static void destroyDataHints(void *data);
    static void destroyAllDataHints();

    // An empty type name removes the alias.
    static void addAlias(const char *datatype, const char *alias);
    static const char *getDataTypeFromAlias(const char *alias);
    static void getAllDataTypeAliases(UT_StringArray &aliases, UT_StringArray &datatypes);

private:
    UT_String myParentType;
    UT_String mySubDataType;
    UT_String myNamePatterns;
    int myMaxCount;
};

#endif
