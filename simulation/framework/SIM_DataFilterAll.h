#ifndef SIM_DATAFILTERALL_H
#define SIM_DATAFILTERALL_H

#include "SIM_DataFilter.h"

// Accepts everything.
class SIM_DataFilterAll : public SIM_DataFilter
{
public:
    // True for every item.
    bool acceptData(const SIM_Data *, const char *) const override { return true; }
};

#endif
