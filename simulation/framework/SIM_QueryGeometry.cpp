/*
 * Exposes a geometry's transform as a single record with a single matrix field, fetched from the
 * geometry at each read.
 */
#include "SIM_QueryGeometry.h"

#include "SIM_Geometry.h"
#include "UT_OptionEntryImpl.h"

#include <cstring>

namespace
{
bool
isTransform(const char *recordtype)
{
    // The match is exact and case-sensitive, and a null name matches nothing, so the hooks can
    // pass their argument straight in.
    return recordtype && std::strcmp(recordtype, "Transform") == 0;
}
} // namespace

SIM_QueryGeometry::SIM_QueryGeometry(const SIM_Geometry *geometry)
    : SIM_Query(geometry), myGeometry(geometry)
{
}

SIM_QueryGeometry::~SIM_QueryGeometry() {}

int SIM_QueryGeometry::getNumRecordTypesSubclass() const { return 1; }

const char *
SIM_QueryGeometry::getRecordTypeNameSubclass(int index) const
{
    return index == 0 ? "Transform" : nullptr;
}

int
SIM_QueryGeometry::getNumRecordsSubclass(const char *recordtype) const
{
    return isTransform(recordtype) ? 1 : 0;
}

int
SIM_QueryGeometry::getNumFieldsSubclass(const char *recordtype) const
{
    return isTransform(recordtype) ? 1 : 0;
}

const char *
SIM_QueryGeometry::getFieldNameSubclass(const char *recordtype, int field) const
{
    return isTransform(recordtype) && field == 0 ? "transform" : nullptr;
}

UT_OptionType
SIM_QueryGeometry::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return isTransform(recordtype) && field == 0 ? UT_OPTION_MATRIX4 : UT_OPTION_INVALID;
}

bool
SIM_QueryGeometry::getFieldRawSubclass(const char *recordtype, int recordnum,
                                       const char *fieldname, UT_OptionEntry *&result) const
{
    // Everything is checked before the geometry is used or an entry is allocated, so a failed read
    // leaves result alone. A null geometry still reports one record and one field, but reading its
    // value fails.
    if (!isTransform(recordtype) || recordnum != 0 || !fieldname || !myGeometry ||
        std::strcmp(fieldname, "transform") != 0)
        return false;
    UT_DMatrix4 xform;
    myGeometry->getTransform(xform);
    // The transform is fetched in double precision and narrowed to the single precision matrix
    // that the option entry is built from.
    result = new UT_OptionMatrix4(UT_Matrix4(xform));
    return true;
}
