#ifndef SIM_DATAFILTERNONE_H
#define SIM_DATAFILTERNONE_H

#include "SIM_DataFilter.h"

// Accepts nothing (a recurse filter that keeps a walk at one level).
class SIM_DataFilterNone : public SIM_DataFilter
{
public:
    // False for every item.
    bool acceptData(const SIM_Data *, const char *) const override { return false; }
};

#endif
