#ifndef SIM_QUERYARRAYS_H
#define SIM_QUERYARRAYS_H

// The query of data kept as parallel arrays: each record type is a set of
// arrays, one per field, and element i of each is record i.  The arrays
// are registered once and read in place; they must outlive the query.

#include "SIM_Query.h"
#include "UT_PtrArray.h"
#include "UT_StringArray.h"
#include "UT_Vector2Array.h"
#include "UT_Vector3Array.h"
#include "UT_Vector4Array.h"

class UT_BitArray;
class UT_FloatArray;
class UT_IntArray;

class SIM_QueryArrays : public SIM_Query
{
public:
    // One field: a view of one array of the owner (not copied; the array must outlive the
    // query).
    class SIM_QueryArrayField
    {
    public:
        // A field over an array of bits, ints, floats, strings or 2-, 3- or 4-vectors.
        explicit SIM_QueryArrayField(const UT_BitArray *a);
        explicit SIM_QueryArrayField(const UT_IntArray *a);
        explicit SIM_QueryArrayField(const UT_FloatArray *a);
        explicit SIM_QueryArrayField(const UT_StringArray *a);
        explicit SIM_QueryArrayField(const UT_Vector2Array *a);
        explicit SIM_QueryArrayField(const UT_Vector3Array *a);
        explicit SIM_QueryArrayField(const UT_Vector4Array *a);

        // The field's type and its array's length (0 for a null array).
        UT_OptionType getFieldType() const { return myType; }
        int getNumEntries() const;
        // A new entry with element i; false (result untouched) outside.
        bool getValueRaw(int i, UT_OptionEntry *&result) const;

    private:
        void initialize();

        UT_OptionType myType;
        const UT_BitArray *myBits;
        const UT_IntArray *myInts;
        const UT_FloatArray *myFloats;
        const UT_StringArray *myStrings;
        const UT_Vector2Array *myV2;
        const UT_Vector3Array *myV3;
        const UT_Vector4Array *myV4;
    };

    // One record type: fields over arrays of equal length, a record per element.
    class SIM_QueryArrayRecord
    {
    public:
        // An empty record type; it deletes its fields.
        SIM_QueryArrayRecord() = default;
        ~SIM_QueryArrayRecord();
        // Not copyable: it owns its fields.
        SIM_QueryArrayRecord(const SIM_QueryArrayRecord &) = delete;
        SIM_QueryArrayRecord &operator=(const SIM_QueryArrayRecord &) = delete;

        // Takes the field.
        void addField(const char *name, SIM_QueryArrayField *field);
        // The number of fields, and the i-th's name, type and field (null or invalid for i out
        // of range).
        int getNumFields() const { return myFieldNames.entries(); }
        const char *getFieldName(int i) const;
        UT_OptionType getFieldType(int i) const;
        const SIM_QueryArrayField *getField(int i) const;
        // The length of the first field's array; 0 without fields.
        int getNumEntries() const;
        // A new entry with element i of the named field; false (result untouched) when it is
        // not there.
        bool getValueRaw(const char *fieldname, int i, UT_OptionEntry *&result) const;

    private:
        UT_StringArray myFieldNames;
        UT_PtrArray<SIM_QueryArrayField *> myFields;
    };

    // A query over arrays of the owner, grouped into record types.
    explicit SIM_QueryArrays(const SIM_Data *owner);
    ~SIM_QueryArrays() override;

    // Adds the array as a field of the record type (made when new); every field of a type
    // should have the same length.
    void addArray(const char *recordtype, const char *fieldname, const UT_BitArray *a);
    void addArray(const char *recordtype, const char *fieldname, const UT_IntArray *a);
    void addArray(const char *recordtype, const char *fieldname, const UT_FloatArray *a);
    void addArray(const char *recordtype, const char *fieldname, const UT_StringArray *a);
    void addArray(const char *recordtype, const char *fieldname, const UT_Vector2Array *a);
    void addArray(const char *recordtype, const char *fieldname, const UT_Vector3Array *a);
    void addArray(const char *recordtype, const char *fieldname, const UT_Vector4Array *a);

    // The record of that name, made empty when there is none.
    SIM_QueryArrayRecord *getRecord(const char *recordtype);

protected:
    // SIM_Query's hooks over the registered arrays: each record type a set of arrays, element i
    // of each its record i; false for an unknown type, record or field.
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_QueryArrayRecord *findRecord(const char *recordtype) const;

    UT_StringArray myRecordTypeNames;
    UT_PtrArray<SIM_QueryArrayRecord *> myRecords;
};

#endif
