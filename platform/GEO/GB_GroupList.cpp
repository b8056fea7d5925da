/*
 * Owns the groups of one element class in three linked views: the vector gives creation order, the
 * name index serves lookups, and each group's next pointer chains to its successor. Creating,
 * destroying and swapping keep the three in step. Renumbering is passed on to every group.
 */
#include "GB_GroupList.h"

#include "GB_Detail.h"
#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"

#include <algorithm>

GB_GroupList::GB_GroupList(GB_Detail *detail, GroupType type) : myDetail(detail), myType(type) {}

GB_GroupList::~GB_GroupList()
{
    clear();
}

void
GB_GroupList::relink()
{
    for (size_t i = 0; i < myGroups.size(); ++i)
        myGroups[i]->myNext = i + 1 < myGroups.size() ? myGroups[i + 1] : nullptr;
}

GB_Group *
GB_GroupList::newGroup(const char *name, int internal)
{
    if (!name || !*name || find(name))
        return nullptr;
    GB_Group *g;
    if (myType == POINT_GROUPS)
        g = new GB_PointGroup(this, name, internal != 0);
    else
        g = new GB_PrimitiveGroup(this, name, internal != 0);
    // Appending only touches the previous last group's link, so no full relink is needed.
    if (!myGroups.empty())
        myGroups.back()->myNext = g;
    myGroups.push_back(g);
    // The key views the group's own string, so a group's name must not change while it is listed.
    myIndex.emplace(std::string_view(g->myName), g);
    return g;
}

void
GB_GroupList::swap(GB_GroupList &other)
{
    myGroups.swap(other.myGroups);
    myIndex.swap(other.myIndex);
    // Groups ask their list for the element count when toggling all entries, so each must point to
    // its new owner. Index keys stay valid because the group objects themselves don't move.
    for (GB_Group *g : myGroups)
        g->myList = this;
    for (GB_Group *g : other.myGroups)
        g->myList = &other;
}

GB_Group *
GB_GroupList::find(const char *name) const
{
    if (!name)
        return nullptr;
    const auto it = myIndex.find(std::string_view(name));
    return it == myIndex.end() ? nullptr : it->second;
}

bool
GB_GroupList::destroy(GB_Group *group)
{
    auto it = std::find(myGroups.begin(), myGroups.end(), group);
    if (!group || it == myGroups.end())
        return false;
    myGroups.erase(it);
    // Must come before the delete, since both the stored key and the one searched for view the
    // group's name.
    myIndex.erase(std::string_view(group->myName));
    delete group;
    relink();
    return true;
}

void
GB_GroupList::clear()
{
    // Emptied first, so no key outlives the name it views.
    myIndex.clear();
    for (GB_Group *g : myGroups)
        delete g;
    myGroups.clear();
}

int
GB_GroupList::getElementCount() const
{
    return myType == POINT_GROUPS ? myDetail->getNumPoints() : myDetail->getNumPrimitives();
}

void
GB_GroupList::renumber(const std::vector<int> &new_num)
{
    for (GB_Group *g : myGroups)
        g->renumber(new_num);
}

int64
GB_GroupList::getMemoryUsage() const
{
    int64 mem = int64(sizeof(*this) + myGroups.capacity() * sizeof(GB_Group *) +
                      myIndex.bucket_count() * sizeof(void *) +
                      myIndex.size() * (sizeof(std::string_view) + 2 * sizeof(void *)));
    for (const GB_Group *g : myGroups)
        mem += g->getMemoryUsage();
    return mem;
}
