/*
 * Registers each solve record in a shared list and links it to its object, so that one call can
 * delete them all. Deleting a record by itself undoes both links.
 */
#include "SIM_ObjectSolveInfo.h"

#include "SIM_Object.h"

UT_PtrArray<SIM_ObjectSolveInfo *> SIM_ObjectSolveInfo::theSolveInfos;
bool SIM_ObjectSolveInfo::theClearingSolveInfos = false;

SIM_ObjectSolveInfo::SIM_ObjectSolveInfo(const SIM_Solver *creator, SIM_Object *object)
    : myCreator(creator), myObject(object)
{
    theSolveInfos.append(this);
    if (myObject)
        myObject->setSolveInfo(this);
}

SIM_ObjectSolveInfo::~SIM_ObjectSolveInfo()
{
    // During clearAllSolveInfo the list must not shrink, or its index loop would skip records.
    if (!theClearingSolveInfos)
    {
        int i = theSolveInfos.find(this);
        if (i >= 0)
            theSolveInfos.removeAt(i);
    }
    // The object must still exist when its record is deleted.
    if (myObject)
        myObject->setSolveInfo(nullptr);
}

void
SIM_ObjectSolveInfo::clearAllSolveInfo()
{
    theClearingSolveInfos = true;
    for (unsigned i = 0; i < theSolveInfos.entries(); ++i)
        delete theSolveInfos(i);
    theClearingSolveInfos = false;
    theSolveInfos.entries(0);
}
