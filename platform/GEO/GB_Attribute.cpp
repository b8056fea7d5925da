/*
 * Keeps an attribute's default bytes and, for indexed strings, the table that turns text into a
 * number. The offset starts at 0 and gets its real value when the dictionary lays out its records.
 */
#include "GB_Attribute.h"

#include <cstring>

GB_Attribute::GB_Attribute(const char *name, int size, GB_AttribType type, const void *def,
                           int typeinfo)
    : myName(name ? name : ""), mySize(size), myType(type), myTypeInfo(typeinfo), myOffset(0),
      myDefault(size_t(size > 0 ? size : 0), 0)
{
    // def must supply at least size bytes; without it the default stays all zero.
    if (def && size > 0)
        std::memcpy(myDefault.data(), def, size_t(size));
}

// Growing from 12 to 16 bytes with floats 1, 2, 3 gives the default 1, 2, 3, 1.
void
GB_Attribute::resize(int size)
{
    const int old = mySize;
    myDefault.resize(size_t(size), 0);
    // New components repeat the first component's default.
    if (size > old && old >= 4)
        for (int i = old; i + 4 <= size; i += 4)
            std::memcpy(myDefault.data() + i, myDefault.data(), 4);
    mySize = size;
}

int
GB_Attribute::findIndex(const char *str) const
{
    if (!str)
        return -1;
    for (size_t i = 0; i < myStrings.size(); ++i)
        if (myStrings[i] == str)
            return int(i);
    return -1;
}

int
GB_Attribute::addIndex(const char *str)
{
    if (!str)
        return -1;
    const int i = findIndex(str);
    if (i >= 0)
        return i;
    // Added at the end, so indices already stored in records keep their meaning.
    myStrings.emplace_back(str);
    return int(myStrings.size()) - 1;
}

int64
GB_Attribute::getMemoryUsage() const
{
    int64 mem = sizeof(*this) + int64(myName.capacity()) + int64(myDefault.capacity());
    for (const std::string &s : myStrings)
        mem += int64(sizeof(std::string) + s.capacity());
    return mem;
}
