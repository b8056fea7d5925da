/*
 * Serves a parameter's menu from either of its two sources. Copies of the current items come from
 * the generator when there is one, otherwise from the fixed list, while the lookups read the fixed
 * list alone.
 */
#include "PRM_ChoiceList.h"

#include "PRM_Name.h"

#include <cstring>

int
PRM_ChoiceList::getChoiceNames(PRM_Name *names, int size, void *data, const PRM_SpareData *spare,
                               PRM_Parm *parm) const
{
    if (!names || size <= 0)
        return 0;
    int n = 0;
    if (myGenerator)
    {
        // Marked empty first, so a generator that writes nothing yields 0 items.
        names[0].setAsListEnd();
        myGenerator(data, names, size, spare, parm);
        while (n < size - 1 && !names[n].isListEnd())
            ++n;
    }
    else if (myItems)
    {
        for (; n < size - 1 && !myItems[n].isListEnd(); ++n)
            names[n] = myItems[n];
    }
    names[n].setAsListEnd();
    return n;
}

int
PRM_ChoiceList::getNumItems() const
{
    int n = 0;
    if (myItems)
        while (!myItems[n].isListEnd())
            ++n;
    return n;
}

int
PRM_ChoiceList::findItemIndex(const char *token) const
{
    if (!myItems || !token)
        return -1;
    for (int i = 0; !myItems[i].isListEnd(); ++i)
        if (std::strcmp(myItems[i].getToken(), token) == 0)
            return i;
    return -1;
}

const PRM_Name *
PRM_ChoiceList::getItem(int index) const
{
    if (!myItems || index < 0)
        return nullptr;
    // Walks to the end marker because no length is stored; an index past it gives null.
    for (int i = 0; !myItems[i].isListEnd(); ++i)
        if (i == index)
            return &myItems[i];
    return nullptr;
}
