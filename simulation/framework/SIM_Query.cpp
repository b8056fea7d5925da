/*
 * Answers questions about a data item as records of named, typed fields, and supplies one record
 * of its own, "Basic", with general facts about the item. The string and float readers go through
 * getFieldRaw, which asks the subclass hook for the exact name and then tries the name as a field
 * plus a component suffix. Type lookup takes a similar route through the field lists without
 * reading values. Both rely on the same suffix tables, which map one or two trailing characters to
 * a component index. Entries returned by a raw read are allocated with new and belong to the
 * caller.
 */
#include "SIM_Query.h"

#include "OP_Node.h"
#include "SIM_Data.h"
#include "UT_InfoTree.h"
#include "UT_IntArray.h"
#include "UT_OptionEntryImpl.h"
#include "UT_Options.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_XformOrder.h"

#include <cstring>
#include <string>

namespace
{
// Each row holds a component index, an optional first suffix character and the last one. Loops
// stop at the index -1, so every table needs that final row; this one has nothing else and stands
// for types without components.
const SIM_Query::SuffixInfo theEmptySuffixInfos[] = {{-1, 0, 0}};
const SIM_Query::SuffixInfo theV2SuffixInfos[] = {{0, 0, 'x'}, {1, 0, 'y'}, {-1, 0, 0}};
const SIM_Query::SuffixInfo theV3SuffixInfos[] = {
    {0, 0, 'x'}, {1, 0, 'y'}, {2, 0, 'z'}, {-1, 0, 0}};
const SIM_Query::SuffixInfo theV4SuffixInfos[] = {
    {0, 0, 'x'}, {1, 0, 'y'}, {2, 0, 'z'}, {3, 0, 'w'}, {-1, 0, 0}};
// Indices 0 to 3 are the stored components. Index 4, suffix "r", means all three rotation angles
// as a vector, and 5 to 7, suffixes "rx" to "rz", mean one angle each; getFieldRaw computes these
// from the quaternion.
const SIM_Query::SuffixInfo theQSuffixInfos[] = {
    {0, 0, 'x'},   {1, 0, 'y'},   {2, 0, 'z'},   {3, 0, 'w'},  {4, 0, 'r'},
    {5, 'r', 'x'}, {6, 'r', 'y'}, {7, 'r', 'z'}, {-1, 0, 0}};
const SIM_Query::SuffixInfo theM3SuffixInfos[] = {
    {0, '1', '1'}, {1, '1', '2'}, {2, '1', '3'}, {3, '2', '1'}, {4, '2', '2'},
    {5, '2', '3'}, {6, '3', '1'}, {7, '3', '2'}, {8, '3', '3'}, {-1, 0, 0}};
// Suffixes count rows and columns from 1, while indices count from 0 row by row: "23" is index 6,
// which component() splits into row 6 / 4 = 1 and column 6 % 4 = 2.
const SIM_Query::SuffixInfo theM4SuffixInfos[] = {
    {0, '1', '1'},  {1, '1', '2'},  {2, '1', '3'},  {3, '1', '4'},  {4, '2', '1'},
    {5, '2', '2'},  {6, '2', '3'},  {7, '2', '4'},  {8, '3', '1'},  {9, '3', '2'},
    {10, '3', '3'}, {11, '3', '4'}, {12, '4', '1'}, {13, '4', '2'}, {14, '4', '3'},
    {15, '4', '4'}, {-1, 0, 0}};
const SIM_Query::SuffixInfo theUVSuffixInfos[] = {{0, 0, 'u'}, {1, 0, 'v'}, {-1, 0, 0}};
const SIM_Query::SuffixInfo theUVWSuffixInfos[] = {
    {0, 0, 'u'}, {1, 0, 'v'}, {2, 0, 'w'}, {-1, 0, 0}};

// Names and types are matched by position. A new field needs an entry in both arrays, a higher
// count in place of the 7 used by the methods below, and a branch in getFieldRawSubclass.
const char *const theBasicFields[] = {"datatype",     "uniqueid", "creator", "creatoridx",
                                      "creationtime", "refcount", "memusage"};
const UT_OptionType theBasicTypes[] = {UT_OPTION_STRING, UT_OPTION_STRING, UT_OPTION_STRING,
                                       UT_OPTION_INT,    UT_OPTION_FPREAL, UT_OPTION_INT,
                                       UT_OPTION_INT};

bool
isRotationName(const char *name)
{
    return std::strcmp(name, "r") == 0 || std::strcmp(name, "rx") == 0 ||
           std::strcmp(name, "ry") == 0 || std::strcmp(name, "rz") == 0;
}

// Component index of an entry of a vector or matrix type.
fpreal64
component(const UT_OptionEntry &e, int idx)
{
    // The type tag alone decides the cast, so an entry's tag has to agree with its class. The
    // index has to come from the suffix table of the same type, and for a quaternion it has to be
    // below 4, since the angles are not stored.
    switch (e.getType())
    {
    case UT_OPTION_VECTOR2:
        return static_cast<const UT_OptionVector2 &>(e).getValue()(idx);
    case UT_OPTION_UV:
        return static_cast<const UT_OptionUV &>(e).getValue()(idx);
    case UT_OPTION_VECTOR3:
        return static_cast<const UT_OptionVector3 &>(e).getValue()(idx);
    case UT_OPTION_UVW:
        return static_cast<const UT_OptionUVW &>(e).getValue()(idx);
    case UT_OPTION_VECTOR4:
        return static_cast<const UT_OptionVector4 &>(e).getValue()(idx);
    case UT_OPTION_QUATERNION:
        return static_cast<const UT_OptionQuaternion &>(e).getValue()(idx);
    case UT_OPTION_MATRIX3:
        return static_cast<const UT_OptionMatrix3 &>(e).getValue()(idx / 3, idx % 3);
    case UT_OPTION_MATRIX4:
        return static_cast<const UT_OptionMatrix4 &>(e).getValue()(idx / 4, idx % 4);
    default:
        return 0;
    }
}
} // namespace

SIM_Query::SIM_Query() : myOwner(nullptr) {}

SIM_Query::SIM_Query(const SIM_Data *owner) : myOwner(owner) {}

SIM_Query::~SIM_Query() {}

// ---------------------------------------------------------------------------
// The "Basic" record

bool SIM_Query::deleteIfDataModifiedSubclass() const { return false; }
int SIM_Query::getNumRecordTypesSubclass() const { return 1; }

const char *
SIM_Query::getRecordTypeNameSubclass(int index) const
{
    return index == 0 ? "Basic" : nullptr;
}

static bool
isBasic(const char *recordtype)
{
    return recordtype && std::strcmp(recordtype, "Basic") == 0;
}

int
SIM_Query::getNumRecordsSubclass(const char *recordtype) const
{
    return isBasic(recordtype) ? 1 : 0;
}

int
SIM_Query::getNumFieldsSubclass(const char *recordtype) const
{
    return isBasic(recordtype) ? 7 : 0;
}

const char *
SIM_Query::getFieldNameSubclass(const char *recordtype, int field) const
{
    return isBasic(recordtype) && field >= 0 && field < 7 ? theBasicFields[field] : nullptr;
}

UT_OptionType
SIM_Query::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return isBasic(recordtype) && field >= 0 && field < 7 ? theBasicTypes[field]
                                                          : UT_OPTION_INVALID;
}

// Reads one "Basic" field by comparing names. On success the caller owns the new entry; on failure
// result is left untouched. Without an owner item the field names and types can still be listed,
// but every read fails here.
bool
SIM_Query::getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                               UT_OptionEntry *&result) const
{
    if (!myOwner || !isBasic(recordtype) || recordnum != 0 || !fieldname)
        return false;
    if (std::strcmp(fieldname, "datatype") == 0)
        result = new UT_OptionString(myOwner->getDataType().nonNullBuffer());
    else if (std::strcmp(fieldname, "uniqueid") == 0)
    {
        UT_String id;
        myOwner->getUniqueId().getString(id);
        result = new UT_OptionString(id.nonNullBuffer());
    }
    else if (std::strcmp(fieldname, "creator") == 0)
    {
        // Starting from an empty path makes an item without a creator node report an empty string
        // instead of failing.
        UT_String path("");
        if (OP_Node *node = myOwner->getCreatorNode())
            node->getFullPath(path);
        result = new UT_OptionString(path.nonNullBuffer());
    }
    else if (std::strcmp(fieldname, "creatoridx") == 0)
        result = new UT_OptionInt(myOwner->getCreatorIndex());
    else if (std::strcmp(fieldname, "creationtime") == 0)
        result = new UT_OptionFpreal((fpreal32)myOwner->getCreationTime());
    else if (std::strcmp(fieldname, "refcount") == 0)
        result = new UT_OptionInt(myOwner->getReferenceCount());
    else if (std::strcmp(fieldname, "memusage") == 0)
        result = new UT_OptionInt(myOwner->getMemorySize());
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// Suffixes

const SIM_Query::SuffixInfo *
SIM_Query::getSuffixInfos(UT_OptionType type)
{
    // Types without components get the table holding only the end row, so callers can loop without
    // checking for null.
    switch (type)
    {
    case UT_OPTION_VECTOR2: return theV2SuffixInfos;
    case UT_OPTION_VECTOR3: return theV3SuffixInfos;
    case UT_OPTION_VECTOR4: return theV4SuffixInfos;
    case UT_OPTION_QUATERNION: return theQSuffixInfos;
    case UT_OPTION_MATRIX3: return theM3SuffixInfos;
    case UT_OPTION_MATRIX4: return theM4SuffixInfos;
    case UT_OPTION_UV: return theUVSuffixInfos;
    case UT_OPTION_UVW: return theUVWSuffixInfos;
    default: return theEmptySuffixInfos;
    }
}

// A quick filter on characters, run before any field lookup. Passing it does not prove that the
// suffix exists: '4' with 'x' passes although no table has that pair. A secondlast of 0 asks about
// a one-character suffix.
bool
SIM_Query::isPossibleFieldSuffix(char secondlast, char last)
{
    if (!last)
        return false;
    if (secondlast)
        return std::strchr("r1234", secondlast) && std::strchr("xyz1234", last);
    return std::strchr("ruvwxyz1234", last) != nullptr;
}

// Both characters have to match, with 0 as the first for a one-character suffix. For a 3x3 matrix
// '2','3' gives 5; for a three-component vector 0,'w' gives -1.
int
SIM_Query::getFieldSuffixVectorIndex(UT_OptionType type, char first, char second)
{
    for (const SuffixInfo *s = getSuffixInfos(type); s->myVectorIndex >= 0; ++s)
        if (s->myFirst == first && s->mySecond == second)
            return s->myVectorIndex;
    return -1;
}

// ---------------------------------------------------------------------------
// Reading

bool
SIM_Query::getFieldRaw(const char *recordtype, int recordnum, const char *fieldname,
                       UT_OptionEntry *&result) const
{
    if (!fieldname)
        return false;
    // The exact name goes first, so a real field whose name happens to end in a suffix character
    // is never split.
    if (getFieldRawSubclass(recordtype, recordnum, fieldname, result))
        return true;
    const size_t len = std::strlen(fieldname);
    UT_OptionEntry *base = nullptr;
    char first = 0, second = 0;
    if (len >= 2)
    {
        const std::string name(fieldname);
        second = fieldname[len - 1];
        // The shorter suffix is tried first. For "orientrx" the base "orientr" is looked up, and
        // if that is no field, "orient" with the suffix "rx" follows. The hook is called directly,
        // so a base name is not split a second time.
        if (isPossibleFieldSuffix(0, second) &&
            getFieldRawSubclass(recordtype, recordnum, name.substr(0, len - 1).c_str(), base))
            first = 0;
        else if (isPossibleFieldSuffix(fieldname[len - 2], second) &&
                 getFieldRawSubclass(recordtype, recordnum, name.substr(0, len - 2).c_str(),
                                     base))
            first = fieldname[len - 2];
    }
    // Plain "r", "rx", "ry" and "rz" fall back to the angles of the "orient" field, so "rx" is
    // read as "orientrx". The longer name is not itself a rotation name, so the recursion ends
    // after one step.
    if (!base)
    {
        if (isRotationName(fieldname))
            return getFieldRaw(recordtype, recordnum, (std::string("orient") + fieldname).c_str(),
                               result);
        return false;
    }
    const UT_OptionType type = base->getType();
    // The base field may exist without having this component, for example "w" on a three-component
    // vector. The read then fails, but the base entry still has to be deleted below.
    const int idx = getFieldSuffixVectorIndex(type, first, second);
    bool ok = idx >= 0;
    if (ok)
    {
        // The angles come out in radians and are handed on in degrees. Index 4 returns the whole
        // vector; 5, 6 and 7 become components 0, 1 and 2 after subtracting 5.
        if (type == UT_OPTION_QUATERNION && idx >= 4)
        {
            UT_XformOrder order;
            order.reorder(1, 0);
            UT_Vector3 r =
                static_cast<const UT_OptionQuaternion *>(base)->getValue().computeRotations(order);
            r.radToDeg();
            if (idx == 4)
                result = new UT_OptionVector3(r);
            else
                result = new UT_OptionFpreal(r(idx - 5));
        }
        else
            result = new UT_OptionFpreal((fpreal32)component(*base, idx));
    }
    // The base entry was only needed to extract a component, and result is a separate allocation,
    // so it is freed on success and failure alike.
    delete base;
    return ok;
}

bool
SIM_Query::getFieldString(const char *recordtype, int recordnum, const char *fieldname,
                          UT_String &value) const
{
    // Clearing the text first means a failed read leaves an empty string, not the caller's
    // previous value. getInfoTree depends on this when it reuses one string for many cells.
    value.harden("");
    UT_OptionEntry *entry = nullptr;
    if (!getFieldRaw(recordtype, recordnum, fieldname, entry))
        return false;
    UT_Options::getOptionString(entry, value);
    delete entry;
    return true;
}

// Converts only single numbers and booleans, the latter to 1 or 0. A whole vector, matrix or
// string gives false with value 0, whereas one component of a vector works because getFieldRaw
// returns it as a float.
bool
SIM_Query::getFieldFloat(const char *recordtype, int recordnum, const char *fieldname,
                         fpreal32 &value) const
{
    value = 0;
    UT_OptionEntry *entry = nullptr;
    if (!getFieldRaw(recordtype, recordnum, fieldname, entry))
        return false;
    bool ok = true;
    switch (entry->getType())
    {
    case UT_OPTION_FPREAL:
        value = (fpreal32) static_cast<const UT_OptionFpreal *>(entry)->getValue();
        break;
    case UT_OPTION_INT:
        value = (fpreal32) static_cast<const UT_OptionInt *>(entry)->getValue();
        break;
    case UT_OPTION_BOOL:
        value = static_cast<const UT_OptionBool *>(entry)->getValue() ? 1.0f : 0.0f;
        break;
    default:
        ok = false;
    }
    delete entry;
    return ok;
}

// Searches the listed fields for an exact name, with no suffix handling. The comparison needs a
// non-null fieldname, which getFieldTypeByName checks before calling.
UT_OptionType
SIM_Query::findFieldType(const char *recordtype, const char *fieldname) const
{
    const int n = getNumFieldsSubclass(recordtype);
    for (int i = 0; i < n; ++i)
    {
        const char *name = getFieldNameSubclass(recordtype, i);
        if (name && std::strcmp(name, fieldname) == 0)
            return getFieldTypeSubclass(recordtype, i);
    }
    return UT_OPTION_INVALID;
}

UT_OptionType
SIM_Query::getFieldTypeByName(const char *recordtype, const char *fieldname) const
{
    if (!fieldname)
        return UT_OPTION_INVALID;
    // An exact field name wins over a split one, matching the order in getFieldRaw.
    UT_OptionType type = findFieldType(recordtype, fieldname);
    if (type != UT_OPTION_INVALID)
        return type;
    const size_t len = std::strlen(fieldname);
    if (len >= 2)
    {
        const std::string name(fieldname);
        const char second = fieldname[len - 1];
        char first = 0;
        UT_OptionType base = UT_OPTION_INVALID;
        if (isPossibleFieldSuffix(0, second))
            base = findFieldType(recordtype, name.substr(0, len - 1).c_str());
        if (base == UT_OPTION_INVALID && isPossibleFieldSuffix(fieldname[len - 2], second))
        {
            first = fieldname[len - 2];
            base = findFieldType(recordtype, name.substr(0, len - 2).c_str());
        }
        if (base != UT_OPTION_INVALID)
        {
            const int idx = getFieldSuffixVectorIndex(base, first, second);
            if (idx < 0)
                return base;
            // A component is reported as a float whatever its base type, except for the quaternion
            // suffix "r", which stands for all three angles.
            return (base == UT_OPTION_QUATERNION && idx == 4) ? UT_OPTION_VECTOR3
                                                              : UT_OPTION_FPREAL;
        }
    }
    // Follows the same fallback to "orient" as getFieldRaw, so "ry" gets the type of "orientry".
    if (isRotationName(fieldname))
        return getFieldTypeByName(recordtype, (std::string("orient") + fieldname).c_str());
    return UT_OPTION_INVALID;
}

// Fills three parallel arrays, one position per name, appending to what they already hold. The
// type stored is that of the whole field, and the index tells which component the name refers to.
// String fields are left out.
void
SIM_Query::getAllFieldFloatNames(const char *recordtype, UT_StringArray &names,
                                 UT_RefArray<UT_OptionType> &types, UT_IntArray &indices) const
{
    bool orient = false;
    const int n = getNumFieldsSubclass(recordtype);
    for (int i = 0; i < n; ++i)
    {
        const char *name = getFieldNameSubclass(recordtype, i);
        const UT_OptionType type = getFieldTypeSubclass(recordtype, i);
        if (!name || type == UT_OPTION_STRING)
            continue;
        const SuffixInfo *s = getSuffixInfos(type);
        // A type without components is listed once under its plain name, with -1 to say that no
        // component applies.
        if (s->myVectorIndex < 0)
        {
            names.append(name);
            types.append(type);
            indices.append(-1);
            continue;
        }
        if (type == UT_OPTION_QUATERNION && std::strcmp(name, "orient") == 0)
            orient = true;
        // Expands a field into one name per table row: a three-component field "vel" gives "velx",
        // "vely" and "velz" with indices 0 to 2.
        for (; s->myVectorIndex >= 0; ++s)
        {
            std::string full(name);
            if (s->myFirst)
                full += s->myFirst;
            full += s->mySecond;
            names.append(full.c_str());
            types.append(type);
            indices.append(s->myVectorIndex);
        }
    }
    if (orient)
    {
        const char *const rot[] = {"rx", "ry", "rz"};
        for (int k = 0; k < 3; ++k)
        {
            names.append(rot[k]);
            types.append(UT_OPTION_QUATERNION);
            indices.append(4 + k);
        }
    }
}

// Chooses the layout by the number of records: several become a table with one row each, a single
// one becomes a list of name and value pairs, and none adds nothing.
void
SIM_Query::getInfoTree(UT_InfoTree &tree, const char *recordtype) const
{
    const int nrec = getNumRecords(recordtype);
    const int nfields = getNumFields(recordtype);
    UT_String value;
    if (nrec > 1)
    {
        tree.addColumnHeading("Index", -1);
        for (int f = 0; f < nfields; ++f)
            tree.addColumnHeading(getFieldName(recordtype, f), -1);
        for (int r = 0; r < nrec; ++r)
        {
            ut_PropertyRow *row =
                tree.addProperties(std::to_string(r).c_str(), nullptr, nullptr, nullptr);
            for (int f = 0; f < nfields; ++f)
            {
                // The result can be ignored because a failed read empties the string, so the cell
                // stays blank and later cells keep their columns.
                getFieldString(recordtype, r, getFieldName(recordtype, f), value);
                row->append(value.nonNullBuffer());
            }
        }
    }
    else if (nrec == 1)
    {
        // Headings are added only to a tree without columns, so a tree that already has some keeps
        // its layout.
        if (tree.getNumColumns() == 0)
        {
            tree.addColumnHeading("Property", 0.25f);
            tree.addColumnHeading("Value", 0.75f);
        }
        for (int f = 0; f < nfields; ++f)
        {
            const char *name = getFieldName(recordtype, f);
            getFieldString(recordtype, 0, name, value);
            tree.addProperties(name, value.nonNullBuffer());
        }
    }
}
