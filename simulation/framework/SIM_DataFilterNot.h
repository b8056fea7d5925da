#ifndef SIM_DATAFILTERNOT_H
#define SIM_DATAFILTERNOT_H

#include "SIM_DataFilter.h"

// The negation of another filter (kept by reference).
class SIM_DataFilterNot : public SIM_DataFilter
{
public:
    // The inner filter (kept by reference).
    explicit SIM_DataFilterNot(const SIM_DataFilter &filter) : myFilter(filter) {}

    // The opposite of the inner filter.
    bool acceptData(const SIM_Data *data, const char *name) const override
    {
        return !myFilter.acceptData(data, name);
    }

private:
    const SIM_DataFilter &myFilter;
};

#endif
