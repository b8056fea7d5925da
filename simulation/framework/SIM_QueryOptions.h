#ifndef SIM_QUERYOPTIONS_H
#define SIM_QUERYOPTIONS_H

#include "SIM_Query.h"

class SIM_Options;

// The option set of a data item as the record type "Options", with one
// record whose fields are the options in the set's order.
class SIM_QueryOptions : public SIM_Query
{
public:
    // A query over the owner's option set (not copied; null answers no records).
    SIM_QueryOptions(const SIM_Data *owner, const SIM_Options *options);
    ~SIM_QueryOptions() override;

    // The option set read.
    const SIM_Options *getOptions() const { return myOptions; }

protected:
    // SIM_Query's hooks: one record type, "Options", one record, a field per option; false for an
    // unknown field.
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_Options *myOptions;
};

#endif
