#ifndef SIM_QUERYCOMBINE_H
#define SIM_QUERYCOMBINE_H

#include "SIM_Query.h"

// Two queries as one; owns both.  A record type goes to the first query
// when it has fields there, else to the second.
class SIM_QueryCombine : public SIM_Query
{
public:
    // Answers from first, then second for record types first lacks; takes both queries and
    // deletes them.
    SIM_QueryCombine(SIM_Query *first, SIM_Query *second);
    ~SIM_QueryCombine() override;

    // The two queries.
    const SIM_Query *getFirst() const { return myFirst; }
    const SIM_Query *getSecond() const { return mySecond; }

protected:
    // SIM_Query's hooks: dropped when either part is; the record types of the first, then those of
    // the second; each question answered by the first part when it has fields of that record
    // type, else by the second.
    bool deleteIfDataModifiedSubclass() const override;
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_Query *pick(const char *recordtype) const;

    SIM_Query *myFirst;
    SIM_Query *mySecond;
};

#endif
