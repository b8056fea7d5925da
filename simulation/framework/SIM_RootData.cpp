#include "SIM_RootData.h"

SIM_RootData::SIM_RootData(const SIM_DataFactory *factory) : SIM_Data(factory), myName("") {}

SIM_RootData::~SIM_RootData() {}

void
SIM_RootData::setRootDataName(const char *name)
{
    myName.harden(name ? name : "");
}

void
SIM_RootData::forceValidRootDataName(UT_String &name)
{
    if (!name.isstring())
        name.harden("UNNAMED");
    else
        name.harden();
    name.forceValidVariableName();
}

void *
SIM_RootData::getCastToType(const UT_String &datatype) const
{
    if (datatype == "SIM_RootData")
        return const_cast<SIM_RootData *>(this);
    return SIM_Data::getCastToType(datatype);
}

const UT_String &
SIM_RootData::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_RootData");
    return theType;
}
