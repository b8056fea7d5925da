/*
 * Gives point groups a C++ type of their own, with all behaviour inherited from GB_Group.
 */
#ifndef GB_POINTGROUP_H
#define GB_POINTGROUP_H

#include "GB_Group.h"

// A group of points.
class GB_PointGroup : public GB_Group
{
public:
    GB_PointGroup(GB_GroupList *list, const char *name, bool internal)
        : GB_Group(list, name, internal)
    {
    }
};

#endif
