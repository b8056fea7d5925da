/*
 * Answers record queries by looking names up in two levels of parallel lists: a record type name
 * gives the index of its record, and a field name gives the index of its field within that record.
 * Registration through addArray() fills both levels, creating a record the first time its type is
 * named. A read passes from the hook through findRecord() to the record, then to the field, which
 * copies one array element into a new option entry. Nothing is cached, so counts and values follow
 * the arrays as they stand at the time of the call.
 */
#include "SIM_QueryArrays.h"

#include "UT_BitArray.h"
#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_OptionEntryImpl.h"

// ---------------------------------------------------------------------------
// Fields

void
SIM_QueryArrays::SIM_QueryArrayField::initialize()
{
    // Clears every pointer before a constructor sets one of them, so exactly the member that
    // matches myType can be non-null.
    myType = UT_OPTION_INVALID;
    myBits = nullptr;
    myInts = nullptr;
    myFloats = nullptr;
    myStrings = nullptr;
    myV2 = nullptr;
    myV3 = nullptr;
    myV4 = nullptr;
}

// Defines one constructor per array class. TYPE and MEMBER must agree, since getNumEntries() and
// getValueRaw() pick the pointer to read from myType alone.
#define SIM_FIELD_CONSTRUCTOR(ARRAY, MEMBER, TYPE)                                          \
    SIM_QueryArrays::SIM_QueryArrayField::SIM_QueryArrayField(const ARRAY *a)               \
    {                                                                                       \
        initialize();                                                                       \
        myType = TYPE;                                                                      \
        MEMBER = a;                                                                         \
    }
SIM_FIELD_CONSTRUCTOR(UT_BitArray, myBits, UT_OPTION_BOOL)
SIM_FIELD_CONSTRUCTOR(UT_IntArray, myInts, UT_OPTION_INT)
SIM_FIELD_CONSTRUCTOR(UT_FloatArray, myFloats, UT_OPTION_FPREAL)
SIM_FIELD_CONSTRUCTOR(UT_StringArray, myStrings, UT_OPTION_STRING)
SIM_FIELD_CONSTRUCTOR(UT_Vector2Array, myV2, UT_OPTION_VECTOR2)
SIM_FIELD_CONSTRUCTOR(UT_Vector3Array, myV3, UT_OPTION_VECTOR3)
SIM_FIELD_CONSTRUCTOR(UT_Vector4Array, myV4, UT_OPTION_VECTOR4)
#undef SIM_FIELD_CONSTRUCTOR

int
SIM_QueryArrays::SIM_QueryArrayField::getNumEntries() const
{
    // Reads the length afresh on each call, so an array that grows or shrinks after registration
    // changes the record count. A null array counts as empty.
    switch (myType)
    {
    case UT_OPTION_BOOL: return myBits ? (int)myBits->size() : 0;
    case UT_OPTION_INT: return myInts ? (int)myInts->entries() : 0;
    case UT_OPTION_FPREAL: return myFloats ? (int)myFloats->entries() : 0;
    case UT_OPTION_STRING: return myStrings ? myStrings->entries() : 0;
    case UT_OPTION_VECTOR2: return myV2 ? (int)myV2->entries() : 0;
    case UT_OPTION_VECTOR3: return myV3 ? (int)myV3->entries() : 0;
    case UT_OPTION_VECTOR4: return myV4 ? (int)myV4->entries() : 0;
    default: return 0;
    }
}

bool
SIM_QueryArrays::SIM_QueryArrayField::getValueRaw(int i, UT_OptionEntry *&result) const
{
    // This check also keeps the switch below from dereferencing a null array, because a null array
    // has zero entries. With 3 elements, indices 0 to 2 pass and 3 returns false before result is
    // touched.
    if (i < 0 || i >= getNumEntries())
        return false;
    const unsigned k = (unsigned)i;
    switch (myType)
    {
    case UT_OPTION_BOOL: result = new UT_OptionBool(myBits->getBit(i)); break;
    case UT_OPTION_INT: result = new UT_OptionInt((*myInts)(k)); break;
    case UT_OPTION_FPREAL: result = new UT_OptionFpreal((*myFloats)(k)); break;
    case UT_OPTION_STRING: result = new UT_OptionString((*myStrings)(i).buffer()); break;
    case UT_OPTION_VECTOR2: result = new UT_OptionVector2((*myV2)(k)); break;
    case UT_OPTION_VECTOR3: result = new UT_OptionVector3((*myV3)(k)); break;
    case UT_OPTION_VECTOR4: result = new UT_OptionVector4((*myV4)(k)); break;
    // A type without a case has no entries either, so the range check has already turned it away.
    default: return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Records

SIM_QueryArrays::SIM_QueryArrayRecord::~SIM_QueryArrayRecord()
{
    // The record owns the field objects handed to addField(), but the arrays they view are left
    // alone.
    for (unsigned i = 0; i < myFields.entries(); ++i)
        delete myFields(i);
}

void
SIM_QueryArrays::SIM_QueryArrayRecord::addField(const char *name, SIM_QueryArrayField *field)
{
    // Both lists must grow together: getValueRaw() finds an index in the names and uses it in the
    // fields.
    myFieldNames.append(name);
    myFields.append(field);
}

const char *
SIM_QueryArrays::SIM_QueryArrayRecord::getFieldName(int i) const
{
    return i >= 0 && i < myFieldNames.entries() ? myFieldNames(i).buffer() : nullptr;
}

UT_OptionType
SIM_QueryArrays::SIM_QueryArrayRecord::getFieldType(int i) const
{
    // getField() does the range check and gives null outside, which becomes the invalid type here.
    const SIM_QueryArrayField *f = getField(i);
    return f ? f->getFieldType() : UT_OPTION_INVALID;
}

const SIM_QueryArrays::SIM_QueryArrayField *
SIM_QueryArrays::SIM_QueryArrayRecord::getField(int i) const
{
    return i >= 0 && i < (int)myFields.entries() ? myFields((unsigned)i) : nullptr;
}

int
SIM_QueryArrays::SIM_QueryArrayRecord::getNumEntries() const
{
    // The first field added decides the record count for the whole type. If it has 4 elements and
    // a later field has 3, the type reports 4 records and reading record 3 of the later field
    // fails.
    return myFields.entries() ? myFields(0)->getNumEntries() : 0;
}

bool
SIM_QueryArrays::SIM_QueryArrayRecord::getValueRaw(const char *fieldname, int i,
                                                   UT_OptionEntry *&result) const
{
    // A null or unknown name becomes index -1, which getField() turns into null. The element index
    // is checked by the field against its own array, not against getNumEntries() of the record.
    const int idx = fieldname ? myFieldNames.find(fieldname) : -1;
    const SIM_QueryArrayField *f = getField(idx);
    return f && f->getValueRaw(i, result);
}

// ---------------------------------------------------------------------------
// The query

SIM_QueryArrays::SIM_QueryArrays(const SIM_Data *owner) : SIM_Query(owner) {}

SIM_QueryArrays::~SIM_QueryArrays()
{
    // Each record deletes its own fields in turn.
    for (unsigned i = 0; i < myRecords.entries(); ++i)
        delete myRecords(i);
}

SIM_QueryArrays::SIM_QueryArrayRecord *
SIM_QueryArrays::getRecord(const char *recordtype)
{
    // Repeated names share one record. Adding "x" and then "y" to a new type creates the record on
    // the first call and finds it on the second, leaving one type with two fields.
    const int i = myRecordTypeNames.find(recordtype);
    if (i >= 0)
        return myRecords((unsigned)i);
    // The name and the record are appended as a pair so that both get the same index. The list
    // holds pointers, so a record returned earlier stays valid when the list grows.
    myRecordTypeNames.append(recordtype);
    SIM_QueryArrayRecord *rec = new SIM_QueryArrayRecord();
    myRecords.append(rec);
    return rec;
}

const SIM_QueryArrays::SIM_QueryArrayRecord *
SIM_QueryArrays::findRecord(const char *recordtype) const
{
    // Unlike getRecord(), this lookup never creates a record, so asking about an unknown type
    // leaves the list of types unchanged.
    const int i = recordtype ? myRecordTypeNames.find(recordtype) : -1;
    return i >= 0 ? myRecords((unsigned)i) : nullptr;
}

// Defines one addArray() per array class. Overload resolution picks the field constructor and with
// it the field type, and the record takes ownership of the new field.
#define SIM_ADD_ARRAY(ARRAY)                                                                \
    void SIM_QueryArrays::addArray(const char *recordtype, const char *fieldname,           \
                                   const ARRAY *a)                                          \
    {                                                                                       \
        getRecord(recordtype)->addField(fieldname, new SIM_QueryArrayField(a));             \
    }
SIM_ADD_ARRAY(UT_BitArray)
SIM_ADD_ARRAY(UT_IntArray)
SIM_ADD_ARRAY(UT_FloatArray)
SIM_ADD_ARRAY(UT_StringArray)
SIM_ADD_ARRAY(UT_Vector2Array)
SIM_ADD_ARRAY(UT_Vector3Array)
SIM_ADD_ARRAY(UT_Vector4Array)
#undef SIM_ADD_ARRAY

int
SIM_QueryArrays::getNumRecordTypesSubclass() const
{
    return myRecordTypeNames.entries();
}

const char *
SIM_QueryArrays::getRecordTypeNameSubclass(int index) const
{
    return index >= 0 && index < myRecordTypeNames.entries()
               ? myRecordTypeNames(index).buffer()
               : nullptr;
}

int
SIM_QueryArrays::getNumRecordsSubclass(const char *recordtype) const
{
    const SIM_QueryArrayRecord *r = findRecord(recordtype);
    // An unknown type and a type without fields both report zero records.
    return r ? r->getNumEntries() : 0;
}

int
SIM_QueryArrays::getNumFieldsSubclass(const char *recordtype) const
{
    const SIM_QueryArrayRecord *r = findRecord(recordtype);
    return r ? r->getNumFields() : 0;
}

const char *
SIM_QueryArrays::getFieldNameSubclass(const char *recordtype, int field) const
{
    const SIM_QueryArrayRecord *r = findRecord(recordtype);
    return r ? r->getFieldName(field) : nullptr;
}

UT_OptionType
SIM_QueryArrays::getFieldTypeSubclass(const char *recordtype, int field) const
{
    const SIM_QueryArrayRecord *r = findRecord(recordtype);
    return r ? r->getFieldType(field) : UT_OPTION_INVALID;
}

bool
SIM_QueryArrays::getFieldRawSubclass(const char *recordtype, int recordnum,
                                     const char *fieldname, UT_OptionEntry *&result) const
{
    const SIM_QueryArrayRecord *r = findRecord(recordtype);
    // The record is asked only when the type exists; on any failure result keeps its old value.
    return r && r->getValueRaw(fieldname, recordnum, result);
}
