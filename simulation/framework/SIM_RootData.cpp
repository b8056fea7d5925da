/*
 * Gives objects and relationships their shared root behaviour: an owned name, a cast by type name
 * that falls back to the base class, and text paths to data below them. The path starts with the
 * root's own part and gains a sub-path only when the data is found under this root.
 */
#include "SIM_RootData.h"

#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByUniqueId.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"

#include <string>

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
    // Runs after harden, so that the characters are changed in an owned buffer and not in the
    // caller's text.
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

void
SIM_RootData::appendFullDataPath(const SIM_Data *data, bool useobjectid, UT_String &path) const
{
    std::string text(path.nonNullBuffer());
    if (const SIM_Object *obj =
            static_cast<const SIM_Object *>(castConstPointerToType(this, "SIM_Object")))
    {
        if (useobjectid)
            text += std::to_string(obj->getObjectId());
        else
            text += obj->getName().nonNullBuffer();
    }
    else if (getIsOfType("SIM_Relationship"))
    {
        text += "Relationships/";
        text += getName().nonNullBuffer();
    }
    if (data)
    {
        SIM_DataFilterAll all;
        SIM_DataFilterByUniqueId byid(data->getUniqueId());
        UT_String sub;
        // The search goes by unique id and the pointer is then compared; data not found here
        // leaves the path at the root's part.
        if (getNthConstSubData(&sub, byid, 0, nullptr, all) == data)
        {
            text += "/";
            text += sub.nonNullBuffer();
        }
    }
    path.harden(text.c_str());
}
