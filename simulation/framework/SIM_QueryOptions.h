#ifndef SIM_QUERYOPTIONS_H
#define SIM_QUERYOPTIONS_H

#include "SIM_Query.h"

class SIM_Options;

// The option set of a data item as a query.
class SIM_QueryOptions : public SIM_Query
{
public:
    SIM_QueryOptions(const SIM_Data *owner, const SIM_Options *options);
    ~SIM_QueryOptions() override;

    const SIM_Options *getQueryOptions() const { return myOptions; }

private:
    const SIM_Options *myOptions;
};

#endif
