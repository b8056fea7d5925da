#ifndef GB_GROUPLIST_H
#define GB_GROUPLIST_H

#include "SYS_Types.h"
#include <string_view>
#include <unordered_map>
#include <vector>

class GB_Detail;
class GB_Group;

// The point groups or the primitive groups of a detail, in creation order.
class GB_GroupList
{
public:
    enum GroupType
    {
        POINT_GROUPS,
        PRIMITIVE_GROUPS
    };

    GB_GroupList(GB_Detail *detail, GroupType type);
    ~GB_GroupList();
    GB_GroupList(const GB_GroupList &) = delete;
    GB_GroupList &operator=(const GB_GroupList &) = delete;

    // A new empty group (a GB_PointGroup or a GB_PrimitiveGroup); null when
    // the name is empty or taken.  Internal groups are the detail's own
    // scratch groups: merges copy them only on request.
    GB_Group *newGroup(const char *name, int internal = 0);
    GB_Group *find(const char *name) const;
    // False when the group is not in this list.
    bool destroy(GB_Group *group);
    bool destroy(const char *name) { return destroy(find(name)); }
    void clear();
    // Exchanges the groups with the other list (of the same kind).
    void swap(GB_GroupList &other);

    GB_Group *head() const { return myGroups.empty() ? nullptr : myGroups.front(); }
    int entries() const { return int(myGroups.size()); }
    GB_Group *operator()(int i) const { return myGroups[size_t(i)]; }

    GroupType getType() const { return myType; }
    // Number of points or primitives of the detail.
    int getElementCount() const;
    // After a delete: new_num[i] is the new number of element i, -1 if gone.
    void renumber(const std::vector<int> &new_num);

    int64 getMemoryUsage() const;

private:
    void relink();

    GB_Detail *myDetail;
    GroupType myType;
    std::vector<GB_Group *> myGroups;
    // By name (viewing each group's own name), so finds take constant time.
    std::unordered_map<std::string_view, GB_Group *> myIndex;
};

#endif
