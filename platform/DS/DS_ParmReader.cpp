/*
 * Owns the collected parameters and supplies defaults for subclasses: reading does nothing and
 * returns 0, building reports the parameters already appended.
 */
#include "DS_ParmReader.h"

DS_ParmReader::DS_ParmReader(bool collectGroups, bool keepOrder, bool withHelp)
    : myCollectGroups(collectGroups), myKeepOrder(keepOrder), myWithHelp(withHelp)
{
}

DS_ParmReader::~DS_ParmReader() = default;

int
DS_ParmReader::readCode(const char *)
{
    return 0;
}

void
DS_ParmReader::clearCode()
{
}

int
DS_ParmReader::buildParms()
{
    return getNumParms();
}

DS_ParmInfo *
DS_ParmReader::getParmInfo(int index)
{
    return index >= 0 && index < getNumParms() ? myParms[index].get() : nullptr;
}

void
DS_ParmReader::clearParms()
{
    // Destroys the parameters, so pointers obtained from getParmInfo() end here.
    myParms.clear();
    groups.clear();
    for (auto &b : bindings)
        b.clear();
}
