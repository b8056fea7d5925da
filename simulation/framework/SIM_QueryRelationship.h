#ifndef SIM_QUERYRELATIONSHIP_H
#define SIM_QUERYRELATIONSHIP_H

#include "SIM_Query.h"

class SIM_Relationship;

// A relationship's facts: "Options" (name, numgroup, numaff) and one
// "ObjInGroup" / "ObjInAffectors" record (objname, objid) per object.
class SIM_QueryRelationship : public SIM_Query
{
public:
    // A query of the relationship, and the relationship read.
    explicit SIM_QueryRelationship(const SIM_Relationship *relationship);
    ~SIM_QueryRelationship() override;

    // The relationship read.
    const SIM_Relationship *getRelationship() const { return myRelationship; }

protected:
    // SIM_Query's hooks: the relationship's own record types; false for an unknown type, record or
    // field.
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_Relationship *myRelationship;
};

#endif
