/*
 * Steps through a list by index, using the derived class's rawEntries and rawEntry; each step
 * restarts from the element's own number, so numbers must match list positions.
 */
#include "GB_ElementList.h"

#include "GB_Element.h"
#include "GB_Group.h"

GB_Element *
GB_ElementList::rawFind(int from, const GB_Group *group) const
{
    const int n = rawEntries();
    for (int i = from < 0 ? 0 : from; i < n; ++i)
        if (!group || group->containsIndex(i))
            return rawEntry(i);
    return nullptr;
}

GB_Element *
GB_ElementList::rawHead(const GB_Group *group) const
{
    return rawFind(0, group);
}

GB_Element *
GB_ElementList::rawNext(const GB_Element *e, const GB_Group *group) const
{
    return e ? rawFind(e->getNum() + 1, group) : nullptr;
}
