/*
 * Turns a grouping record into a primitive group, and writes such a record from a member list.
 * buildGeometry() resolves the entity numbers that were read, builds members that have no
 * primitive yet and adds what they produce.
 */
#include "IGES_EntityGroup.h"

#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

#include "GB_Group.h"
#include "GU_Detail.h"

#include <string>

IGES_EntityGroup::IGES_EntityGroup(IGES_File *file) : IGES_Entity(file)
{
    myTypeNum = 402;
    myForm = 7;
}

int
IGES_EntityGroup::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    in.readInt(myN, -1);
    if (!readPointerList(in, myN, myMembers))
        return -1;
    return finishParameters(in, false);
}

GB_Group *
IGES_EntityGroup::makeUniqueGroup(GU_Detail *gdp, const char *label)
{
    // A deep copy is needed because the next call edits the string in place.
    UT_String name(UT_String::ALWAYS_DEEP, label && *label ? label : "igesgroup");
    name.forceValidVariableName();
    GB_GroupList &groups = gdp->primitiveGroups();
    if (!groups.find(name.buffer()))
        return groups.newGroup(name.buffer(), 0);
    std::string tried;
    // If "hole" is taken, "hole0", "hole1" and so on are tried. Should all 10000 be taken, the
    // existing group with the last name tried is returned.
    for (int i = 0; i < 10000; ++i)
    {
        tried = std::string(name.buffer()) + std::to_string(i);
        if (!groups.find(tried.c_str()))
            return groups.newGroup(tried.c_str(), 0);
    }
    return groups.find(tried.c_str());
}

int
IGES_EntityGroup::buildGeometry(GU_Detail *gdp)
{
    if (!isValid())
        return -1;
    if (myForm != 1 && myForm != 7 && myForm != 14 && myForm != 15)
        return -1;
    // A group is made once, however often it is reached.
    if (myBuilt || !beginBuild())
        return 0;
    // Set before the members are visited, so a member that leads back here returns at once.
    myBuilt = true;
    GB_Group *g = makeUniqueGroup(gdp, myLabel.nonNullBuffer());
    for (int de : myMembers)
    {
        IGES_Entity *e = myFile->getEntity(de);
        if (!e || e == this)
            continue;
        if (!e->getPrimitive())
        {
            if (!myFile->enterBuild())
                continue;
            const int r = e->buildGeometry(gdp);
            myFile->leaveBuild();
            // A member that fails or has no primitive of its own is left out without failing the
            // group.
            if (r != 0 || !e->getPrimitive())
                continue;
        }
        if (g)
            g->add(e->getPrimitive());
    }
    endBuild();
    return 0;
}

void
IGES_EntityGroup::writeParameters()
{
    const int n = int(myMemberEntities.size());
    myParmText->writeInt(402);
    myParmText->writeInt(n, n == 0);
    for (int i = 0; i < n; ++i)
        myParmText->writeInt(myMemberEntities[size_t(i)]->getDENumber(), i == n - 1);
    myParmText->flushLine();
}
