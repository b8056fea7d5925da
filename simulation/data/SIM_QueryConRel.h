#ifndef SIM_QUERYCONREL_H
#define SIM_QUERYCONREL_H

#include "SIM_Query.h"

class SIM_ConRel;

// The record type "State" of a constraint relationship: its force,
// distance and error code.
class SIM_QueryConRel : public SIM_Query
{
public:
    // A query of the constraint relationship, and the relationship read.
    explicit SIM_QueryConRel(const SIM_ConRel *conrel);
    ~SIM_QueryConRel() override;

    // The relationship read.
    const SIM_ConRel *getConRel() const { return myConRel; }

protected:
    // SIM_Query's hooks: one record type with one record holding "force" (N or N m), "distance"
    // (m or rad) and the error code; false for anything else.
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_ConRel *myConRel;
};

#endif
