#include "SIM_Collider.h"

SIM_Collider::SIM_Collider(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_Collider::~SIM_Collider() {}

void *
SIM_Collider::getCastToType(const UT_String &datatype) const
{
    if (datatype == "SIM_Collider")
        return const_cast<SIM_Collider *>(this);
    return SIM_Data::getCastToType(datatype);
}

const UT_String &
SIM_Collider::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_Collider");
    return theType;
}
