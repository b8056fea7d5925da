#ifndef SIM_DATAFILTER_H
#define SIM_DATAFILTER_H

// A predicate over a data item and its path, built on the stack and held
// by the walks for their own duration only.

class SIM_Data;

class SIM_DataFilter
{
public:
    // A filter; subclasses answer acceptData.
    SIM_DataFilter() {}
    virtual ~SIM_DataFilter() {}

    // Whether the walk takes the item, found under the name (its path from the start).
    virtual bool acceptData(const SIM_Data *data, const char *name) const = 0;
};

#endif
