/*
 * Answers casts to the relationship data type and reports its name, passing other type names on to
 * SIM_Data.
 */
#include "SIM_RelationshipData.h"

void *
SIM_RelationshipData::getCastToType(const UT_String &datatype) const
{
    if (datatype == "SIM_RelationshipData")
        return const_cast<SIM_RelationshipData *>(this);
    return SIM_Data::getCastToType(datatype);
}

const UT_String &
SIM_RelationshipData::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_RelationshipData");
    return theType;
}
