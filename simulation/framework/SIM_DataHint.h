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
    // A hint: under an item of parenttype, sub-data of subdatatype or with a name matching
    // namepatterns are expected, at most maxcount of them (-1: any number).
    SIM_DataHint(const char *parenttype, const char *subdatatype, const char *namepatterns,
                 int maxcount);
    virtual ~SIM_DataHint();

    // The hint's parent type, sub-data type, name patterns and maximum count.
    const UT_String &getParentType() const { return myParentType; }
    const UT_String &getSubDataType() const { return mySubDataType; }
    const UT_String &getNamePatterns() const { return myNamePatterns; }
    int getMaxCount() const { return myMaxCount; }

    // Whether this hint covers the item under that name.
    bool getDataIsExpected(const SIM_Data *data, const UT_String &name) const;

    // Adds a process-wide hint (ignored without a parent type, or without both a type and
    // patterns).
    static void addHint(const UT_String &parenttype, const UT_String &subdatatype,
                        const UT_String &namepatterns, int maxcount);
    // Every hint's fields, in parallel arrays in the order they were added.
    static void getAllDataHints(UT_StringArray &parenttypes, UT_StringArray &subdatatypes,
                                UT_StringArray &namepatterns, UT_IntArray &maxcounts);
    // The sub-data types the hints allow for a data type, sorted, with the
    // index of the hint behind each and the hints' maximum counts.
    static void getAllSubdataTypes(const char *datatype, UT_StringArray &types,
                                   UT_IntArray &typetohint, UT_IntArray &maxcounts);
    // Checks the data of every current object and relationship against the hints.
    static void verifySimulationData(const SIM_Engine &engine);
    // Reports every sub-data item of data (and below) that no hint expects.
    static void processHintsForData(const SIM_Engine &engine, const SIM_RootData *root,
                                    const SIM_Data *data);
    // Frees every hint (the exit callback; the argument is unused).
    static void destroyDataHints(void *data);
    static void destroyAllDataHints();

    // An empty type name removes the alias.
    static void addAlias(const char *datatype, const char *alias);
    // The type an alias stands for (null when none), and every alias with its type.
    static const char *getDataTypeFromAlias(const char *alias);
    static void getAllDataTypeAliases(UT_StringArray &aliases, UT_StringArray &datatypes);

private:
    UT_String myParentType;
    UT_String mySubDataType;
    UT_String myNamePatterns;
    int myMaxCount;
};

#endif
