/*
 * Resolves menu defaults to indices and scans template arrays, which carry no length and must end
 * with a terminator.
 */
#include "PRM_Template.h"

#include "PRM_ChoiceList.h"

#include <cstring>

int64
PRM_Template::getDefaultOrdinal(int i) const
{
    const PRM_Default *d = getDefault(i);
    if (!d)
        return 0;
    // A default text of "rst" with PRMtrsMenu gives 2; text that matches no item falls back to the
    // rounded number.
    if (d->getString() && myType.isOrdinalType() && myChoices)
    {
        const int idx = myChoices->findItemIndex(d->getString());
        if (idx >= 0)
            return idx;
    }
    return d->getOrdinal();
}

int
PRM_Template::countTemplates(const PRM_Template *list)
{
    int n = 0;
    if (list)
        while (!list[n].isTerminator())
            ++n;
    return n;
}

int
PRM_Template::findTemplateIndex(const PRM_Template *list, const char *token)
{
    if (!list || !token)
        return -1;
    for (int i = 0; !list[i].isTerminator(); ++i)
    {
        const char *t = list[i].getToken();
        if (t && std::strcmp(t, token) == 0)
            return i;
    }
    return -1;
}
