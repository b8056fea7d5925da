/*
 * Builds one parameter per template and owns them all. Index i means the same entry in the
 * templates and in the parameters, and lookup by token goes through that index.
 */
#include "PRM_ParmList.h"

#include "PRM_Parm.h"
#include "PRM_Template.h"

#include <cstring>

PRM_ParmList::PRM_ParmList(const PRM_Template *templates)
    : myTemplates(templates), myParms(nullptr), myCount(PRM_Template::countTemplates(templates))
{
    // An empty list keeps myParms null, which the destructor's delete[] accepts.
    if (myCount == 0)
        return;
    myParms = new PRM_Parm *[myCount];
    for (int i = 0; i < myCount; ++i)
        myParms[i] = new PRM_Parm(templates[i]);
}

PRM_ParmList::~PRM_ParmList()
{
    for (int i = 0; i < myCount; ++i)
        delete myParms[i];
    delete[] myParms;
}

PRM_Parm *
PRM_ParmList::getParmPtr(int index) const
{
    return (index >= 0 && index < myCount) ? myParms[index] : nullptr;
}

PRM_Parm *
PRM_ParmList::getParmPtr(const char *token) const
{
    return getParmPtr(getParmIndex(token));
}

int
PRM_ParmList::getParmIndex(const char *token) const
{
    if (!token)
        return -1;
    // Comparing first characters skips most strcmp calls.
    const char c = token[0];
    for (int i = 0; i < myCount; ++i)
    {
        const char *t = myParms[i]->getToken();
        if (t && t[0] == c && std::strcmp(t, token) == 0)
            return i;
    }
    return -1;
}
