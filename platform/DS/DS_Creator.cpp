/*
 * Keeps the grouping mode as one process-wide flag, off until set, not per creator.
 */
#include "DS_Creator.h"

namespace
{
bool theOldGrouping = false;
}

DS_Creator::DS_Creator() = default;
DS_Creator::~DS_Creator() = default;

void
DS_Creator::setUseOldGrouping(bool old)
{
    theOldGrouping = old;
}

bool
DS_Creator::getUseOldGrouping()
{
    return theOldGrouping;
}
