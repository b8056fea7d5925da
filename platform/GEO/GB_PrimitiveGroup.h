/*
 * Gives primitive groups a C++ type of their own, with all behaviour inherited from GB_Group.
 */
#ifndef GB_PRIMITIVEGROUP_H
#define GB_PRIMITIVEGROUP_H

#include "GB_Group.h"

// A group of primitives.
class GB_PrimitiveGroup : public GB_Group
{
public:
    GB_PrimitiveGroup(GB_GroupList *list, const char *name, bool internal)
        : GB_Group(list, name, internal)
    {
    }
};

#endif
