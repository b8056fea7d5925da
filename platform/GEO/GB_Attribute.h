#ifndef GB_ATTRIBUTE_H
#define GB_ATTRIBUTE_H

#include "GB_AttribType.h"
#include "SYS_Types.h"
#include <string>
#include <vector>

// One attribute of a dictionary: name, size in bytes, storage type, default
// value and its place (byte offset) in every element's attribute record.
// Indexed-string attributes also keep the table of their strings.
class GB_Attribute
{
public:
    GB_Attribute(const char *name, int size, GB_AttribType type, const void *def, int typeinfo = 0);

    const char *getName() const { return myName.c_str(); }
    int getSize() const { return mySize; }
    GB_AttribType getType() const { return myType; }
    int getTypeInfo() const { return myTypeInfo; }
    // Offset of the value in an element's attribute record.
    int getOffset() const { return myOffset; }
    const void *getDefault() const { return myDefault.data(); }

    bool matches(const char *name, int size, GB_AttribType type) const
    {
        return mySize == size && myType == type && myName == name;
    }

    // String table of an index attribute.
    int getIndexSize() const { return int(myStrings.size()); }
    // Null when i is out of range.
    const char *getIndex(int i) const
    {
        return (i >= 0 && i < int(myStrings.size())) ? myStrings[i].c_str() : nullptr;
    }
    // The index of the string, -1 when absent.
    int findIndex(const char *str) const;
    // The index of the string, added when absent.
    int addIndex(const char *str);

    int64 getMemoryUsage() const;

private:
    friend class GB_AttributeDict;
    void resize(int size);

    std::string myName;
    int mySize;
    GB_AttribType myType;
    int myTypeInfo;
    int myOffset;
    std::vector<unsigned char> myDefault;
    std::vector<std::string> myStrings;
};

#endif
