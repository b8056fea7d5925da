#ifndef SIM_QUERYOBJECT_H
#define SIM_QUERYOBJECT_H

#include "SIM_Query.h"

class SIM_Object;

// A simulation object's facts: "Options" (name, groups, affectors,
// affectorids, objid), and one "RelInGroup" / "RelInAffectors" record per
// relationship it takes part in.
class SIM_QueryObject : public SIM_Query
{
public:
    // A query of the object, and the object read.
    explicit SIM_QueryObject(const SIM_Object *object);
    ~SIM_QueryObject() override;

    // The object read.
    const SIM_Object *getObject() const { return myObject; }

protected:
    // SIM_Query's hooks: the object's own record types; false for an unknown type, record or field.
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_Object *myObject;
};

#endif
