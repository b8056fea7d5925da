/*
 * Offers a geometry's transform as a one-record, one-field query. A static table answers the
 * questions about structure, and getFieldRawSubclass fetches the transform anew on each call, so
 * later changes to the geometry show up in the next query.
 */
#include "SIM_QueryGeometry.h"

#include "SIM_Geometry.h"
#include "UT_OptionEntryImpl.h"
#include "sim_QueryTable.h"

#include <cstring>

namespace
{
// Name, type and the count 1 in theRecords must agree, and the name must match the one compared in
// getFieldRawSubclass.
const char *const theFieldNames[] = {"transform"};
const UT_OptionType theFieldTypes[] = {UT_OPTION_MATRIX4};
const sim_QueryTable::Record theRecords[] = {{"Transform", 1, theFieldNames, theFieldTypes}};
const sim_QueryTable theTable(theRecords);
} // namespace

SIM_QueryGeometry::SIM_QueryGeometry(const SIM_Geometry *geometry)
    : SIM_Query(geometry), myGeometry(geometry)
{
}

SIM_QueryGeometry::~SIM_QueryGeometry() {}

int SIM_QueryGeometry::getNumRecordTypesSubclass() const { return theTable.getNumRecordTypes(); }

const char *
SIM_QueryGeometry::getRecordTypeNameSubclass(int index) const
{
    return theTable.getRecordTypeName(index);
}

int
SIM_QueryGeometry::getNumRecordsSubclass(const char *recordtype) const
{
    return theTable.find(recordtype) == 0 ? 1 : 0;
}

int
SIM_QueryGeometry::getNumFieldsSubclass(const char *recordtype) const
{
    return theTable.getNumFields(recordtype);
}

const char *
SIM_QueryGeometry::getFieldNameSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldName(recordtype, field);
}

UT_OptionType
SIM_QueryGeometry::getFieldTypeSubclass(const char *recordtype, int field) const
{
    return theTable.getFieldType(recordtype, field);
}

bool
SIM_QueryGeometry::getFieldRawSubclass(const char *recordtype, int recordnum,
                                       const char *fieldname, UT_OptionEntry *&result) const
{
    // All checks come before the allocation, so a false return leaves result as it was.
    if (theTable.find(recordtype) != 0 || recordnum != 0 || !fieldname || !myGeometry ||
        std::strcmp(fieldname, "transform") != 0)
        return false;
    UT_DMatrix4 xform;
    myGeometry->getTransform(xform);
    // The double matrix is narrowed to floats to fit the declared field type. The new entry is not
    // kept here and passes to the caller.
    result = new UT_OptionMatrix4(UT_Matrix4(xform));
    return true;
}
