#ifndef SIM_QUERY_H
#define SIM_QUERY_H

// A read-only view of one data item as named record types, numbered
// records and named, typed fields; the base answers the record type
// "Basic".  Vector, quaternion and matrix fields can be read a component
// at a time by a suffix on the field name ("tx", "orientw", "xform23"),
// and "r", "rx", "ry", "rz" read the rotation of "orient" in degrees.

#include "UT_OptionType.h"
#include "UT_RefArray.h"

class SIM_Data;
class UT_InfoTree;
class UT_IntArray;
class UT_OptionEntry;
class UT_String;
class UT_StringArray;

class SIM_Query
{
public:
    // One entry of a type's suffix table; an index of -1 ends the table.
    struct SuffixInfo
    {
        // The component the suffix reads, and its one or two characters (0: none).
        int myVectorIndex;
        char myFirst;
        char mySecond;
    };

    // A query of no item, or of the owner (held by pointer; it must outlive the query).
    SIM_Query();
    explicit SIM_Query(const SIM_Data *owner);
    virtual ~SIM_Query();

    // Not copyable.
    SIM_Query(const SIM_Query &) = delete;
    SIM_Query &operator=(const SIM_Query &) = delete;

    // The item the query reads (null: none).
    const SIM_Data *getOwner() const { return myOwner; }

    // Whether a change of the item drops the query (base: false).
    bool deleteIfDataModified() const { return deleteIfDataModifiedSubclass(); }
    // The record types, the records of a type and its fields, by count, index and name; 0 or
    // null for what is not there.
    int getNumRecordTypes() const { return getNumRecordTypesSubclass(); }
    const char *getRecordTypeName(int index) const { return getRecordTypeNameSubclass(index); }
    int getNumRecords(const char *recordtype) const { return getNumRecordsSubclass(recordtype); }
    int getNumFields(const char *recordtype) const { return getNumFieldsSubclass(recordtype); }
    const char *getFieldName(const char *recordtype, int field) const
    {
        return getFieldNameSubclass(recordtype, field);
    }
    // The type of a field of a record type (UT_OPTION_INVALID when there is none).
    UT_OptionType getFieldType(const char *recordtype, int field) const
    {
        return getFieldTypeSubclass(recordtype, field);
    }

    // On true, result holds a new entry that the caller deletes; on false
    // it is left as it was.
    bool getFieldRaw(const char *recordtype, int recordnum, const char *fieldname,
                     UT_OptionEntry *&result) const;
    // A field as text; false, value unchanged, when the record or field is not there.
    bool getFieldString(const char *recordtype, int recordnum, const char *fieldname,
                        UT_String &value) const;
    // Floats, ints and bools (1 or 0).
    bool getFieldFloat(const char *recordtype, int recordnum, const char *fieldname,
                       fpreal32 &value) const;
    // A field's type, its name taken with a component suffix when it has one; UT_OPTION_INVALID
    // when none.
    UT_OptionType getFieldTypeByName(const char *recordtype, const char *fieldname) const;
    // Appends a row per readable number of the record type.
    void getAllFieldFloatNames(const char *recordtype, UT_StringArray &names,
                               UT_RefArray<UT_OptionType> &types, UT_IntArray &indices) const;
    // Adds the records of the type to an information tree, a row per record.
    void getInfoTree(UT_InfoTree &tree, const char *recordtype) const;

    // The component suffixes of a field type (null: none).
    static const SuffixInfo *getSuffixInfos(UT_OptionType type);
    // secondlast 0 tests a one-character suffix.
    static bool isPossibleFieldSuffix(char secondlast, char last);
    // The component a suffix reads in a field of the type; -1 when it reads none.
    static int getFieldSuffixVectorIndex(UT_OptionType type, char first, char second);

protected:
    // The hooks of a query: whether a change of the data drops it (false), the record types (one,
    // "Basic"), the records and fields of a type (1 and 7 for "Basic", 0 for others), a field's
    // name and type (null and UT_OPTION_INVALID out of range), and a field's value (false when
    // the type, record or field is unknown).
    virtual bool deleteIfDataModifiedSubclass() const;
    virtual int getNumRecordTypesSubclass() const;
    virtual const char *getRecordTypeNameSubclass(int index) const;
    virtual int getNumRecordsSubclass(const char *recordtype) const;
    virtual int getNumFieldsSubclass(const char *recordtype) const;
    virtual const char *getFieldNameSubclass(const char *recordtype, int field) const;
    virtual UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const;
    virtual bool getFieldRawSubclass(const char *recordtype, int recordnum,
                                     const char *fieldname, UT_OptionEntry *&result) const;

    friend class SIM_QueryCombine;

private:
    // The field's type by exact name among the record type's fields.
    UT_OptionType findFieldType(const char *recordtype, const char *fieldname) const;

    const SIM_Data *myOwner;
};

#endif
