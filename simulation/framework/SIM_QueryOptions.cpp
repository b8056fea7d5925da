#include "SIM_QueryOptions.h"

SIM_QueryOptions::SIM_QueryOptions(const SIM_Data *owner, const SIM_Options *options)
    : SIM_Query(owner), myOptions(options)
{
}

SIM_QueryOptions::~SIM_QueryOptions() {}
