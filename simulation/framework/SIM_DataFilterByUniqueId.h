#ifndef SIM_DATAFILTERBYUNIQUEID_H
#define SIM_DATAFILTERBYUNIQUEID_H

#include "SIM_Data.h"
#include "SIM_DataFilter.h"
#include "UT_Guid.h"

// The item with one unique id.
class SIM_DataFilterByUniqueId : public SIM_DataFilter
{
public:
    // The id (copied).
    explicit SIM_DataFilterByUniqueId(const UT_Guid &id) : myId(id) {}

    // Whether the item has the id.
    bool acceptData(const SIM_Data *data, const char *) const override
    {
        return data && data->getUniqueId() == myId;
    }

private:
    UT_Guid myId;
};

#endif
